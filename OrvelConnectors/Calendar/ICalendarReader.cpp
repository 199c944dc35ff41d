#include "OrvelConnectors/Calendar/ICalendarReader.h"

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace orvel {

namespace {

// libical keeps its zone cache and error state per process.
std::mutex& libicalLock() {
    static std::mutex lock;
    return lock;
}

struct OwnedComponent {
    icalcomponent* component;
    ~OwnedComponent() {
        if (component) icalcomponent_free(component);
    }
};

std::optional<std::string> textOf(const char* s) {
    if (!s) return std::nullopt;
    return std::string(s);
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The ICU zone of an IANA zone name; none when ICU does not know it.
std::unique_ptr<icu::BasicTimeZone> icuZone(const char* name) {
    if (!name || !*name) return nullptr;
    std::string_view text(name);
    constexpr std::string_view prefix = "/freeassociation.sourceforge.net/";
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
    if (auto* basic = dynamic_cast<icu::BasicTimeZone*>(zone.get())) {
        zone.release();
        return std::unique_ptr<icu::BasicTimeZone>(basic);
    }
    return nullptr;
}

std::optional<std::string> ianaNameOfWindowsZone(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString iana;
    icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(name), nullptr, iana, status);
    if (U_FAILURE(status) || iana.isEmpty()) return std::nullopt;
    std::string out;
    iana.toUTF8String(out);
    return out;
}

// Seconds since 1970 of a wall-clock time read as if it were UTC.
double wallSeconds(const icaltimetype& t) {
    const auto days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return static_cast<double>(days * 86'400 + t.hour * 3'600 + t.minute * 60 + t.second);
}

// The instant of a wall-clock time in an ICU zone: a time skipped by a
// change of clocks is read with the offset before the change, a time that
// happens twice as its first occurrence (as iCalendar has it).
std::optional<Instant> inZone(const icaltimetype& t, const icu::BasicTimeZone& zone) {
    const double wall = wallSeconds(t);
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffsetFromLocal(wall * 1000.0, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    return Instant::fromSeconds(wall - (raw + dst) / 1000.0);
}

class Document {
public:
    Document(icalcomponent* root, const Calendar& local)
        : root_(root), local_(local), localZone_(icuZone(local.timeZone().c_str())) {}

    // The zone named by a property's TZID: the system's zone database when
    // it knows the name, else the document's own VTIMEZONE. The system's
    // zones are current and read once per process, where a document's
    // definition would be expanded again for every file read.
    icaltimezone* zoneOf(icalproperty* property) const {
        icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!tzid || !*tzid) return nullptr;
        if (auto* zone = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return zone;
        if (auto* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
        if (auto* zone = icalcomponent_get_timezone(calendarOf(property), tzid)) return zone;
        // Some calendar programs write Windows zone names without a definition.
        if (auto iana = ianaNameOfWindowsZone(tzid)) return icaltimezone_get_builtin_timezone(iana->c_str());
        return nullptr;
    }

    icaltimetype zoned(icaltimetype t, icalproperty* property) const {
        if (t.is_date || icaltime_is_utc(t) || t.zone) return t;
        if (auto* zone = zoneOf(property)) {
            t = icaltime_set_timezone(&t, zone);
        } else if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            if (!unknownZone_) unknownZone_ = name ? name : "";
        }
        return t;
    }

    // The first time zone named but found nowhere; its times were read as
    // local times.
    const std::optional<std::string>& unknownZone() const { return unknownZone_; }

    // A date is the start of that day and a floating time that wall-clock
    // time, both in the local calendar; a zoned time is converted.
    // Zones ICU knows are converted by ICU, which is many times quicker than
    // libical's expansion of a zone's rules; the others by libical.
    std::optional<Instant> instant(icaltimetype t) const {
        if (icaltime_is_null_time(t) || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return std::nullopt;
        if (t.is_date) t.hour = t.minute = t.second = 0;
        if (t.is_date || (!icaltime_is_utc(t) && !t.zone)) {
            if (localZone_) return inZone(t, *localZone_);
            return local_.date(t.year, t.month, t.day, t.hour, t.minute, t.second);
        }
        if (!icaltime_is_utc(t)) {
            if (const auto* zone = icuZoneOf(t.zone)) return inZone(t, *zone);
            t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        }
        return Instant::fromSeconds(wallSeconds(t));
    }

    const icu::BasicTimeZone* icuZoneOf(const icaltimezone* zone) const {
        auto it = icuZones_.find(zone);
        if (it == icuZones_.end()) {
            auto* z = const_cast<icaltimezone*>(zone);
            auto found = icuZone(icaltimezone_get_location(z));
            if (!found) found = icuZone(icaltimezone_get_tzid(z));
            it = icuZones_.emplace(zone, std::move(found)).first;
        }
        return it->second.get();
    }

    // The wall-clock time of `t` in the zone of `like` (the local calendar
    // for a floating time), with its date flag.
    icaltimetype wallTime(Instant t, const icaltimetype& like) const {
        const auto seconds = static_cast<time_t>(t.microseconds() / 1'000'000);
        icaltimetype out;
        if (icaltime_is_utc(like)) {
            out = icaltime_from_timet_with_zone(seconds, 0, icaltimezone_get_utc_timezone());
        } else if (like.zone) {
            out = icaltime_from_timet_with_zone(seconds, 0, like.zone);
        } else {
            const auto p = local_.parts(t);
            out = icaltime_null_time();
            out.year = p.year;
            out.month = p.month;
            out.day = p.day;
            out.hour = p.hour;
            out.minute = p.minute;
            out.second = p.second;
        }
        out.zone = like.zone;
        if (like.is_date) {
            out.is_date = 1;
            out.hour = out.minute = out.second = 0;
        }
        return out;
    }

    icalcomponent* calendarOf(icalproperty* property) const {
        icalcomponent* c = icalproperty_get_parent(property);
        while (c && icalcomponent_isa(c) != ICAL_VCALENDAR_COMPONENT) c = icalcomponent_get_parent(c);
        return c ? c : root_;
    }

    const Calendar& local() const { return local_; }

private:
    icalcomponent* root_;
    const Calendar& local_;
    std::unique_ptr<icu::BasicTimeZone> localZone_;
    mutable std::map<const icaltimezone*, std::unique_ptr<icu::BasicTimeZone>> icuZones_;
    mutable std::optional<std::string> unknownZone_;
};

struct Occurrence {
    icaltimetype start;
    icaltimetype end;
};

// The start and end of one VEVENT as written; none without a start.
std::optional<Occurrence> timesOf(icalcomponent* event, const Document& doc) {
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return std::nullopt;
    Occurrence o;
    o.start = doc.zoned(icalproperty_get_dtstart(dtstart), dtstart);
    if (icaltime_is_null_time(o.start)) return std::nullopt;
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        o.end = doc.zoned(icalproperty_get_dtend(dtend), dtend);
    } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        o.end = icaltime_add(o.start, icalproperty_get_duration(duration));
    } else {
        o.end = o.start;
        if (o.start.is_date) icaltime_adjust(&o.end, 1, 0, 0, 0);
    }
    return o;
}

bool isCancelled(icalcomponent* event) { return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED; }

class Expansion {
public:
    Expansion(const Document& doc, Instant from, Instant to, ICalendarReader::Result& result)
        : doc_(doc), from_(from), to_(to), result_(result) {}

    // One occurrence: kept when it overlaps the window and is not cancelled.
    void emit(icalcomponent* event, Instant start, Instant end, bool isAllDay) {
        if (end < start) end = start;
        const bool overlaps = start < to_ && (end > from_ || (start == end && start >= from_));
        if (!overlaps || isCancelled(event)) return;
        CalendarEventStore::Event out;
        out.start = start;
        out.end = end;
        out.isAllDay = isAllDay;
        out.identifier = textOf(icalcomponent_get_uid(event));
        out.title = textOf(icalcomponent_get_summary(event));
        out.location = textOf(icalcomponent_get_location(event));
        out.notes = textOf(icalcomponent_get_description(event));
        for (icalproperty* a = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); a;
             a = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            icalparameter* cn = icalproperty_get_first_parameter(a, ICAL_CN_PARAMETER);
            out.attendees.push_back({cn ? textOf(icalparameter_get_cn(cn)) : std::nullopt});
        }
        result_.events.push_back(std::move(out));
    }

    // A VEVENT standing for itself: an override or an event that does not
    // repeat.
    void single(icalcomponent* event, const Occurrence& times) {
        auto start = doc_.instant(times.start);
        auto end = doc_.instant(times.end);
        if (!start) return;
        emit(event, *start, end.value_or(*start), times.start.is_date);
    }

    // Every occurrence of a repeating event, less those excluded or
    // overridden.
    void repeating(icalcomponent* master, const Occurrence& times, const std::set<Instant>& overridden) {
        auto first = doc_.instant(times.start);
        if (!first) return;
        const auto masterEnd = doc_.instant(times.end).value_or(*first);
        const TimeInterval length = std::max<TimeInterval>(0, masterEnd - *first);
        const int allDayLength = times.start.is_date ? std::max(0, doc_.local().wholeDays(*first, masterEnd)) : 0;

        std::map<Instant, icaltimetype> starts{{*first, times.start}};
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
            const auto rule = icalproperty_get_rrule(p);
            icalrecur_iterator* it = icalrecur_iterator_new(rule, times.start);
            if (!it) {
                result_.problem = "A repeating event has a rule that cannot be read.";
                continue;
            }
            // A rule without a count may start near the window instead of
            // walking from the first occurrence, however long ago.
            const Instant skipTo = from_ - length - 2 * 86'400.0 - allDayLength * 86'400.0;
            if (rule.count == 0 && skipTo > *first) icalrecur_iterator_set_start(it, doc_.wallTime(skipTo, times.start));
            for (int n = 0; n < ICalendarReader::maximumOccurrences; ++n) {
                icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next)) break;
                next.zone = times.start.zone;
                next.is_date = times.start.is_date;
                auto at = doc_.instant(next);
                if (!at || *at >= to_) break;
                starts.emplace(*at, next);
            }
            icalrecur_iterator_free(it);
        }
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const auto rdate = icalproperty_get_rdate(p);
            icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            t = doc_.zoned(t, p);
            if (auto at = doc_.instant(t)) starts.emplace(*at, t);
        }
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = doc_.zoned(icalproperty_get_exdate(p), p);
            if (t.is_date && !times.start.is_date) {
                // A date excludes the occurrences starting on that day.
                auto day = doc_.instant(t);
                if (!day) continue;
                const auto next = doc_.local().addingDays(1, *day);
                std::erase_if(starts, [&](const auto& s) { return s.first >= *day && s.first < next; });
            } else if (auto at = doc_.instant(t)) {
                starts.erase(*at);
            }
        }

        for (const auto& [at, wall] : starts) {
            if (overridden.contains(at)) continue;
            if (wall.is_date) {
                icaltimetype endDay = wall;
                icaltime_adjust(&endDay, allDayLength, 0, 0, 0);
                emit(master, at, doc_.instant(endDay).value_or(at), true);
            } else {
                emit(master, at, at + length, false);
            }
        }
    }

private:
    const Document& doc_;
    Instant from_, to_;
    ICalendarReader::Result& result_;
};

void collectEvents(icalcomponent* c, std::vector<icalcomponent*>& events, std::vector<icalcomponent*>& calendars) {
    const auto kind = icalcomponent_isa(c);
    if (kind == ICAL_VEVENT_COMPONENT) {
        events.push_back(c);
        return;
    }
    if (kind == ICAL_VCALENDAR_COMPONENT) calendars.push_back(c);
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT) return;
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        collectEvents(child, events, calendars);
}

std::optional<std::string> firstError(icalcomponent* c) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
        if (const char* text = icalproperty_get_xlicerror(p)) return std::string(text);
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (auto e = firstError(child)) return e;
    return std::nullopt;
}

}  // namespace

ICalendarReader::Result ICalendarReader::read(std::string_view document, Instant from, Instant to,
                                              const Calendar& local) {
    Result result;
    std::lock_guard lock(libicalLock());
    static const bool prepared = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)prepared;

    const std::string text(document);
    OwnedComponent root{icalparser_parse_string(text.c_str())};
    icalerror_clear_errno();
    std::vector<icalcomponent*> events, calendars;
    if (root.component) collectEvents(root.component, events, calendars);
    if (calendars.empty()) {
        result.problem = "It is not a complete iCalendar file.";
        return result;
    }
    if (auto error = firstError(root.component)) result.problem = "Part of it could not be read: " + *error;

    Document doc(root.component, local);
    Expansion expansion(doc, from, to, result);

    // Overrides by event and the start they replace.
    std::map<std::string, std::set<Instant>> overridden;
    for (icalcomponent* e : events) {
        icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        const char* uid = icalcomponent_get_uid(e);
        if (!rid || !uid) continue;
        if (auto at = doc.instant(doc.zoned(icalproperty_get_recurrenceid(rid), rid))) overridden[uid].insert(*at);
    }

    for (icalcomponent* e : events) {
        auto times = timesOf(e, doc);
        if (!times) {
            result.problem = "An event has no start.";
            continue;
        }
        const bool repeats = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) ||
                             icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY);
        const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (repeats && !isOverride) {
            const char* uid = icalcomponent_get_uid(e);
            static const std::set<Instant> none;
            auto it = uid ? overridden.find(uid) : overridden.end();
            expansion.repeating(e, *times, it == overridden.end() ? none : it->second);
        } else {
            expansion.single(e, *times);
        }
    }
    if (doc.unknownZone() && !result.problem)
        result.problem = "It names a time zone Orvel does not know (" + *doc.unknownZone() +
                         "); those times were read as local times.";
    return result;
}

}  // namespace orvel
