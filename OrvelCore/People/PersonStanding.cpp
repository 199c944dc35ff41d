/*
 * Works out, for each person of the directory, which messages wait on the owner and which open
 * actions involve that person, then groups the results by stated weight. `assemble` files the
 * names of all entries in a token index, looks up each message's author and each action's text
 * there, and collects the hits as pairs of numbers. `ByEntry` regroups those pairs by person, and
 * the last loop sorts them and turns them into shared pointers. The remaining methods read a
 * finished standing and rely on the lists `assemble` filled.
 */
#include "OrvelCore/People/PersonStanding.h"

#include <algorithm>
#include <span>
#include <unordered_set>
#include <unordered_map>

#include "OrvelCore/Records/NameTokenIndex.h"
#include "OrvelCore/Records/PersonName.h"

namespace orvel {

namespace {

// The names an entry can be found by: the head's, each merged record's and the display name. Exact
// repeats are dropped so that the same name is not filed twice.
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

// Joins the title, the notes and the blocker with spaces, so that the last word of one part does
// not run into the first word of the next.
std::string actionText(const NextAction& a) {
    std::string out = a.title;
    for (const auto* part : {a.notes ? &*a.notes : nullptr, a.blockedBy ? &*a.blockedBy : nullptr}) {
        if (!part) continue;
        out += " ";
        out += *part;
    }
    return out;
}

// True for an empty `wanted`, so a caller must rule out names without tokens itself.
bool holdsAll(const std::unordered_set<std::string>& present, const std::vector<std::string>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& t) { return present.contains(t); });
}

// Numbers filed by entry: one block, each entry's in the order filed, so
// that filing them writes one list in order rather than a list per entry
// scattered over memory.
class ByEntry {
public:
    // A counting sort in linear time. With 3 entries and the pairs (2,7), (0,4), (2,1), the counts
    // give `start_` = 0,1,0,2, the running sums make it 0,1,1,3, and `items_` becomes 4,7,1. Entry
    // 2 then owns places 1 and 2, holding 7 and 1 in the order filed. Each entry number must be
    // below `entries`.
    ByEntry(std::size_t entries, const std::vector<std::pair<std::size_t, std::size_t>>& filed)
        : start_(entries + 1, 0), items_(filed.size()) {
        for (const auto& [entry, item] : filed) ++start_[entry + 1];
        for (std::size_t e = 1; e < start_.size(); ++e) start_[e] += start_[e - 1];
        // A copy serves as the write positions, because `start_` must keep the boundaries that
        // `of` reads.
        auto next = start_;
        for (const auto& [entry, item] : filed) items_[next[entry]++] = item;
    }

    // The span is writable, which lets `assemble` sort an entry's items in place. It is empty for
    // an entry with nothing filed.
    std::span<std::size_t> of(std::size_t entry) {
        return {items_.data() + start_[entry], start_[entry + 1] - start_[entry]};
    }

private:
    std::vector<std::size_t> start_;
    std::vector<std::size_t> items_;
};

}  // namespace

std::vector<PersonStanding> PersonStanding::assemble(std::vector<PersonDirectory::Entry> entries,
                                                     const std::vector<NextAction>& actions,
                                                     const std::vector<WaitingPair>& waiting) {
    // Points into the caller's list. The numbers used for actions from here on are places in
    // `open`, not in `actions`.
    std::vector<const NextAction*> open;
    for (const auto& a : actions)
        if (!a.isComplete()) open.push_back(&a);

    // Each entry's names are folded once and filed by their tokens; each
    // message's author and each action's text are folded once and looked up
    // there, so that no person is compared with every message and action.
    std::vector<std::vector<std::vector<std::string>>> nameTokens(entries.size());
    NameTokenIndex names;
    for (std::size_t e = 0; e < entries.size(); ++e)
        for (const auto& n : namesOf(entries[e])) {
            nameTokens[e].push_back(PersonName::tokens(n));
            names.add(e, nameTokens[e].back());
        }

    // A message belongs to an entry when one of its names and the author's
    // match as PersonName::match reads them: either's tokens all in the other's.
    std::vector<std::pair<std::size_t, std::size_t>> waitingPairs;  // entry, message
    for (std::size_t w = 0; w < waiting.size(); ++w) {
        const auto author = PersonName::tokens(waiting[w].author);
        if (author.empty()) continue;
        // Looks both ways: the author "Ann Lee" finds an entry named "Ann" here and one named "Ann
        // Mary Lee" through `holding`.
        auto found = names.within(author, 1);
        const auto wider = names.holding(author);
        found.insert(found.end(), wider.begin(), wider.end());
        // An entry can be found both ways, as when the names are equal; without removing repeats
        // its message would be listed and counted twice.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (auto e : found) waitingPairs.emplace_back(e, w);
    }
    ByEntry waitingOf(entries.size(), waitingPairs);

    // An action mentions an entry when every token of one of its names is in
    // the action's text (PersonName::mentions).
    std::vector<std::pair<std::size_t, std::size_t>> mentionPairs;  // entry, action
    // Stays empty for an action without a blocker. The tokens are kept as a set because they are
    // checked again for every entry the action mentions.
    std::vector<std::optional<std::unordered_set<std::string>>> blockedBy(open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
        for (auto e : names.within(PersonName::tokens(actionText(*open[i])), 1)) mentionPairs.emplace_back(e, i);
        if (open[i]->blockedBy) {
            const auto tokens = PersonName::tokens(*open[i]->blockedBy);
            blockedBy[i].emplace(tokens.begin(), tokens.end());
        }
    }
    ByEntry mentionsOf(entries.size(), mentionPairs);

    // Each open action and each waiting message is copied once, and every
    // standing naming it shares that copy.
    const auto sharedActions = std::make_shared<const std::vector<NextAction>>([&] {
        std::vector<NextAction> copies;
        copies.reserve(open.size());
        for (const auto* a : open) copies.push_back(*a);
        return copies;
    }());
    const auto sharedMessages = std::make_shared<const std::vector<WaitingMessage>>([&] {
        std::vector<WaitingMessage> copies;
        copies.reserve(waiting.size());
        for (const auto& w : waiting) copies.push_back(w.message);
        return copies;
    }());
    // The pointer leads to one element but shares ownership of the whole list, so a single
    // remaining standing keeps all the copies alive. The lists are const, since growing one would
    // move its elements and leave these pointers dangling.
    auto actionAt = [&](std::size_t i) {
        return SharedItems<NextAction>::Pointer(sharedActions, &(*sharedActions)[i]);
    };
    auto messageAt = [&](std::size_t w) {
        return SharedItems<WaitingMessage>::Pointer(sharedMessages, &(*sharedMessages)[w]);
    };
    // The times the lists are put in order by, in lists of their own: the
    // sorts then read a small list rather than going to each action and
    // message wherever it lies.
    std::vector<Instant> sentTimes, dueTimes;
    sentTimes.reserve(sharedMessages->size());
    // A message without a send time sorts as the oldest, while below an action without a due date
    // sorts as the last.
    for (const auto& m : *sharedMessages) sentTimes.push_back(m.sentAt.value_or(Instant::distantPast()));
    dueTimes.reserve(sharedActions->size());
    for (const auto& a : *sharedActions) dueTimes.push_back(a.dueBy.value_or(Instant::distantFuture()));
    auto sentAt = [&](std::size_t w) { return sentTimes[w]; };
    auto dueAt = [&](std::size_t i) { return dueTimes[i]; };

    std::vector<PersonStanding> out;
    out.reserve(entries.size());
    std::vector<std::size_t> blocking, other;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // The entry is moved out here, so nothing after this may read `entries[e]`; its name
        // tokens were taken beforehand.
        PersonStanding standing{std::move(entries[e]), {}, {}, {}};
        auto messages = waitingOf.of(e);
        // Stable, so messages sent at the same time keep the order they came in.
        std::stable_sort(messages.begin(), messages.end(),
                         [&](std::size_t a, std::size_t b) { return sentAt(a) < sentAt(b); });
        standing.waitingOnYou.reserve(messages.size());
        for (auto w : messages) standing.waitingOnYou.push_back(messageAt(w));

        blocking.clear();
        other.clear();
        // Each mentioned action goes into exactly one list. For a person named "Ann", an action
        // blocked by "Ann Lee" is one the owner waits on, while one merely titled "Call Ann" is
        // open with them. Someone named just in the blocker still gets this far because
        // `actionText` includes it.
        for (auto i : mentionsOf.of(e)) {
            const bool blocked = blockedBy[i] && std::any_of(nameTokens[e].begin(), nameTokens[e].end(),
                                                             [&](const std::vector<std::string>& wanted) {
                                                                 return !wanted.empty() && holdsAll(*blockedBy[i], wanted);
                                                             });
            (blocked ? blocking : other).push_back(i);
        }
        for (auto* found : {&blocking, &other})
            std::stable_sort(found->begin(), found->end(),
                             [&](std::size_t a, std::size_t b) { return dueAt(a) < dueAt(b); });
        standing.youAreWaitingOn.reserve(blocking.size());
        for (auto i : blocking) standing.youAreWaitingOn.push_back(actionAt(i));
        standing.openWithThem.reserve(other.size());
        for (auto i : other) standing.openWithThem.push_back(actionAt(i));
        out.push_back(std::move(standing));
    }
    return out;
}

// Scans the whole list instead of taking the front, because messages without a send time are
// sorted first. None when no message has a time.
std::optional<Instant> PersonStanding::longestWait() const {
    std::optional<Instant> earliest;
    for (const auto& m : waitingOnYou)
        if (m.sentAt && (!earliest || *m.sentAt < *earliest)) earliest = m.sentAt;
    return earliest;
}

std::optional<int> PersonStanding::daysWaiting(Instant at, const Calendar& calendar) const {
    auto since = longestWait();
    if (!since) return std::nullopt;
    // Both times are taken back to the start of their day, so a message from 23:00 yesterday has
    // waited one day at 01:00 today, not zero.
    return calendar.difference(CalendarUnit::day, calendar.startOfDay(*since), calendar.startOfDay(at));
}

Sensitivity PersonStanding::sensitivity() const {
    // The highest level among the person, the messages and the actions wins, so showing the
    // standing under this level covers each item in it.
    Sensitivity highest = person.sensitivity();
    for (const auto& m : waitingOnYou) highest = std::max(highest, m.sensitivity);
    for (const auto& a : youAreWaitingOn) highest = std::max(highest, a.sensitivity);
    for (const auto& a : openWithThem) highest = std::max(highest, a.sensitivity);
    return highest;
}

// Reports just the first group that has something, in order of urgency: two waiting messages and
// three blocked actions give "2 messages waiting on a reply from you."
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
    // Worked out once per standing, as `collect` goes through the whole list for each weight. A
    // person with no stated standing and one whose standing gives no significance both end up
    // without a weight.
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
    // A standing is placed by equality with one of these weights, so a weight absent from
    // `heaviestFirst` would drop its people from the result.
    for (auto weight : heaviestFirst()) collect(weight);
    collect(std::nullopt);
    return out;
}

// Uses the raw value rather than the title, so the id does not depend on the wording shown.
std::string StandingBand::id() const {
    return significance ? std::string(rawValue(*significance)) : std::string("notSaid");
}

std::string StandingBand::title() const { return significance ? displayName(*significance) : "Not said"; }

std::string StandingBand::note() const {
    return significance ? explanation(*significance)
                        : "You have not said how much these people matter. Orvel will not work it out.";
}

}  // namespace orvel
