/*
 * Turns a review into the sentences, figures and rows that the screen draws. The review's own
 * content is worked out once, and the state's flags are laid over it afterwards, so a change of a
 * flag does not need the review read again. For a page, the two long lists are moved out of the
 * screen part and compared with those of an earlier page. A renaming copies such a page and
 * rewrites the parts that name offices, using the offices and attention kept beside it.
 */
#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"

#include <algorithm>

#include "OrvelUI/Reviews/ReviewText.h"
#include "OrvelUI/Support/SourceLine.h"

namespace orvel {

namespace {

// The first entry with this name decides. A source with no entry counts as unreadable, so its
// figures become dashes instead of zeros.
bool weeklyReadable(const WeeklyReview& r, const char* name) {
    for (const auto& h : r.sourceHealth)
        if (h.sourceName == name) return h.isHealthy();
    return false;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<std::pair<std::string, std::string>>& weeklySections() {
    static const std::vector<std::pair<std::string, std::string>> sections{
        {"Stopped moving", "Derived from your own task list in the Vault, which is complete for the week whether or "
                           "not Orvel was running."},
        {"Came due, and did not happen", "Derived from your own task list in the Vault, which is complete for the "
                                         "week whether or not Orvel was running."},
        {"Still waiting on you",
         "From Slack and mail as they stand right now. Orvel cannot see a reply you sent somewhere it does not read."},
        {"Where the week went",
         "Read back from the calendar. Work that leaves no calendar entry leaves no trace here either."},
        {"What Orvel cost", "From the journal, so it covers only the days Orvel was running."},
        {"Next week", "A proposal. Approving it in Inbox & approvals is what creates the task."},
    };
    return sections;
}

namespace {

// The parts that name offices, other than the stalled rows.
void nameOffices(WeeklyScreenState& out, const WeeklyReview::Attention& attention, Instant generatedAt,
                 const OfficeDirectory& offices) {
    out.went = attention.wentSentence(offices);
    // Cleared first because a renaming runs this over a copy that already has its rows; they would
    // otherwise be listed twice.
    out.offices.clear();
    for (const auto& o : attention.byOffice)
        out.offices.push_back({offices.name(o.office), std::to_string(o.meetings) + " · " + durationText(o.minutes)});
    out.stated = attention.statedSentence(generatedAt, offices);
}

// Everything the review alone says; the state's own parts are laid over it.
WeeklyScreenState presentReview(const WeeklyReview& r, const OfficeDirectory& offices, const Calendar& calendar,
                                const Clock& clock) {
    // Measures times from `generatedAt` rather than the clock's present, so the same review gives
    // the same waiting days whenever it is presented.
    WeeklyScreenState out;
    out.range = formatSkeleton(r.week.start, "MMMd", calendar) + " – " + formatSkeleton(r.week.end(), "MMMd", calendar);
    out.headline = r.headline();

    out.coverageThin = r.coverage.isThin();
    out.coverageSymbol = out.coverageThin ? "clock.badge.exclamationmark" : "clock";
    out.coverageSentence = r.coverage.sentence();
    out.noTrend = WeeklyReview::Coverage::noTrend();
    for (const auto& h : r.unhealthySources()) out.incomplete.push_back(sourceLine(h));

    // Two sources decide how an absence is worded: tasks for what stalled, what was missed and
    // what was finished, people for who is waiting. An empty list from an unreadable source must
    // not pass for good news.
    const bool tasks = weeklyReadable(r, "Tasks");
    const bool people = weeklyReadable(r, "People");
    auto count = [](std::size_t n, bool readable) { return readable ? std::to_string(n) : std::string("—"); };
    // The last value mutes the figure and looks at the count alone, so an unreadable source with
    // an empty list gives a muted dash. `kept` is held at 0 or above before the cast, since -1
    // would turn into a huge unsigned number.
    out.stats = {
        {count(r.stalled.size(), tasks), "Stalled", PaletteToken::caution, r.stalled.empty()},
        {count(r.unkept.size(), tasks), "Unkept", PaletteToken::alarm, r.unkept.empty()},
        {count(static_cast<std::size_t>(std::max(r.kept, 0)), tasks), "Finished", PaletteToken::vital, r.kept == 0},
        {count(r.unanswered.size(), people), "Waiting on you", PaletteToken::caution, r.unanswered.empty()},
    };

    if (r.stalled.empty())
        out.stalledEmpty = tasks ? "Nothing is stalled. Every project has work available or somebody named to wait for."
                                 : "Orvel could not read your task list, so it cannot say what stalled.";
    // One row for each stalled project, in the review's order; `presentWeeklyPage` relies on that
    // to pair rows with offices by index.
    for (const auto& p : r.stalled)
        out.stalled.push_back({p.id().rawValue, p.project.name, offices.name(p.project.office), p.sentence(r.generatedAt)});

    out.unkeptTinted = !r.unkept.empty();
    if (r.unkept.empty())
        out.unkeptEmpty = tasks ? "No deadline passed unkept this week."
                                : "Orvel could not read your task list, so it cannot say what was missed.";
    for (const auto& a : r.unkept)
        out.unkept.push_back(
            {a.title, a.dueBy ? std::optional(formatPattern(*a.dueBy, "EEE", calendar)) : std::nullopt});
    // Gives "1 older item is also still overdue" for 1 and "3 older items are also still overdue"
    // for 3; at 0 the line stays unset.
    if (r.olderOverdue >= 1)
        out.olderOverdue = std::to_string(r.olderOverdue) + " older " + (r.olderOverdue == 1 ? "item is" : "items are") +
                           " also still overdue, from before this week.";

    if (r.unanswered.empty())
        out.waitingEmpty = people ? "Nobody Orvel can see is waiting on a reply."
                                  : "Orvel could not read your people, so it cannot say who is waiting.";
    // Shows at most six people. With 6 waiting there is no further line, with 7 it says "1 more",
    // and with 9 "3 more".
    for (std::size_t i = 0; i < r.unanswered.size() && i < 6; ++i) {
        const auto& p = r.unanswered[i];
        WeeklyScreenState::Waiting row{p.name(), std::nullopt, PaletteToken::textTertiary};
        // Without a number of days the row has a name alone. A wait of 2 gives "2d" in the quiet
        // tone, and 3 gives "3d" in the caution tone.
        if (const auto days = p.daysWaiting(r.generatedAt, calendar)) {
            row.days = std::to_string(*days) + "d";
            row.daysTone = *days >= 3 ? PaletteToken::caution : PaletteToken::textTertiary;
        }
        out.waiting.push_back(std::move(row));
    }
    if (r.unanswered.size() >= 7)
        out.waitingMore = std::to_string(r.unanswered.size() - 6) + " more on the People screen.";

    nameOffices(out, r.attention, r.generatedAt, offices);
    out.cost = r.spend.sentence();

    // Sets either the proposal or the refusal, never both. The button starts disabled because the
    // review cannot know whether a proposal store is attached; the state's overlay decides that.
    if (const auto p = r.focusProposal(r.generatedAt, calendar, clock)) {
        out.proposal =
            WeeklyScreenState::Proposal{p->summary, p->rationale.summary, p->rationale.openQuestions, false};
    } else {
        out.refusal = WeeklyReview::focusRefusal();
    }
    return out;
}

// The review held before the first build has read nothing: it would say
// every source failed.
bool stillReading(const WeeklyReviewState& s) { return s.isLoading && s.review.sourceHealth.empty(); }

}  // namespace

WeeklyScreenState presentWeeklyReview(const WeeklyReviewState& s, const WeeklyScreenState& page) {
    // Keeps the range and drops the rest of the page, including any sentence about unread sources.
    if (stillReading(s)) {
        WeeklyScreenState out;
        out.range = page.range;
        out.reading = "Reading\u2026";
        return out;
    }
    WeeklyScreenState out = page;
    if (out.proposal) out.proposal->buttonEnabled = s.canWriteFocusBlock;
    out.lastWrite = s.lastWrite;
    if (!s.canWriteFocusBlock) out.vaultClosed = "Orvel cannot propose anything until the Vault is open.";
    return out;
}

WeeklyScreenState presentWeeklyReview(const WeeklyReviewState& s, const OfficeDirectory& offices,
                                      const Calendar& calendar, const Clock& clock) {
    if (stillReading(s)) {
        WeeklyScreenState out;
        out.range = formatSkeleton(s.review.week.start, "MMMd", calendar) + " – " +
                    formatSkeleton(s.review.week.end(), "MMMd", calendar);
        out.reading = "Reading\u2026";
        return out;
    }
    // The reading case has been dealt with above, so the other overload goes on to lay the flags
    // over the fresh presentation, which still has its lists.
    return presentWeeklyReview(s, presentReview(s.review, offices, calendar, clock));
}

WeeklyReviewPage presentWeeklyPage(const WeeklyReview& review, const OfficeDirectory& offices,
                                   const Calendar& calendar, const Clock& clock,
                                   const std::shared_ptr<const WeeklyReviewPage>& since) {
    WeeklyReviewPage page;
    page.screen = presentReview(review, offices, calendar, clock);
    page.stalled = std::move(page.screen.stalled);
    page.unkept = std::move(page.screen.unkept);
    // A vector that has been moved from may hold anything valid, so both are cleared to make sure
    // the screen part carries no rows.
    page.screen.stalled.clear();
    page.screen.unkept.clear();
    page.offices = offices;
    page.stalledOffices.reserve(review.stalled.size());
    // Runs parallel to `page.stalled`: entry i is the office of row i, which is what a later
    // renaming looks up.
    for (const auto& p : review.stalled) page.stalledOffices.push_back(p.project.office);
    page.attention = review.attention;
    page.generatedAt = review.generatedAt;
    // Without an earlier page both flags stay false, so the lists count as changed. The link is
    // weak in the page, so a chain of pages does not keep the old ones in memory.
    if (since) {
        page.since = since;
        page.stalledAsSince = page.stalled == since->stalled;
        page.unkeptAsSince = page.unkept == since->unkept;
    }
    return page;
}

WeeklyReviewPage renamedWeeklyPage(const std::shared_ptr<const WeeklyReviewPage>& page,
                                   const OfficeDirectory& offices) {
    // The copy brings along the earlier page's `since` and flags, which speak of a different
    // comparison; each is set again below against `page`.
    WeeklyReviewPage out = *page;
    out.offices = offices;
    out.since = page;
    nameOffices(out.screen, out.attention, out.generatedAt, offices);
    out.stalledAsSince = true;
    // Starts from unchanged and turns false at the first row whose name differs. If one office of
    // three is renamed, its rows are rewritten, the others are left alone, and the whole list
    // counts as changed.
    for (std::size_t i = 0; i < out.stalled.size() && i < out.stalledOffices.size(); ++i) {
        auto name = offices.name(out.stalledOffices[i]);
        if (name == out.stalled[i].officeName) continue;
        out.stalled[i].officeName = std::move(name);
        out.stalledAsSince = false;
    }
    // These rows hold a title and a weekday but no office name, so a renaming cannot alter them.
    out.unkeptAsSince = true;
    return out;
}

}  // namespace orvel
