/*
 * Pins down, word for word, the sentences a weekly review gives its reader: headline, coverage,
 * stalled projects, calendar time, stated intent and model spend. Small builders fill in just the
 * fields a sentence depends on, and tables of cases pair those figures with the exact text
 * expected, so a change of wording, plural or rounding fails here. One rule recurs throughout:
 * input that could not be read is reported as unreadable, not as a zero. The tests share no
 * mutable state and can run in any order. The last one checks a project's elapsed-day count
 * directly, without a sentence around it.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Proposals/WeeklyReview.h"
#include "Support/FixedClock.h"
#include "Support/PeopleFixtures.h"

namespace orvel::testing {
namespace {

using Review = WeeklyReview;

// Live and without an active failure; the headline test sets a failure on a copy to show that
// fresh data alone does not make a source healthy.
SourceHealth healthy() { return SourceHealth{"apple.calendar", Freshness::live(), std::nullopt, std::nullopt}; }
SourceHealth unwell(Freshness freshness) { return SourceHealth{"tasks", std::move(freshness), std::nullopt, std::nullopt}; }

// The message id and the person id are both derived from the name, so two standings built with the
// same name are equal in every field when sentAt matches.
PersonStanding waitingStanding(std::string name, std::optional<Instant> sentAt) {
    WaitingMessage message{"m-" + name, WaitingMessage::Medium::email, "Re: budget", std::nullopt, sentAt,
                           Sensitivity::general};
    return PersonStanding{PersonDirectory::Entry{fixturePerson("p-" + name, name), {}}, {message}, {}, {}};
}

// Builds a review from counts alone. The stalled and unkept entries are default-constructed and
// the waiting ones are identical copies of one person, which is enough because the headline counts
// entries and reads no details: three copies of "P" come out as "3 people".
Review review(int stalled, int unkept, int waiting, int kept, std::vector<SourceHealth> health = {healthy()}) {
    Review r;
    r.stalled.resize(static_cast<std::size_t>(stalled));
    r.unkept.resize(static_cast<std::size_t>(unkept));
    for (int i = 0; i < waiting; ++i) r.unanswered.push_back(waitingStanding("P", std::nullopt));
    r.kept = kept;
    r.sourceHealth = std::move(health);
    return r;
}

TEST(WeeklyReview, HeadlineNeedsOneHealthySource) {
    OrvelFailure failure;
    failure.id = FailureID("F");
    auto failing = healthy();
    failing.activeFailure = failure;
    // Two ways to have no healthy source: no sources at all, and four that each fail for a
    // different reason (an active failure, stale, unavailable, sample).
    for (const auto& health : std::vector<std::vector<SourceHealth>>{
             {},
             {failing, unwell(Freshness::stale(at("2026-12-01T00:00:00Z"))), unwell(Freshness::unavailable("off")),
              unwell(Freshness::sample())}}) {
        // Four stalled projects give the headline something to say, so its absence can come only
        // from the health list.
        auto r = review(4, 0, 0, 0, health);
        EXPECT_EQ(r.headline(), std::nullopt);
        // With nothing healthy in the list, the unhealthy sources are the whole list in its
        // original order, and an empty list gives an empty result.
        EXPECT_EQ(r.unhealthySources(), health);
    }
    // Data as of a known time still counts as healthy. That one source is enough to bring the
    // headline back, and only the failing one is listed as unhealthy.
    auto r = review(1, 0, 0, 0, {failing, unwell(Freshness::asOf(at("2026-12-01T00:00:00Z")))});
    EXPECT_EQ(r.headline(), "1 project has stopped moving.");
    EXPECT_EQ(r.unhealthySources(), std::vector<SourceHealth>{failing});
}

TEST(WeeklyReview, HeadlineCountsWhatNeedsTheOwner) {
    struct Case {
        int stalled, unkept, waiting, kept;
        const char* headline;
    };
    // A part with a zero count is left out, and the rest keep the order stalled, unkept, waiting.
    // Finished things are mentioned only when all three are zero, so the 9 in the first row and
    // the 5 in the third leave no trace in the text.
    for (auto c : std::vector<Case>{
             {2, 1, 3, 9, "2 projects have stopped moving, 1 deadline passed unkept, 3 people are still waiting on you."},
             {1, 2, 1, 0, "1 project has stopped moving, 2 deadlines passed unkept, 1 person is still waiting on you."},
             {0, 1, 0, 5, "1 deadline passed unkept."},
             {0, 0, 2, 0, "2 people are still waiting on you."},
             {0, 0, 0, 0, "Nothing stalled and nobody left waiting \u2014 and nothing finished either."},
             {0, 0, 0, 1, "1 thing finished, nothing stalled, nobody left waiting."},
             {0, 0, 0, 4, "4 things finished, nothing stalled, nobody left waiting."},
         })
        EXPECT_EQ(review(c.stalled, c.unkept, c.waiting, c.kept).headline(), c.headline);
}

TEST(WeeklyReview, CoverageSentences) {
    using C = Review::Coverage;
    // The first number is the days in the week and the second the days Orvel ran, so {7, 3} reads
    // "3 of these 7 days". Coverage is thin as soon as the two differ.
    EXPECT_EQ((C{7, 7, std::nullopt, true}).sentence(), "Orvel was running on all 7 days of this week.");
    EXPECT_FALSE((C{7, 7, std::nullopt, true}).isThin());
    EXPECT_EQ((C{7, 3, std::nullopt, true}).sentence(),
              "Orvel was running on 3 of these 7 days. Your calendar and your task list are read back in full "
              "regardless. Anything Orvel had to see as it happened \u2014 what it cost, who was waiting \u2014 covers "
              "only those 3.");
    EXPECT_TRUE((C{7, 3, std::nullopt, true}).isThin());
    EXPECT_EQ((C{7, 0, std::nullopt, true}).sentence(),
              "Orvel has no record of running at any point in these 7 days. What follows is read back out of your "
              "calendar and your task list, which are complete either way; anything that had to be watched as it "
              "happened was not.");
    // An unreadable journal outranks the counts: 7 of 7 days would otherwise be full coverage, yet
    // this value is thin and gets the journal sentence.
    const C unreadable{7, 7, std::nullopt, false};
    EXPECT_TRUE(unreadable.isThin());
    EXPECT_EQ(unreadable.sentence(),
              "Orvel could not read its own journal, so it cannot say how much of the week it actually saw. Treat "
              "everything below as the part it could read back.");
    // Compares only the first 42 characters, so the wording after "Orv" can change without failing
    // this test.
    EXPECT_EQ(C::noTrend().substr(0, 42), "No week here is compared with another. Orv");
}

TEST(WeeklyReview, StalledProjectSentence) {
    const auto asOf = at("2026-12-20T18:00:00Z");
    struct Case {
        int open;
        std::optional<Instant> activity;
        const char* sentence;
    };
    // Elapsed time is cut down to whole days: 30 hours give 1 and 23 hours give 0. A project with
    // no recorded activity gets a sentence of its own instead of a day count.
    for (const auto& c : std::vector<Case>{
             {0, std::nullopt, "No actions at all. Orvel has no record of it ever moving."},
             {1, asOf - 30 * 3600,
              "1 open action, none of them available and none of them waiting on a person. Nothing has moved on it "
              "for 1 days."},
             {2, asOf - 23 * 86400,
              "2 open actions, none of them available and none of them waiting on a person. Nothing has moved on it "
              "for 23 days."},
             {0, asOf - 23 * 3600, "No actions at all. Nothing has moved on it for 0 days."},
         }) {
        // Everything but the open action count and the last activity stays at its default, since
        // the sentence draws on nothing else that the cases vary.
        Review::StalledProject s;
        s.openActions = c.open;
        s.project.lastMeaningfulActivity = c.activity;
        EXPECT_EQ(s.sentence(asOf), c.sentence);
    }
}

TEST(WeeklyReview, WhereTheWeekWentAndWhatWasSaid) {
    // Only two offices are given names here. Home Office is named without an entry, and "zeta",
    // which has none either, falls back to its raw identifier in the sentence.
    OfficeDirectory naming({Company{Office("acme"), "Acme Labs", "", "", Sensitivity::general, std::nullopt, false}},
                           {}, {{Office::kivara(), "The Family"}});
    // Gives each listed office the full minutes and meetings, so with two offices the shares tie.
    // In the first case both hold 540 minutes, and the sentence names the one listed first.
    auto attention = [](int meetings, int minutes, std::vector<Office> offices) {
        Review::Attention a;
        a.meetings = meetings;
        a.committedMinutes = minutes;
        a.calendarWasReadable = true;
        for (auto& o : offices) a.byOffice.push_back(Review::OfficeTime{o, minutes, meetings});
        return a;
    };
    struct Went {
        Review::Attention attention;
        const char* sentence;
    };
    // Hours are rounded down: 540 minutes are 9 hours, 60 and 119 are both "about an hour", 120 is
    // 2 hours, and anything from 1 to 59 is "under an hour". With no office listed, the "most of
    // it" part is dropped. A default Attention counts as an unreadable calendar, which reads
    // differently from a readable one with no meetings.
    for (const auto& c : std::vector<Went>{
             {attention(12, 540, {Office::homeOffice(), Office("acme")}),
              "12 meetings, about 9 hours of committed time, most of it Home Office."},
             {attention(1, 59, {Office("acme")}), "1 meeting, under an hour of committed time, most of it Acme Labs."},
             {attention(2, 60, {Office::kivara()}), "2 meetings, about an hour of committed time, most of it The Family."},
             {attention(2, 119, {Office("zeta")}), "2 meetings, about an hour of committed time, most of it zeta."},
             {attention(3, 120, {}), "3 meetings, about 2 hours of committed time."},
             {attention(0, 0, {}),
              "Nothing on the calendar this week. Where the time went is not recorded anywhere Orvel can read."},
             {Review::Attention{}, "Orvel could not read the calendar, so it cannot say where the week went."},
         })
        EXPECT_EQ(c.attention.wentSentence(naming), c.sentence);

    // Sets only the readable flag and the intent, so the minutes quoted in the sentence come from
    // the intent itself and not from the week's committed total.
    auto stated = [&](bool readable, std::optional<Review::Intent> intent) {
        Review::Attention a;
        a.calendarWasReadable = readable;
        a.intent = std::move(intent);
        return a.statedSentence(at("2026-12-20T18:00:00Z"), naming);
    };
    auto intent = [](bool done, int minutes) {
        return Review::Intent{"Finish the budget", Office::homeOffice(), done, minutes};
    };
    // The same rounding down applies here, so 200 minutes become 3 hours.
    EXPECT_EQ(stated(true, intent(false, 200)),
              "You said this week began with Finish the budget. It is still open. The calendar shows 3 hours in Home "
              "Office.");
    EXPECT_EQ(stated(true, intent(true, 119)),
              "You said this week began with Finish the budget. You did it. The calendar shows 1 hour in Home Office.");
    EXPECT_EQ(stated(true, intent(true, 59)),
              "You said this week began with Finish the budget. You did it. The calendar shows under an hour in Home "
              "Office.");
    EXPECT_EQ(stated(true, intent(false, 0)),
              "You said this week began with Finish the budget. It is still open. The calendar shows no time at all in "
              "Home Office this week.");
    // Zero minutes from an unreadable calendar must not be told as "no time at all"; the sentence
    // still repeats the intent but says the time is unknown.
    EXPECT_EQ(stated(false, intent(false, 0)),
              "You said this week began with Finish the budget. It is still open. Orvel could not read the calendar, "
              "so it cannot say how much of the week actually went to Home Office.");
    EXPECT_EQ(stated(true, std::nullopt),
              "Nothing on record says where this week's attention was supposed to go, so Orvel can only report where "
              "it went. The focus block at the end of this review is how that record starts.");
}

TEST(WeeklyReview, SpendSentence) {
    struct Case {
        Review::Spend spend;
        const char* sentence;
    };
    // The fields are priced calls, their cost in cents, calls without a price, older calls without
    // a recorded cost, and whether the journal could be read. So 123456 cents print as $1234.56,
    // with no thousands separator. If the journal is unreadable, the 3 calls and 100 cents are not
    // mentioned.
    for (const auto& c : std::vector<Case>{
             {{5, 42, 1, 2, true},
              "5 priced calls, $0.42. Plus 1 call Orvel cannot price. 2 older calls were recorded before per-call "
              "costs were kept."},
             {{0, 0, 2, 0, true}, "0 priced calls, $0.00. Plus 2 calls Orvel cannot price."},
             {{0, 0, 0, 1, true}, "0 priced calls, $0.00. 1 older call was recorded before per-call costs were kept."},
             {{1, 123456, 0, 0, true}, "1 priced call, $1234.56."},
             {{0, 0, 0, 0, true}, "No model calls this week."},
             {{3, 100, 0, 0, false}, "Orvel could not read the journal, so it cannot say what it cost."},
         })
        EXPECT_EQ(c.spend.sentence(), c.sentence);
    // Cents are padded to two digits, so 5 is $0.05 and not $0.5.
    EXPECT_EQ((Review::Spend{1, 5, 0, 0, true}).money(), "$0.05");
    EXPECT_EQ((Review::Spend{1, 100, 2, 7, true}).money(), "$1.00");
    // Counts the priced and the unpriced calls, 1 + 2, and leaves out the 7 older ones.
    EXPECT_EQ((Review::Spend{1, 100, 2, 7, true}).calls(), 3);
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

TEST(Project, DaysSinceActivityCountsWholeDaysElapsed) {
    const auto asOf = at("2026-12-20T18:00:00Z");
    Project p;
    EXPECT_EQ(p.daysSinceActivity(asOf), std::nullopt);
    // Whole days are cut toward zero, not rounded down: activity 49 hours after asOf is about
    // -2.04 days and gives -2, where a floor would give -3.
    for (auto [hours, days] : {std::pair{23.0, 0}, {24.0, 1}, {30.0, 1}, {-49.0, -2}}) {
        p.lastMeaningfulActivity = asOf - hours * 3600;
        EXPECT_EQ(p.daysSinceActivity(asOf), days) << hours;
    }
}

}  // namespace
}  // namespace orvel::testing
