/*
 * Turns events, tasks and office weights into a short, ordered list of conflicts. scan picks the
 * timed events and the open tasks due inside the horizon, then runs up to three passes that append
 * to one shared list of Found entries; two of them need some company to have a stated weight. The
 * passes share a Context, which remembers office names and weights, and a Days, which remembers
 * the last day looked up. The list is then sorted, and its leading entries are built into
 * conflicts while the events and the Context still exist.
 */
#include "OrvelCore/Attention/ConflictDetector.h"

#include <algorithm>
#include <functional>
#include <map>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/Support/Text.h"

namespace orvel::ConflictDetector {

namespace {

std::string dayText(Instant t, const Calendar& calendar) {
    return formatDate(t, DateStyle::medium, DateStyle::none, calendar);
}
std::string timeText(Instant t, const Calendar& calendar) {
    return formatDate(t, DateStyle::none, DateStyle::shortStyle, calendar);
}

// " (Defining)", or nothing for an office without a weight.
std::string weightLabel(const std::optional<Significance>& weight) {
    return weight ? " (" + displayName(*weight) + ")" : std::string();
}

// Heaviest first; no weight after every weight.
int heaviness(const std::optional<Significance>& weight) { return weight ? rank(*weight) : -1; }

// Sorting makes the text independent of the order in which the records arrived. Equal titles are
// all kept.
std::string joinedSorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return text::canonicalLess(a, b); });
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
    return out;
}

// Starts of days, remembered: sorted input asks about the same day many
// times in a row.
class Days {
public:
    explicit Days(const Calendar& calendar) : calendar_(calendar) {}
    Instant startOf(Instant t) {
        // The remembered day is half-open: its own midnight belongs to it, the next midnight does
        // not. next_ is read only once current_ is set, so its initial value never matters.
        if (!(current_ && t >= *current_ && t < next_)) {
            current_ = calendar_.startOfDay(t);
            next_ = calendar_.addingDays(1, *current_);
        }
        return *current_;
    }

private:
    const Calendar& calendar_;
    std::optional<Instant> current_;
    Instant next_;
};

// A conflict found, built only if it is among those kept.
struct Found {
    Conflict::Kind kind;
    Instant day;
    std::string id;
    // Double bookings compose their texts only when this runs; the other two passes already hold a
    // finished conflict and hand back a copy.
    std::function<std::optional<Conflict>()> build;
};

struct Context {
    const OfficeDirectory& offices;
    const Calendar& calendar;
    std::map<Office, std::pair<std::string, std::optional<Significance>>> cache{};

    const std::string& name(const Office& office) { return entry(office).first; }
    const std::optional<Significance>& weight(const Office& office) { return entry(office).second; }

private:
    // Asks the directory once per office. The returned reference stays valid while further offices
    // are looked up, because inserting into a std::map does not move its existing entries; callers
    // rely on this when they hold a weight across other calls.
    const std::pair<std::string, std::optional<Significance>>& entry(const Office& office) {
        auto it = cache.find(office);
        if (it == cache.end())
            it = cache.emplace(office, std::pair{offices.name(office), offices.significance(office)}).first;
        return it->second;
    }
};

// Compares each event with the later ones in the list, so a pair comes up once. `timed` must be
// sorted by start, or the early break would miss overlaps. Three events that all overlap one
// another give three entries, one for each pair.
void doubleBookings(const std::vector<const CalendarEvent*>& timed, Context& context, Days& days,
                    std::vector<Found>& found) {
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const auto& a = *timed[i];
        for (std::size_t j = i + 1; j < timed.size(); ++j) {
            const auto& b = *timed[j];
            // Later events start no sooner than b, so none of them can reach into a either. With a
            // from 9:00 to 10:00, an event at 9:30 is compared and one at 10:00 ends the loop:
            // back-to-back events do not collide.
            if (!(b.interval.start < a.interval.end())) break;
            // Two entries with the same identifier count as one event, which cannot collide with
            // itself.
            if (b.id == a.id) continue;
            const auto overlap = CommittedTime::overlap(a.interval, b.interval);
            if (!overlap) continue;
            // Refers to the caller's events and the shared Context, so it must run before scan
            // returns. The overlap is a local of this loop and is therefore copied.
            auto build = [&a, &b, overlap = *overlap, &context]() -> std::optional<Conflict> {
                const auto& calendar = context.calendar;
                auto side = [&](const CalendarEvent& e) {
                    return ConflictSide::make(e.title + " \u00B7 " + context.name(e.office) + " \u00B7 " +
                                                  timeText(e.interval.start, calendar) + "\u2013" +
                                                  timeText(e.interval.end(), calendar),
                                              e.office, context.weight(e.office), e.interval,
                                              {OrvelReference(OrvelReference::Kind::calendarEvent, e.id.rawValue, e.title)},
                                              e.sensitivity);
                };
                auto headline = "You are in two places on " + dayText(overlap.start, calendar) + ", " +
                                timeText(overlap.start, calendar) + "\u2013" + timeText(overlap.end(), calendar) + ".";
                return Conflict::make(Conflict::Kind::doubleBooked, std::move(headline),
                                      calendar.startOfDay(overlap.start), {*side(a), *side(b)});
            };
            found.push_back({Conflict::Kind::doubleBooked, days.startOf(overlap->start),
                             Conflict::identifier(Conflict::Kind::doubleBooked, {a.id.rawValue, b.id.rawValue}),
                             std::move(build)});
        }
    }
}

// Groups of records under an office, offices in order of first appearance.
template <class Record>
using OfficeGroups = std::vector<std::pair<Office, std::vector<const Record*>>>;

// Searches the groups one by one instead of using a map, which is what keeps the offices in order
// of first appearance.
template <class Record>
void addTo(OfficeGroups<Record>& groups, const Office& office, const Record* record) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == office; });
    if (it == groups.end()) {
        groups.push_back({office, {}});
        // push_back may have moved the groups, so the iterator is taken afresh.
        it = std::prev(groups.end());
    }
    it->second.push_back(record);
}

// Expects each task to have a due date, which scan has already checked. Tasks are grouped by day
// and then by office, and a day counts when at least two offices have work due and one of them is
// defining.
void collidingDeadlines(const std::vector<const NextAction*>& dated, Context& context, Days& days,
                        std::vector<Found>& found) {
    std::map<Instant, OfficeGroups<NextAction>> byDay;
    for (const auto* task : dated) addTo(byDay[days.startOf(*task->dueBy)], task->office, task);

    for (auto& [day, groups] : byDay) {
        // Several tasks due for one office on the same day are not a collision.
        if (groups.size() < 2) continue;
        const bool anyDefining = std::any_of(groups.begin(), groups.end(), [&](const auto& g) {
            return context.weight(g.first) == Significance::defining;
        });
        if (!anyDefining) continue;
        // The headline calls the first side "Defining", so this order has to bring a defining
        // office to the front; that relies on defining having the highest rank. Offices of equal
        // weight go by name, which keeps the result independent of task order.
        std::stable_sort(groups.begin(), groups.end(), [&](const auto& x, const auto& y) {
            const auto hx = heaviness(context.weight(x.first));
            const auto hy = heaviness(context.weight(y.first));
            if (hx != hy) return hx > hy;
            return text::canonicalLess(context.name(x.first), context.name(y.first));
        });

        std::vector<ConflictSide> sides;
        std::vector<std::string> ids;
        for (const auto& [office, tasks] : groups) {
            std::vector<std::string> titles;
            std::vector<OrvelReference> references;
            auto sensitivity = Sensitivity::general;
            for (const auto* t : tasks) {
                titles.push_back(t->title);
                references.emplace_back(OrvelReference::Kind::task, t->id.rawValue, t->title);
                ids.push_back(t->id.rawValue);
                sensitivity = std::max(sensitivity, t->sensitivity);
            }
            const auto& weight = context.weight(office);
            // A group is created together with its first task, so the references are not empty and
            // make returns a side to dereference.
            sides.push_back(*ConflictSide::make(context.name(office) + weightLabel(weight) + " \u00B7 " +
                                                    std::to_string(tasks.size()) + " due: " + joinedSorted(titles),
                                                office, weight, std::nullopt, std::move(references), sensitivity));
        }
        std::string others;
        for (std::size_t i = 1; i < sides.size(); ++i) {
            if (i > 1) others += ", ";
            others += context.name(sides[i].office());
        }
        auto headline = context.name(sides.front().office()) + " (Defining) and " + others + " " +
                        (sides.size() == 2 ? "both" : "all") + " have work due on " + dayText(day, context.calendar) +
                        ".";
        auto conflict = Conflict::make(Conflict::Kind::deadlinesCollide, std::move(headline), day, std::move(sides));
        // At least two groups became sides, so the conflict exists and its id can be read. The
        // closure keeps its own copy and needs nothing from this loop.
        found.push_back({Conflict::Kind::deadlinesCollide, day, conflict->id(), [conflict] { return conflict; }});
    }
}

// Counts an event toward the day on which it starts, even if it runs past midnight. Offices
// without a weight are left out, since the comparison below needs a rank on both sides, and an
// office takes part only on days when it has an event.
void daysAgainstTheirWeight(const std::vector<const CalendarEvent*>& timed, Context& context, Days& days,
                            std::vector<Found>& found) {
    std::map<Instant, OfficeGroups<CalendarEvent>> byDay;
    for (const auto* event : timed)
        if (context.weight(event->office)) addTo(byDay[days.startOf(event->interval.start)], event->office, event);

    for (const auto& [day, groups] : byDay) {
        if (groups.size() < 2) continue;
        // Runs parallel to `groups`: the same index means the same office in both.
        std::vector<int> minutes;
        for (const auto& [office, events] : groups) {
            std::vector<DateInterval> intervals;
            for (const auto* e : events) intervals.push_back(e->interval);
            minutes.push_back(CommittedTime::minutes(intervals));
        }
        std::optional<std::pair<std::size_t, std::size_t>> kept;  // heavier, lighter
        int keptGap = 0;
        for (std::size_t h = 0; h < groups.size(); ++h) {
            for (std::size_t l = 0; l < groups.size(); ++l) {
                // Goes on only if l ranks strictly below h, so offices of equal weight are not
                // held against each other.
                if (!(rank(*context.weight(groups[l].first)) < rank(*context.weight(groups[h].first)))) continue;
                const int gap = minutes[l] - minutes[h];
                // Both limits must be met. With 60 minutes for the heavier office, 120 for the
                // lighter one meets the ratio but leaves a gap of only 60; 150 meets both. With
                // 100 against 190 the gap is 90, but 190 falls short of twice 100.
                if (gap < imbalanceGapMinutes || minutes[l] < imbalanceRatio * minutes[h]) continue;
                // Keeps one pair per day, the one with the widest gap; on a tie the pair found
                // first stays.
                if (!kept || gap > keptGap) {
                    kept = std::pair{h, l};
                    keptGap = gap;
                }
            }
        }
        if (!kept) continue;

        // `groups` is a structured binding; clang 14 (the fuzz build) cannot
        // capture one implicitly.
        auto side = [&, &groups = groups](std::size_t index) {
            const auto& [office, events] = groups[index];
            std::vector<std::string> titles;
            std::vector<OrvelReference> references;
            auto sensitivity = Sensitivity::general;
            for (const auto* e : events) {
                titles.push_back(e->title);
                references.emplace_back(OrvelReference::Kind::calendarEvent, e->id.rawValue, e->title);
                sensitivity = std::max(sensitivity, e->sensitivity);
            }
            const auto& weight = context.weight(office);
            return *ConflictSide::make(context.name(office) + weightLabel(weight) + " \u00B7 " +
                                           duration(minutes[index]) + " across " + std::to_string(events.size()) +
                                           (events.size() == 1 ? " meeting: " : " meetings: ") + joinedSorted(titles),
                                       office, weight, std::nullopt, std::move(references), sensitivity);
        };
        const auto [h, l] = *kept;
        auto headline = "On " + dayText(day, context.calendar) + ", " + context.name(groups[l].first) + " takes " +
                        duration(minutes[l]) + " and " + context.name(groups[h].first) + " takes " +
                        duration(minutes[h]) + ".";
        // The heavier office is the first side, although the headline names the lighter one first.
        auto conflict =
            Conflict::make(Conflict::Kind::dayAgainstItsWeight, std::move(headline), day, {side(h), side(l)});
        found.push_back({Conflict::Kind::dayAgainstItsWeight, day, conflict->id(), [conflict] { return conflict; }});
    }
}

}  // namespace

std::string duration(int minutes) {
    if (minutes < 60) return std::to_string(minutes) + " minutes";
    const int hours = minutes / 60;
    std::string out = std::to_string(hours);
    // From 60 to 119 minutes the whole hours come to 1, so 119 gives "1 hour 59 minutes" and 120
    // gives "2 hours".
    out.append(minutes >= 120 ? " hours" : " hour");
    if (minutes % 60 != 0) out.append(" ").append(std::to_string(minutes % 60)).append(" minutes");
    return out;
}

// `from` and `days` limit only the tasks here; events are compared as the caller passed them in.
// `health` goes into the result untouched.
ConflictScan scan(const std::vector<CalendarEvent>& events, const std::vector<NextAction>& tasks,
                  const OfficeDirectory& offices, Instant from, int days, std::vector<SourceHealth> health,
                  const Calendar& calendar) {
    std::vector<const CalendarEvent*> timed;
    for (const auto& e : events)
        if (!e.isAllDay && e.interval.duration > 0) timed.push_back(&e);
    // doubleBookings depends on this order for its early break, and Days gets its repeated
    // questions about one day from it.
    std::stable_sort(timed.begin(), timed.end(),
                     [](const CalendarEvent* a, const CalendarEvent* b) { return a->interval.start < b->interval.start; });

    // The horizon runs from the start of the first day up to, but not including, its end. With
    // `from` at 15:00 on the 3rd and 7 days, a task due at 9:00 on the 3rd counts, and one due at
    // midnight starting the 10th does not.
    const auto start = calendar.startOfDay(from);
    const auto end = calendar.addingDays(days, start);
    std::vector<const NextAction*> dated;
    for (const auto& t : tasks)
        if (!t.completedAt && t.dueBy && *t.dueBy >= start && *t.dueBy < end) dated.push_back(&t);

    int weighed = 0;
    for (const auto& company : offices.companies)
        if (company.significance) ++weighed;

    Context context{offices, calendar};
    Days dayStarts(calendar);
    std::vector<Found> found;
    doubleBookings(timed, context, dayStarts, found);
    if (weighed > 0) {
        collidingDeadlines(dated, context, dayStarts, found);
        daysAgainstTheirWeight(timed, context, dayStarts, found);
    }
    // Kind comes before day, so a double booking late in the horizon still precedes a deadline
    // collision on the first day. The id settles the rest, so the order does not hang on how the
    // input was arranged.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.day != b.day) return a.day < b.day;
        return a.id < b.id;
    });

    ConflictScan result;
    for (const auto& f : found) {
        // Cuts after sorting, so the first kinds win: with seven double bookings, six are kept and
        // no other kind appears.
        if (static_cast<int>(result.conflicts.size()) >= maximum) break;
        if (auto conflict = f.build()) result.conflicts.push_back(std::move(*conflict));
    }
    const auto companies = static_cast<int>(offices.companies.size());
    result.weighing = weighed > 0 ? Weighing::stated(weighed, companies) : Weighing::nothingStated(companies);
    result.commitmentsChecked = static_cast<int>(timed.size());
    result.deadlinesChecked = static_cast<int>(dated.size());
    result.health = std::move(health);
    result.horizonDays = days;
    return result;
}

}  // namespace orvel::ConflictDetector
