#include "OrvelCore/People/PersonStanding.h"

#include <algorithm>

#include "OrvelCore/Records/PersonName.h"

namespace orvel {

namespace {

std::vector<std::string> namesOf(const PersonDirectory::Entry& entry) {
    std::vector<std::string> names;
    auto add = [&](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    add(entry.head.name);
    for (const auto& m : entry.merged) add(m.name);
    add(entry.displayName());
    return names;
}

bool mentionsAny(const std::string& text, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return PersonName::mentions(text, n); });
}

std::string actionText(const NextAction& a) {
    std::string out = a.title;
    for (const auto* part : {a.notes ? &*a.notes : nullptr, a.blockedBy ? &*a.blockedBy : nullptr}) {
        if (!part) continue;
        out += " ";
        out += *part;
    }
    return out;
}

void sortByDue(std::vector<NextAction>& actions) {
    std::stable_sort(actions.begin(), actions.end(), [](const NextAction& a, const NextAction& b) {
        return a.dueBy.value_or(Instant::distantFuture()) < b.dueBy.value_or(Instant::distantFuture());
    });
}

}  // namespace

std::vector<PersonStanding> PersonStanding::assemble(const std::vector<PersonDirectory::Entry>& entries,
                                                     const std::vector<NextAction>& actions,
                                                     const std::vector<WaitingPair>& waiting) {
    std::vector<const NextAction*> open;
    for (const auto& a : actions)
        if (!a.isComplete()) open.push_back(&a);

    std::vector<PersonStanding> out;
    out.reserve(entries.size());
    for (const auto& entry : entries) {
        PersonStanding standing{entry, {}, {}, {}};
        const auto names = namesOf(entry);

        for (const auto& pair : waiting) {
            bool belongs = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return PersonName::match(n, pair.author).has_value();
            });
            if (belongs) standing.waitingOnYou.push_back(pair.message);
        }
        std::stable_sort(standing.waitingOnYou.begin(), standing.waitingOnYou.end(),
                         [](const WaitingMessage& a, const WaitingMessage& b) {
                             return a.sentAt.value_or(Instant::distantPast()) < b.sentAt.value_or(Instant::distantPast());
                         });

        for (const auto* action : open) {
            if (!mentionsAny(actionText(*action), names)) continue;
            if (action->blockedBy && mentionsAny(*action->blockedBy, names))
                standing.youAreWaitingOn.push_back(*action);
            else
                standing.openWithThem.push_back(*action);
        }
        sortByDue(standing.youAreWaitingOn);
        sortByDue(standing.openWithThem);
        out.push_back(std::move(standing));
    }
    return out;
}

std::optional<Instant> PersonStanding::longestWait() const {
    std::optional<Instant> earliest;
    for (const auto& m : waitingOnYou)
        if (m.sentAt && (!earliest || *m.sentAt < *earliest)) earliest = m.sentAt;
    return earliest;
}

std::optional<int> PersonStanding::daysWaiting(Instant at, const Calendar& calendar) const {
    auto since = longestWait();
    if (!since) return std::nullopt;
    return calendar.difference(CalendarUnit::day, calendar.startOfDay(*since), calendar.startOfDay(at));
}

Sensitivity PersonStanding::sensitivity() const {
    Sensitivity highest = person.sensitivity();
    for (const auto& m : waitingOnYou) highest = std::max(highest, m.sensitivity);
    for (const auto& a : youAreWaitingOn) highest = std::max(highest, a.sensitivity);
    for (const auto& a : openWithThem) highest = std::max(highest, a.sensitivity);
    return highest;
}

std::string PersonStanding::headline() const {
    if (waitingOnYou.size() == 1) return "Waiting on a reply from you.";
    if (waitingOnYou.size() > 1) return std::to_string(waitingOnYou.size()) + " messages waiting on a reply from you.";
    if (youAreWaitingOn.size() == 1) return "You are waiting on them for one thing.";
    if (youAreWaitingOn.size() > 1)
        return "You are waiting on them for " + std::to_string(youAreWaitingOn.size()) + " things.";
    if (openWithThem.empty()) return "Nothing open.";
    if (openWithThem.size() == 1) return "One thing open with them.";
    return std::to_string(openWithThem.size()) + " things open with them.";
}

std::vector<StandingBand> StandingBand::bands(const std::vector<PersonStanding>& standings) {
    std::vector<std::optional<Significance>> weights;
    weights.reserve(standings.size());
    for (const auto& s : standings) {
        auto stated = s.stated();
        weights.push_back(stated ? stated->significance : std::nullopt);
    }
    std::vector<StandingBand> out;
    auto collect = [&](std::optional<Significance> weight) {
        StandingBand band{weight, {}};
        for (std::size_t i = 0; i < standings.size(); ++i)
            if (weights[i] == weight) band.people.push_back(standings[i]);
        if (!band.people.empty()) out.push_back(std::move(band));
    };
    for (auto weight : heaviestFirst()) collect(weight);
    collect(std::nullopt);
    return out;
}

std::string StandingBand::id() const {
    return significance ? std::string(rawValue(*significance)) : std::string("notSaid");
}

std::string StandingBand::title() const { return significance ? displayName(*significance) : "Not said"; }

std::string StandingBand::note() const {
    return significance ? explanation(*significance)
                        : "You have not said how much these people matter. Orvel will not work it out.";
}

}  // namespace orvel
