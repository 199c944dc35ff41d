#include "OrvelConnectors/Calendar/ICalendarReader.h"

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "OrvelConnectors/Calendar/CalendarRuleWalk.h"

namespace orvel {

namespace {

// libical keeps its time zones (the built-in ones, with the changes of
// clocks it works out for each as it is asked) once per process, and does
// not guard all of it against two threads at once; its parser and property
// readers resolve zones too. So one read at a time uses libical, except for
// walking a rule's iterator, which works on times without a zone.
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

// The text as UTF-8, each invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::optional<std::string> textOf(const char* s) {
    if (!s) return std::nullopt;
    return validUtf8(s);
}

// The SUMMARY and LOCATION of each VEVENT as written (libical trims the
// spaces around a value, and drops a value of spaces), in document order of
// the events that sit directly in calendars, unescaped.
struct RawTexts {
    std::optional<std::string> summary, location;
};

std::string unescapedText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Whether `word` is `upper` in any case (ASCII, as iCalendar's names are).
bool isNamed(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

std::vector<RawTexts> rawTexts(std::string_view text) {
    std::vector<RawTexts> out;
    // The components open, outermost first: a calendar, an event, or other.
    enum class Open : char { calendar, event, other };
    std::vector<Open> open;
    auto allCalendars = [](auto first, auto last) {
        return std::all_of(first, last, [](Open c) { return c == Open::calendar; });
    };
    bool inEvent = false;  // directly in a top-level VEVENT
    std::size_t pos = 0;
    std::string line;
    while (pos < text.size()) {
        // One logical line, folds joined.
        line.clear();
        for (bool first = true;; first = false) {
            auto end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            auto piece = text.substr(pos, end - pos);
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            if (!first && !piece.empty()) piece.remove_prefix(1);
            line.append(piece);
            pos = end + 1;
            if (pos >= text.size() || (text[pos] != ' ' && text[pos] != '\t')) break;
        }
        bool quoted = false;
        std::size_t colon = std::string::npos;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            else if (line[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        if (colon == std::string::npos) continue;
        const auto head = std::string_view(line).substr(0, colon);
        const auto name = head.substr(0, head.find(';'));
        const auto value = std::string_view(line).substr(colon + 1);
        if (isNamed(name, "BEGIN")) {
            const auto kind = isNamed(value, "VCALENDAR") ? Open::calendar
                              : isNamed(value, "VEVENT")  ? Open::event
                                                          : Open::other;
            inEvent = kind == Open::event && allCalendars(open.begin(), open.end());
            if (inEvent) out.emplace_back();
            open.push_back(kind);
        } else if (isNamed(name, "END")) {
            if (!open.empty()) open.pop_back();
            inEvent = !open.empty() && open.back() == Open::event && allCalendars(open.begin(), open.end() - 1);
        } else if (inEvent && (isNamed(name, "SUMMARY") || isNamed(name, "LOCATION"))) {
            auto& slot = isNamed(name, "SUMMARY") ? out.back().summary : out.back().location;
            if (!slot) slot = unescapedText(value);
        }
    }
    return out;
}

// The text as written when libical's reading of it is that text trimmed
// (or dropped for being only spaces); libical's otherwise.
std::optional<std::string> asWritten(const char* parsed, const std::optional<std::string>& raw) {
    if (!raw) return textOf(parsed);
    const auto first = raw->find_first_not_of(" \t");
    const std::string trimmed =
        first == std::string::npos ? std::string() : raw->substr(first, raw->find_last_not_of(" \t") - first + 1);
    if ((parsed && trimmed == parsed) || (!parsed && trimmed.empty() && !raw->empty())) return validUtf8(*raw);
    return textOf(parsed);
}

// What libical must never be given: components nested deeper than this
// (its walk and its free recurse) or a line with more parameters than this
// (its parser slows with the square of their number).
constexpr int maximumNesting = 64;
constexpr int maximumParameters = 256;

// Why the text is refused before parsing, if it is. One pass over the text,
// line folding followed.
std::optional<std::string> shapeProblem(std::string_view text) {
    int depth = 0;
    int parameters = 0;
    bool inValue = false, quoted = false;
    auto startsLine = [&](std::size_t i, std::string_view word) {
        if (text.size() - i < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineStart = i == 0 || text[i - 1] == '\n';
        if (lineStart && text[i] != ' ' && text[i] != '\t') {
            // A new logical line.
            parameters = 0;
            inValue = quoted = false;
            if (startsLine(i, "BEGIN:")) {
                if (++depth > maximumNesting)
                    return "Its parts are nested more than " + std::to_string(maximumNesting) + " deep.";
            } else if (startsLine(i, "END:")) {
                depth = std::max(0, depth - 1);
            }
        } else if (lineStart) {
            continue;  // the space of a folded line
        }
        if (inValue) continue;
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        else if (c == ':' && !quoted) inValue = true;
        else if (c == ';' && !quoted && ++parameters > maximumParameters)
            return "A line has more than " + std::to_string(maximumParameters) + " parameters.";
    }
    return std::nullopt;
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
    const auto days = CalendarRuleWalk::daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    return static_cast<double>(days * 86'400 + t.hour * 3'600 + t.minute * 60 + t.second);
}

// An ICU zone, and the stretches of time between its changes of clocks
// that a read has met, each with its offset: a wall-clock time that, less a
// stretch's offset, falls in it more than two days (more than any change
// of clocks moves a time) from either end has that offset and no other, so
// a read asks ICU about a few stretches, not about every occurrence.
struct ZoneReading {
    struct Stretch {
        double fromSeconds, toSeconds;
        int32_t offsetSeconds;
    };
    static constexpr std::size_t keptStretches = 16;
    std::unique_ptr<icu::BasicTimeZone> zone;
    std::vector<Stretch> stretches;
    std::size_t nextReplaced = 0;
};

// The instant of a wall-clock time in an ICU zone: a time skipped by a
// change of clocks is read with the offset before the change, a time that
// happens twice as its first occurrence (as iCalendar has it).
std::optional<Instant> inZone(const icaltimetype& t, ZoneReading& reading) {
    const double wall = wallSeconds(t);
    for (const auto& s : reading.stretches)
        if (const double at = wall - s.offsetSeconds; at >= s.fromSeconds && at < s.toSeconds)
            return Instant::fromSeconds(at);
    const auto& zone = *reading.zone;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffsetFromLocal(wall * 1000.0, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    const int32_t offset = (raw + dst) / 1000;
    const double at = wall - offset;
    constexpr double margin = 2 * 86'400.0;
    // A time skipped by a change of clocks was read with the offset before
    // it, which the instant it gives does not have: no stretch to keep.
    int32_t rawThere = 0, dstThere = 0;
    zone.getOffset(at * 1000.0, false, rawThere, dstThere, status);
    if (U_FAILURE(status) || (rawThere + dstThere) / 1000 != offset) return Instant::fromSeconds(at);
    icu::TimeZoneTransition change;
    ZoneReading::Stretch stretch{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                 offset};
    if (zone.getPreviousTransition(at * 1000.0, true, change)) stretch.fromSeconds = change.getTime() / 1000.0 + margin;
    if (zone.getNextTransition(at * 1000.0, false, change)) stretch.toSeconds = change.getTime() / 1000.0 - margin;
    if (stretch.fromSeconds < stretch.toSeconds) {
        if (reading.stretches.size() < ZoneReading::keptStretches) {
            reading.stretches.push_back(stretch);
        } else {
            reading.stretches[reading.nextReplaced] = stretch;
            reading.nextReplaced = (reading.nextReplaced + 1) % ZoneReading::keptStretches;
        }
    }
    return Instant::fromSeconds(at);
}

class Document {
public:
    Document(icalcomponent* root, const Calendar& local)
        : root_(root), local_(local) {
        localZone_.zone = icuZone(local.timeZone().c_str());
    }

    // The zone named by a property's TZID: the system's zone database when
    // it knows the name, else the document's own VTIMEZONE. The system's
    // zones are current and read once per process, where a document's
    // definition would be expanded again for every file read.
    icaltimezone* zoneOf(icalproperty* property) const {
        icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!tzid || !*tzid) return nullptr;
        // A file names a few zones many times: each name is looked up once.
        auto it = namedZones_.find(std::string_view(tzid));
        if (it == namedZones_.end()) {
            NamedZone named;
            named.builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid);
            if (!named.builtin) named.builtin = icaltimezone_get_builtin_timezone(tzid);
            it = namedZones_.emplace(tzid, named).first;
        }
        auto& named = it->second;
        if (named.builtin) return named.builtin;
        if (auto* zone = icalcomponent_get_timezone(calendarOf(property), tzid)) return zone;
        // Some calendar programs write Windows zone names without a definition.
        if (!named.windowsLookedUp) {
            named.windowsLookedUp = true;
            if (auto iana = ianaNameOfWindowsZone(tzid)) named.windows = icaltimezone_get_builtin_timezone(iana->c_str());
        }
        return named.windows;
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
            if (localZone_.zone) return inZone(t, localZone_);
            return local_.date(t.year, t.month, t.day, t.hour, t.minute, t.second);
        }
        if (!icaltime_is_utc(t)) {
            if (auto* zone = icuZoneOf(t.zone)) return inZone(t, *zone);
            t = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        }
        return Instant::fromSeconds(wallSeconds(t));
    }

    ZoneReading* icuZoneOf(const icaltimezone* zone) const {
        auto it = icuZones_.find(zone);
        if (it == icuZones_.end()) {
            auto* z = const_cast<icaltimezone*>(zone);
            ZoneReading reading;
            reading.zone = icuZone(icaltimezone_get_location(z));
            if (!reading.zone) reading.zone = icuZone(icaltimezone_get_tzid(z));
            it = icuZones_.emplace(zone, std::move(reading)).first;
        }
        return it->second.zone ? &it->second : nullptr;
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
    struct NamedZone {
        icaltimezone* builtin = nullptr;
        bool windowsLookedUp = false;
        icaltimezone* windows = nullptr;
    };
    mutable ZoneReading localZone_;
    mutable std::map<const icaltimezone*, ZoneReading> icuZones_;
    mutable std::map<std::string, NamedZone, std::less<>> namedZones_;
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

// The wall-clock seconds between occurrences of a rule that has no BY
// parts and repeats at most weekly; none for any other.
std::optional<double> fixedStep(const icalrecurrencetype& rule) {
    for (const short* parts : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_day, rule.by_month_day,
                               rule.by_year_day, rule.by_week_no, rule.by_month, rule.by_set_pos})
        if (parts[0] != ICAL_RECURRENCE_ARRAY_MAX) return std::nullopt;
    const double interval = std::max<short>(1, rule.interval);
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE: return interval;
        case ICAL_MINUTELY_RECURRENCE: return 60 * interval;
        case ICAL_HOURLY_RECURRENCE: return 3'600 * interval;
        case ICAL_DAILY_RECURRENCE: return 86'400 * interval;
        case ICAL_WEEKLY_RECURRENCE: return 7 * 86'400 * interval;
        default: return std::nullopt;
    }
}

// Whether wall-clock time `a` is before `b`, both as written.
bool earlier(const icaltimetype& a, const icaltimetype& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

bool isSubDaily(icalrecurrencetype_frequency frequency) {
    return frequency == ICAL_SECONDLY_RECURRENCE || frequency == ICAL_MINUTELY_RECURRENCE ||
           frequency == ICAL_HOURLY_RECURRENCE;
}

class Expansion {
public:
    // `libical` is held while the expansion runs, and let go while a rule
    // is walked.
    Expansion(const Document& doc, Instant from, Instant to, std::size_t documentSize,
              std::unique_lock<std::mutex>& libical, const std::function<bool()>& keepGoing,
              ICalendarReader::Result& result)
        : doc_(doc),
          from_(from),
          to_(to),
          copyBudget_(2 * documentSize + (8u << 20)),
          libical_(libical),
          keepGoing_(keepGoing),
          result_(result) {}

    // The first thing lost is what the read reports.
    void note(std::string problem) {
        if (result_.problem) return;
        result_.problem = std::move(problem);
        result_.readInPart = true;
    }

    bool isFull() const { return full_; }

    // The texts of each event as written, where known.
    void setRawTexts(std::map<icalcomponent*, RawTexts> raw) { raw_ = std::move(raw); }

    // One occurrence: kept when it overlaps the window and is not cancelled.
    void emit(icalcomponent* event, Instant start, Instant end, bool isAllDay) {
        if (end < start) end = start;
        const bool overlaps = start < to_ && (end > from_ || (start == end && start >= from_));
        if (!overlaps || isCancelled(event)) return;
        if (result_.events.size() >= static_cast<std::size_t>(ICalendarReader::maximumOccurrences)) {
            full();
            return;
        }
        // The texts are the event's own, shared by all its occurrences: a
        // read's memory follows the file, not the file times its occurrences.
        const auto& texts = textsOf(event);
        CalendarEventStore::Event out;
        out.start = start;
        out.end = end;
        out.isAllDay = isAllDay;
        out.identifier = texts.identifier;
        out.title = texts.title;
        out.location = texts.location;
        out.notes = texts.notes;
        out.attendees = texts.attendees;
        // Callers that keep plain copies of a title and of attendees' names
        // (the calendar source's records) copy them for each occurrence:
        // past a budget in proportion to the file, occurrences are left out.
        if (texts.copiedSize > copyBudget_) {
            full();
            return;
        }
        copyBudget_ -= texts.copiedSize;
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
    // An override for this and every later instance (RANGE=THISANDFUTURE):
    // the instance it replaces, its texts and its move.
    struct Future {
        Instant replaces;
        icalcomponent* override;
        TimeInterval shift;
        std::optional<TimeInterval> length;
    };

    void repeating(icalcomponent* master, const Occurrence& times, const std::set<Instant>& overridden,
                   const std::vector<Future>& futures = {}) {
        if (full_ || stopped_) return;  // a stopped read follows no more rules
        auto first = doc_.instant(times.start);
        if (!first) return;
        const auto masterEnd = doc_.instant(times.end).value_or(*first);
        const TimeInterval length = std::max<TimeInterval>(0, masterEnd - *first);
        const int allDayLength = times.start.is_date ? std::max(0, doc_.local().wholeDays(*first, masterEnd)) : 0;

        std::map<Instant, Start> starts{{*first, {times.start, std::nullopt}}};
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); p && !full_ && !stopped_;
             p = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY))
            follow(p, times, *first, length, allDayLength, starts);
        for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
            const auto rdate = icalproperty_get_rdate(p);
            if (!icaltime_is_null_time(rdate.time)) {
                const auto t = doc_.zoned(rdate.time, p);
                if (auto at = doc_.instant(t)) starts.emplace(*at, Start{t, std::nullopt});
                continue;
            }
            // A period: that occurrence lasts as long as its period.
            const auto t = doc_.zoned(rdate.period.start, p);
            const auto at = doc_.instant(t);
            if (!at) continue;
            std::optional<Instant> end;
            if (!icaltime_is_null_time(rdate.period.end))
                end = doc_.instant(doc_.zoned(rdate.period.end, p));
            else
                end = doc_.instant(icaltime_add(t, rdate.period.duration));
            starts.emplace(*at, Start{t, std::max<TimeInterval>(0, end.value_or(*at) - *at)});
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

        for (const auto& [at, start] : starts) {
            if (overridden.contains(at)) continue;
            // The latest this-and-future override at or before it holds.
            const Future* future = nullptr;
            for (const auto& f : futures)
                if (f.replaces <= at && (!future || f.replaces > future->replaces)) future = &f;
            if (future) {
                const auto moved = at + future->shift;
                const auto span = future->length ? *future->length : start.length.value_or(length);
                emit(future->override, moved, moved + span, start.wall.is_date);
                continue;
            }
            if (start.length) {
                emit(master, at, at + *start.length, start.wall.is_date);
            } else if (start.wall.is_date) {
                icaltimetype endDay = start.wall;
                icaltime_adjust(&endDay, allDayLength, 0, 0, 0);
                emit(master, at, doc_.instant(endDay).value_or(at), true);
            } else {
                emit(master, at, at + length, false);
            }
        }
    }

private:
    struct Start {
        icaltimetype wall;
        std::optional<TimeInterval> length;  // an RDATE period's own
    };

    // An event's texts, read once however many occurrences it has.
    struct Texts {
        SharedText identifier, title, location, notes;
        SharedList<CalendarEventStore::Attendee> attendees;
        std::size_t copiedSize = 0;  // of the title and the attendees' names
    };

    const Texts& textsOf(icalcomponent* event) {
        auto it = texts_.find(event);
        if (it != texts_.end()) return it->second;
        Texts t;
        t.identifier = textOf(icalcomponent_get_uid(event));
        const auto raw = raw_.find(event);
        t.title = raw == raw_.end() ? textOf(icalcomponent_get_summary(event))
                                    : asWritten(icalcomponent_get_summary(event), raw->second.summary);
        t.location = raw == raw_.end() ? textOf(icalcomponent_get_location(event))
                                       : asWritten(icalcomponent_get_location(event), raw->second.location);
        t.notes = textOf(icalcomponent_get_description(event));
        std::vector<CalendarEventStore::Attendee> attendees;
        for (icalproperty* a = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); a;
             a = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            icalparameter* cn = icalproperty_get_first_parameter(a, ICAL_CN_PARAMETER);
            attendees.push_back({cn ? textOf(icalparameter_get_cn(cn)) : std::nullopt});
        }
        t.copiedSize = t.title ? t.title->size() : 0;
        for (const auto& a : attendees) t.copiedSize += a.displayName ? a.displayName->size() : 0;
        t.attendees = SharedList<CalendarEventStore::Attendee>(std::move(attendees));
        return texts_.emplace(event, std::move(t)).first->second;
    }

    void full() {
        if (!full_)
            note("More than " + std::to_string(ICalendarReader::maximumOccurrences) +
                 " occurrences fall in the window; the rest were left out.");
        full_ = true;
    }

    // The occurrences of one RRULE up to the window's end. libical walks a
    // rule one step of its frequency at a time, however rarely it matches
    // (a rule that never occurs would be walked for centuries), so every
    // rule is given an UNTIL no later than the window's end, a COUNT is
    // counted here, and the steps of a read are bounded.
    void follow(icalproperty* property, const Occurrence& times, Instant first, TimeInterval length,
                int allDayLength, std::map<Instant, Start>& starts) {
        auto rule = icalproperty_get_rrule(property);
        const int count = rule.count;
        rule.count = 0;
        // Wall-clock times in the event's own zone; libical steps through
        // them as they are written.
        auto wallOf = [&](Instant t) {
            auto w = doc_.wallTime(t, times.start);
            w.zone = nullptr;
            return w;
        };
        icaltimetype start = times.start;
        start.zone = nullptr;
        // Rules of fixed steps are followed by arithmetic, the others by
        // libical's iterator (which works through a calendar at every step).
        auto walk = CalendarRuleWalk::of(rule, start);

        // Occurrences from here on may reach into the window (a margin for
        // a change of clocks and whole days).
        const bool subDaily = isSubDaily(rule.freq);
        const TimeInterval margin = subDaily ? 3'600.0 : 2 * 86'400.0 + allDayLength * 86'400.0;
        const Instant keepFrom = from_ - length - margin;
        Instant walkFrom = count == 0 ? std::max(first, keepFrom) : first;
        int seen = 0;
        // A counted rule of fixed steps (no BY parts, at most weekly) need
        // not be walked from its start: the occurrences before the window
        // are counted by arithmetic on wall-clock time.
        if (walk && count > 0 && keepFrom > first) {
            const auto skipped = walk->skipTo(wallOf(keepFrom));
            if (skipped >= count) return;
            seen = static_cast<int>(skipped);
            walkFrom = keepFrom;
        } else if (const auto step = fixedStep(rule); count > 0 && step && keepFrom > first) {
            const double firstWall = wallSeconds(start);
            const double skipped = std::floor((wallSeconds(wallOf(keepFrom)) - firstWall) / *step);
            if (skipped >= count) return;
            if (skipped > 0) {
                seen = static_cast<int>(skipped);
                const auto wall = static_cast<time_t>(firstWall + skipped * *step);
                std::tm parts{};
                gmtime_r(&wall, &parts);
                icaltimetype t = start;
                t.year = parts.tm_year + 1900;
                t.month = parts.tm_mon + 1;
                t.day = parts.tm_mday;
                t.hour = parts.tm_hour;
                t.minute = parts.tm_min;
                t.second = parts.tm_sec;
                t.zone = times.start.zone;
                walkFrom = std::max(first, doc_.instant(t).value_or(first));
            }
        }
        Instant until = to_ + margin;
        if (!icaltime_is_null_time(rule.until)) {
            icaltimetype u = rule.until;
            const bool dateOnly = u.is_date;
            if (!icaltime_is_utc(u) && !u.zone) u.zone = times.start.zone;  // written in the start's terms
            if (auto own = doc_.instant(u)) until = std::min(until, dateOnly ? *own + 86'399.0 : *own);
        }
        bool cut = false;
        if (subDaily) {
            const double unit = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1.0
                                : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60.0
                                                                        : 3'600.0;
            const double step = unit * std::max<short>(1, rule.interval);
            const double steps = std::max(0.0, (until - walkFrom) / step);
            if (steps > static_cast<double>(stepsLeft_)) {
                until = walkFrom + static_cast<double>(stepsLeft_) * step;
                cut = true;
            }
            stepsLeft_ -= static_cast<std::int64_t>(std::min(steps, static_cast<double>(stepsLeft_)));
        } else {
            // libical looks at every day between two occurrences of a rule
            // with BY parts (a rule that never occurs is walked to its
            // UNTIL): each rule, and the read, walk a bounded number of days.
            const auto allowed = std::min(ICalendarReader::maximumRuleDays, daysLeft_);
            if ((until - walkFrom) / 86'400.0 > static_cast<double>(allowed)) {
                until = walkFrom + static_cast<double>(allowed) * 86'400.0;
                cut = true;
            }
        }
        if (until < walkFrom) return;
        rule.until = wallOf(until);
        const auto walkFromWall = walkFrom > first ? std::optional(wallOf(walkFrom)) : std::nullopt;
        if (walk) {
            walk->stopAfter(rule.until);
            if (walkFromWall && count == 0) walk->skipTo(*walkFromWall);
        }
        // A day early, so that no change of clocks can move one in.
        const auto keepFromWall = wallOf(keepFrom - 86'400.0);

        // The walk itself touches none of libical's shared state (its times
        // carry no zone), so it runs without the lock: however long one
        // file's rules take, other reads go on.
        std::vector<icaltimetype> walked;
        bool unreadable = false, ended = false, reachedUntil = false, tooMany = false;
        icaltimetype last = walkFromWall.value_or(start);
        {
            libical_.unlock();
            struct Relock {
                std::unique_lock<std::mutex>& lock;
                ~Relock() { lock.lock(); }
            } relock{libical_};
            icalrecur_iterator* it = walk ? nullptr : icalrecur_iterator_new(rule, start);
            unreadable = !walk && it == nullptr;
            if (it && walkFromWall) icalrecur_iterator_set_start(it, *walkFromWall);
            for (std::int64_t steps = 0; walk || it; ++steps) {
                if (keepGoing_ && steps % 1'024 == 0 && !keepGoing_()) {
                    stopped_ = true;
                    break;
                }
                if (count > 0 && seen >= count) {
                    ended = true;
                    break;
                }
                if (!subDaily && --occurrenceStepsLeft_ < 0) {
                    cut = true;
                    break;
                }
                icaltimetype next = walk ? walk->next() : icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next)) {
                    reachedUntil = true;
                    break;
                }
                ++seen;
                last = next;
                if (earlier(next, keepFromWall)) continue;  // long before the window: no need to convert it
                walked.push_back(next);
                if (walked.size() > static_cast<std::size_t>(ICalendarReader::maximumOccurrences) + 1'000) {
                    tooMany = true;
                    break;
                }
            }
            if (it) icalrecur_iterator_free(it);
        }
        if (!subDaily) {
            // The days actually walked: a counted rule may end long before
            // its UNTIL.
            const double from = wallSeconds(walkFromWall.value_or(start));
            const double to = reachedUntil ? wallSeconds(rule.until) : wallSeconds(last);
            const auto days = static_cast<std::int64_t>(std::max(0.0, (to - from) / 86'400.0));
            daysLeft_ = std::max<std::int64_t>(0, daysLeft_ - days);
        }
        if (unreadable) {
            note("A repeating event has a rule that cannot be read.");
            return;
        }

        for (icaltimetype next : walked) {
            next.zone = times.start.zone;
            next.is_date = times.start.is_date;
            auto at = doc_.instant(next);
            if (!at || *at >= to_) {
                ended = true;
                break;
            }
            if (*at < keepFrom) continue;
            starts.emplace(*at, Start{next, std::nullopt});
            if (starts.size() > static_cast<std::size_t>(ICalendarReader::maximumOccurrences) + 1'000) {
                full();
                break;
            }
        }
        if (tooMany) full();
        if (stopped_) {
            note("Reading it was stopped before its repeating events were followed through; their later "
                 "occurrences were left out.");
            return;
        }
        if (cut && !ended) {
            const char* text = icalproperty_get_value_as_string(property);
            note("A repeating event (" + std::string(text ? text : "") +
                 ") takes too many steps to follow through the whole window; its later occurrences were "
                 "left out.");
        }
    }

    const Document& doc_;
    Instant from_, to_;
    // Bytes of titles and names the kept occurrences may still bring.
    std::size_t copyBudget_;
    // Steps of rules a read may still walk, all rules together.
    std::int64_t stepsLeft_ = ICalendarReader::maximumRuleSteps;
    std::int64_t occurrenceStepsLeft_ = 10 * ICalendarReader::maximumRuleSteps;
    // Days rules with a frequency of a day or more may still walk.
    std::int64_t daysLeft_ = ICalendarReader::maximumReadDays;
    std::unique_lock<std::mutex>& libical_;
    const std::function<bool()>& keepGoing_;
    bool full_ = false, stopped_ = false;
    std::map<icalcomponent*, RawTexts> raw_;
    std::map<icalcomponent*, Texts> texts_;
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

// Whether a note of the parser names a property: the name as a word of its
// own, as the parser writes it ("DTSTART: ...", "... RRULE;...").
bool namesProperty(std::string_view message, std::string_view name) {
    for (auto at = message.find(name); at != std::string_view::npos; at = message.find(name, at + 1)) {
        const bool before = at == 0 || message[at - 1] == ' ' || message[at - 1] == ':';
        const auto end = at + name.size();
        const bool after = end == message.size() || message[end] == ' ' || message[end] == ';' ||
                           message[end] == ':' || message[end] == '.';
        if (before && after) return true;
    }
    return false;
}

// Whether a note libical left in the tree tells of something lost that
// this reader would have used. An empty value (legal for LOCATION,
// DESCRIPTION and the like) loses nothing, nor does an unknown property or
// one the reader never reads.
bool losesSomething(icalproperty* error, const char* text) {
    const std::string_view message(text);
    if (message.starts_with("No value for ")) return false;
    icalparameter* type = icalproperty_get_first_parameter(error, ICAL_XLICERRORTYPE_PARAMETER);
    const auto kind = type ? icalparameter_get_xlicerrortype(type) : ICAL_XLICERRORTYPE_NONE;
    if (kind == ICAL_XLICERRORTYPE_COMPONENTPARSEERROR) return true;
    static constexpr std::string_view read[] = {"DTSTART",  "DTEND",   "DURATION", "RRULE",  "RDATE",
                                                "EXDATE",   "RECURRENCE-ID", "SUMMARY", "LOCATION",
                                                "DESCRIPTION", "ATTENDEE", "UID", "STATUS", "SEQUENCE", "DTSTAMP",
                                                "TZID"};
    for (auto name : read)
        if (namesProperty(message, name)) return true;
    return false;
}

// What the parser's note about a value it dropped means for the owner's
// events, by the property it names (the note itself is in the parser's
// terms).
std::string inOwnersWords(std::string_view message) {
    auto names = [&](std::string_view name) { return namesProperty(message, name); };
    if (names("RRULE")) return "A repeating event's rule could not be read, so it is shown only on its first date.";
    if (names("RDATE")) return "Some extra dates of a repeating event could not be read, so they are not shown.";
    if (names("EXDATE"))
        return "The dates a repeating event skips could not be read, so it may be shown on dates it skips.";
    if (names("RECURRENCE-ID")) return "A moved or cancelled date of a repeating event could not be read.";
    if (names("DTSTART") || names("DTEND") || names("DURATION") || names("TZID"))
        return "An event's date or time could not be read, so it may be missing or shown at the wrong time.";
    if (names("SUMMARY") || names("LOCATION") || names("DESCRIPTION") || names("ATTENDEE"))
        return "An event's title, place, notes or guests could not be read in full.";
    return "Part of it is damaged and was passed over; the rest was read.";
}

std::optional<std::string> firstError(icalcomponent* c) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY))
        if (const char* text = icalproperty_get_xlicerror(p); text && losesSomething(p, text)) return std::string(text);
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (auto e = firstError(child)) return e;
    return std::nullopt;
}

}  // namespace

ICalendarReader::Result ICalendarReader::read(std::string_view document, Instant from, Instant to,
                                              const Calendar& local, const std::function<bool()>& keepGoing) {
    Result result;
    if (auto problem = shapeProblem(document)) {
        result.problem = *problem;
        return result;
    }
    std::unique_lock lock(libicalLock());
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
    if (auto error = firstError(root.component)) {
        result.problem = inOwnersWords(*error) + " Details: " + *error;
        result.readInPart = true;
    }

    Document doc(root.component, local);
    Expansion expansion(doc, from, to, document.size(), lock, keepGoing, result);
    {
        // libical keeps the events in the order they are written.
        auto raw = rawTexts(document);
        std::map<icalcomponent*, RawTexts> byEvent;
        for (std::size_t i = 0; i < events.size() && i < raw.size(); ++i) byEvent.emplace(events[i], std::move(raw[i]));
        expansion.setRawTexts(std::move(byEvent));
    }

    // Where a client left several copies of one event (or of one moved
    // occurrence), the one with the highest SEQUENCE holds, then the one
    // stamped last.
    {
        auto keyOf = [&](icalcomponent* e) -> std::optional<std::string> {
            const char* uid = icalcomponent_get_uid(e);
            if (!uid) return std::nullopt;
            std::string key = std::string(uid) + '\n';
            if (icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)) {
                auto at = doc.instant(doc.zoned(icalproperty_get_recurrenceid(rid), rid));
                key += at ? std::to_string(at->microseconds()) : std::string("?");
            }
            return key;
        };
        auto newer = [&](icalcomponent* a, icalcomponent* b) {
            const int sa = icalcomponent_get_sequence(a), sb = icalcomponent_get_sequence(b);
            if (sa != sb) return sa > sb;
            auto stamp = [&](icalcomponent* e) -> std::optional<Instant> {
                icalproperty* p = icalcomponent_get_first_property(e, ICAL_DTSTAMP_PROPERTY);
                return p ? doc.instant(icalproperty_get_dtstamp(p)) : std::nullopt;
            };
            return stamp(a) > stamp(b);
        };
        std::map<std::string, icalcomponent*> best;
        for (icalcomponent* e : events)
            if (auto key = keyOf(e)) {
                auto [it, added] = best.emplace(*key, e);
                if (!added && newer(e, it->second)) it->second = e;
            }
        std::erase_if(events, [&](icalcomponent* e) {
            auto key = keyOf(e);
            return key && best.at(*key) != e;
        });
    }

    // Whether each repeating event is all-day: an override of one names
    // its day, even where a client wrote a time.
    std::set<std::string> allDayMasters;
    for (icalcomponent* e : events) {
        const char* uid = icalcomponent_get_uid(e);
        icalproperty* dtstart = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        if (uid && dtstart && !icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) &&
            icalproperty_get_dtstart(dtstart).is_date)
            allDayMasters.insert(uid);
    }

    // Overrides by event and the start they replace.
    std::map<std::string, std::set<Instant>> overridden;
    std::map<std::string, std::vector<Expansion::Future>> futures;
    for (icalcomponent* e : events) {
        icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        const char* uid = icalcomponent_get_uid(e);
        if (!rid || !uid) continue;
        icaltimetype replaced = icalproperty_get_recurrenceid(rid);
        if (allDayMasters.contains(uid) && !replaced.is_date) {
            // The date as written, whatever zone it names.
            replaced.is_date = 1;
            replaced.hour = replaced.minute = replaced.second = 0;
            replaced.zone = nullptr;
            if (auto at = doc.instant(replaced)) overridden[uid].insert(*at);
            continue;
        }
        auto at = doc.instant(doc.zoned(replaced, rid));
        if (!at) continue;
        overridden[uid].insert(*at);
        icalparameter* range = icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER);
        if (range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE) {
            auto times = timesOf(e, doc);
            auto start = times ? doc.instant(times->start) : std::nullopt;
            if (!start) continue;
            std::optional<TimeInterval> length;
            if (icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY) ||
                icalcomponent_get_first_property(e, ICAL_DURATION_PROPERTY))
                if (auto end = doc.instant(times->end)) length = std::max<TimeInterval>(0, *end - *start);
            futures[uid].push_back({*at, e, *start - *at, length});
        }
    }

    for (icalcomponent* e : events) {
        if (expansion.isFull()) break;
        auto times = timesOf(e, doc);
        if (!times) {
            expansion.note("An event has no start.");
            continue;
        }
        const bool repeats = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) ||
                             icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY);
        const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (repeats && !isOverride) {
            const char* uid = icalcomponent_get_uid(e);
            static const std::set<Instant> none;
            static const std::vector<Expansion::Future> noFutures;
            auto it = uid ? overridden.find(uid) : overridden.end();
            auto future = uid ? futures.find(uid) : futures.end();
            expansion.repeating(e, *times, it == overridden.end() ? none : it->second,
                                future == futures.end() ? noFutures : future->second);
        } else {
            expansion.single(e, *times);
        }
    }
    if (doc.unknownZone() && !result.problem) {
        result.readInPart = true;
        result.problem = "It names a time zone Orvel does not know (" + *doc.unknownZone() +
                         "); those times were read as local times.";
    }
    return result;
}

}  // namespace orvel
