#include "OrvelCore/People/PersonStanding.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <unordered_map>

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

std::string actionText(const NextAction& a) {
    std::string out = a.title;
    for (const auto* part : {a.notes ? &*a.notes : nullptr, a.blockedBy ? &*a.blockedBy : nullptr}) {
        if (!part) continue;
        out += " ";
        out += *part;
    }
    return out;
}

// The folded tokens of each open action's text (and of its `blockedBy`),
// read once, with an index from token to the actions holding it, so that
// finding the actions that mention a person does not fold every action's
// text again for every person.
struct MentionIndex {
    std::vector<std::unordered_set<std::string>> text;
    std::vector<std::optional<std::unordered_set<std::string>>> blockedBy;
    std::unordered_map<std::string, std::vector<std::size_t>> holding;

    explicit MentionIndex(const std::vector<const NextAction*>& open) {
        auto setOf = [](std::string_view t) {
            auto list = PersonName::tokens(t);
            return std::unordered_set<std::string>(list.begin(), list.end());
        };
        for (std::size_t i = 0; i < open.size(); ++i) {
            text.push_back(setOf(actionText(*open[i])));
            blockedBy.push_back(open[i]->blockedBy ? std::optional(setOf(*open[i]->blockedBy)) : std::nullopt);
            for (const auto& token : text.back()) holding[token].push_back(i);
        }
    }

    static bool holdsAll(const std::unordered_set<std::string>& present, const std::vector<std::string>& wanted) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& t) { return present.contains(t); });
    }

    // The open actions whose text mentions one of the names (each name's
    // tokens all present, as PersonName::mentions reads it), in order.
    std::vector<std::size_t> mentioning(const std::vector<std::vector<std::string>>& names) const {
        std::vector<std::size_t> found;
        for (const auto& wanted : names) {
            if (wanted.empty()) continue;
            // The actions holding every token: the intersection of the
            // tokens' lists (each ascending), the shortest first.
            std::vector<const std::vector<std::size_t>*> lists;
            for (const auto& token : wanted) {
                auto it = holding.find(token);
                if (it == holding.end()) {
                    lists.clear();
                    break;
                }
                lists.push_back(&it->second);
            }
            if (lists.empty()) continue;
            std::sort(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
            std::vector<std::size_t> common = *lists.front();
            for (std::size_t k = 1; k < lists.size() && !common.empty(); ++k) {
                std::vector<std::size_t> narrowed;
                std::set_intersection(common.begin(), common.end(), lists[k]->begin(), lists[k]->end(),
                                      std::back_inserter(narrowed));
                common = std::move(narrowed);
            }
            found.insert(found.end(), common.begin(), common.end());
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    bool blockedByOneOf(std::size_t i, const std::vector<std::vector<std::string>>& names) const {
        if (!blockedBy[i]) return false;
        return std::any_of(names.begin(), names.end(), [&](const std::vector<std::string>& wanted) {
            return !wanted.empty() && holdsAll(*blockedBy[i], wanted);
        });
    }
};

// The actions at `picked`, earliest due first (undated last), ties in the
// order given; sorted as indexes, so each action is copied once.
std::vector<NextAction> byDue(std::vector<std::size_t> picked, const std::vector<const NextAction*>& open) {
    std::stable_sort(picked.begin(), picked.end(), [&](std::size_t a, std::size_t b) {
        return open[a]->dueBy.value_or(Instant::distantFuture()) < open[b]->dueBy.value_or(Instant::distantFuture());
    });
    std::vector<NextAction> out;
    out.reserve(picked.size());
    for (auto i : picked) out.push_back(*open[i]);
    return out;
}

}  // namespace

std::vector<PersonStanding> PersonStanding::assemble(const std::vector<PersonDirectory::Entry>& entries,
                                                     const std::vector<NextAction>& actions,
                                                     const std::vector<WaitingPair>& waiting) {
    std::vector<const NextAction*> open;
    for (const auto& a : actions)
        if (!a.isComplete()) open.push_back(&a);

    const MentionIndex index(open);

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

        std::vector<std::vector<std::string>> nameTokens;
        for (const auto& n : names) nameTokens.push_back(PersonName::tokens(n));
        std::vector<std::size_t> waitingOn, openWith;
        for (const auto i : index.mentioning(nameTokens))
            (index.blockedByOneOf(i, nameTokens) ? waitingOn : openWith).push_back(i);
        standing.youAreWaitingOn = byDue(std::move(waitingOn), open);
        standing.openWithThem = byDue(std::move(openWith), open);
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
