/*
 * Puts the week's figures into the sentences the owner reads. The methods only read fields that
 * are already filled in, and share small helpers for numbers and plurals. Where a sentence rests
 * on the journal or the calendar, it checks whether that source was readable before using its
 * figures, so an unread source is not reported as a zero. The headline does the same with source
 * health, giving nothing when no source is healthy.
 */
#include "OrvelCore/Proposals/WeeklyReview.h"

#include <algorithm>

#include "OrvelCore/Support/Money.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::string str(std::int64_t n) { return std::to_string(n); }

// Returns the word alone, and the caller puts the number before it. Zero takes the plural.
std::string plural(std::int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Works on whole graphemes, so a first letter made of several bytes or code points is not cut
// apart. An empty string comes back unchanged, as it has no front to read.
std::string upperFirst(const std::string& s) {
    auto chars = text::graphemes(s);
    if (chars.empty()) return s;
    std::string out = text::uppercased(chars.front());
    for (std::size_t i = 1; i < chars.size(); ++i) out += chars[i];
    return out;
}

}  // namespace

const std::string& WeeklyReview::focusRefusal() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const std::string text =
        "Orvel has nothing to name for next week: nothing is stalled and no deadline passed unkept. It will not "
        "invent a focus block to have something to write.";
    return text;
}

std::vector<SourceHealth> WeeklyReview::unhealthySources() const {
    std::vector<SourceHealth> out;
    std::copy_if(sourceHealth.begin(), sourceHealth.end(), std::back_inserter(out),
                 [](const SourceHealth& h) { return !h.isHealthy(); });
    return out;
}

std::optional<std::string> WeeklyReview::headline() const {
    // none_of is true for an empty list, so a review with no sources has no headline either.
    if (std::none_of(sourceHealth.begin(), sourceHealth.end(), [](const SourceHealth& h) { return h.isHealthy(); }))
        return std::nullopt;
    // The parts keep a fixed order, and a zero count adds none. With 2 stalled, 0 unkept and 1
    // waiting, the result is "2 projects have stopped moving, 1 person is still waiting on you."
    std::vector<std::string> parts;
    const auto nStalled = static_cast<std::int64_t>(stalled.size());
    const auto nUnkept = static_cast<std::int64_t>(unkept.size());
    const auto nWaiting = static_cast<std::int64_t>(unanswered.size());
    if (nStalled > 0)
        parts.push_back(str(nStalled) + " " + plural(nStalled, "project has", "projects have") + " stopped moving");
    if (nUnkept > 0) parts.push_back(str(nUnkept) + " " + plural(nUnkept, "deadline", "deadlines") + " passed unkept");
    if (nWaiting > 0)
        parts.push_back(str(nWaiting) + " " + plural(nWaiting, "person is", "people are") + " still waiting on you");
    // All three counts are zero here, so only the number of finished things decides the wording.
    if (parts.empty()) {
        if (kept < 1) return "Nothing stalled and nobody left waiting \u2014 and nothing finished either.";
        return str(kept) + " " + plural(kept, "thing", "things") + " finished, nothing stalled, nobody left waiting.";
    }
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i > 0 ? ", " : "") + parts[i];
    return upperFirst(joined) + ".";
}

std::string WeeklyReview::Coverage::sentence() const {
    // Must come first: daysWatched is 0 by default, and an unreadable journal would otherwise be
    // told as a week in which Orvel never ran.
    if (!journalWasReadable)
        return "Orvel could not read its own journal, so it cannot say how much of the week it actually saw. Treat "
               "everything below as the part it could read back.";
    if (daysWatched == 0)
        return "Orvel has no record of running at any point in these " + str(days) +
               " days. What follows is read back out of your calendar and your task list, which are complete either "
               "way; anything that had to be watched as it happened was not.";
    if (daysWatched == days) return "Orvel was running on all " + str(daysWatched) + " days of this week.";
    // What remains is a partly watched week, such as 3 of 7 days. The sentence separates what can
    // be read back later from what had to be seen as it happened.
    return "Orvel was running on " + str(daysWatched) + " of these " + str(days) +
           " days. Your calendar and your task list are read back in full regardless. Anything Orvel had to see as "
           "it happened \u2014 what it cost, who was waiting \u2014 covers only those " +
           str(daysWatched) + ".";
}

const std::string& WeeklyReview::Coverage::noTrend() {
    static const std::string text =
        "No week here is compared with another. Orvel has not been watching long enough for the difference between "
        "two weeks to mean anything, and a line through two points would be the most confident thing on this page.";
    return text;
}

std::string WeeklyReview::StalledProject::sentence(Instant at) const {
    // With no open actions there is nothing to call unavailable, so that case has its own wording.
    std::string first = openActions == 0
                            ? "No actions at all. "
                            : str(openActions) + " open " + plural(openActions, "action", "actions") +
                                  ", none of them available and none of them waiting on a person. ";
    const auto days = project.daysSinceActivity(at);
    // An absent value means no activity was ever recorded, which is kept apart from 0 days.
    if (!days) return first + "Orvel has no record of it ever moving.";
    return first + "Nothing has moved on it for " + str(*days) + " days.";
}

std::string WeeklyReview::Attention::wentSentence(const OfficeDirectory& naming) const {
    // Tested before the meeting count, since an unread calendar may also show no meetings.
    if (!calendarWasReadable) return "Orvel could not read the calendar, so it cannot say where the week went.";
    if (meetings < 1)
        return "Nothing on the calendar this week. Where the time went is not recorded anywhere Orvel can read.";
    // Only full hours count: 59 minutes are "under an hour", 119 are "about an hour" and 120 are
    // "about 2 hours".
    const int hours = committedMinutes / 60;
    const std::string hoursPhrase = hours == 0   ? "under an hour"
                                    : hours == 1 ? "about an hour"
                                                 : "about " + str(hours) + " hours";
    // Takes the front entry as the largest, so byOffice must be sorted with the most minutes
    // first. The empty check guards front().
    const std::string officePart = byOffice.empty() ? "" : ", most of it " + naming.name(byOffice.front().office);
    return str(meetings) + " " + plural(meetings, "meeting", "meetings") + ", " + hoursPhrase + " of committed time" +
           officePart + ".";
}

std::string WeeklyReview::Attention::statedSentence(Instant, const OfficeDirectory& naming) const {
    if (!intent)
        return "Nothing on record says where this week's attention was supposed to go, so Orvel can only report "
               "where it went. The focus block at the end of this review is how that record starts.";
    const std::string verdict = intent->wasCompleted ? "You did it." : "It is still open.";
    const std::string officeName = naming.name(intent->office);
    const std::string opening = "You said this week began with " + intent->title + ". " + verdict;
    // The intent comes from the tasks, not the calendar, so the opening still holds when the
    // calendar could not be read. Only the time spent is left unsaid.
    if (!calendarWasReadable)
        return opening + " Orvel could not read the calendar, so it cannot say how much of the week actually went to " +
               officeName + ".";
    std::string calendarPart;
    // Zero is told apart from a short time: 0 minutes give "no time at all", 45 give "under an
    // hour" and 125 give "2 hours".
    if (intent->minutesInOffice == 0) {
        calendarPart = "The calendar shows no time at all in " + officeName + " this week.";
    } else {
        const int hours = intent->minutesInOffice / 60;
        const std::string amount = hours == 0 ? "under an hour" : str(hours) + " " + plural(hours, "hour", "hours");
        calendarPart = "The calendar shows " + amount + " in " + officeName + ".";
    }
    return opening + " " + calendarPart;
}

std::string WeeklyReview::Spend::money() const { return formatDollars(minorUnits); }

std::string WeeklyReview::Spend::sentence() const {
    if (!wasReadable) return "Orvel could not read the journal, so it cannot say what it cost.";
    // calls() leaves out the calls without accounting, so they are tested separately. A week
    // holding only those still gets the full account.
    if (calls() < 1 && callsWithoutAccounting < 1) return "No model calls this week.";
    // The priced part appears even at 0 calls, and the other two only when they have something to
    // add. With 12 priced calls, 1234 cents and 1 unpriced call, the text is "12 priced calls,
    // $12.34. Plus 1 call Orvel cannot price."
    std::string out = str(pricedCalls) + " priced " + plural(pricedCalls, "call", "calls") + ", " + money() + ".";
    if (unpricedCalls > 0)
        out += " Plus " + str(unpricedCalls) + " " + plural(unpricedCalls, "call", "calls") + " Orvel cannot price.";
    if (callsWithoutAccounting > 0)
        out += " " + str(callsWithoutAccounting) + " older " +
               plural(callsWithoutAccounting, "call was", "calls were") + " recorded before per-call costs were kept.";
    return out;
}

}  // namespace orvel
