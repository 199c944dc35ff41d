/*
 * Pins down how setup steps, their findings and the readiness summary derived from them behave.
 * Small helpers pair a step with a finding, read at one fixed instant, and the tests hand lists of
 * such states to a readiness value and compare what it derives: order, outstanding work, dormancy
 * and the coverage sentence. Most expectations are literals, so a change of wording or of step
 * order shows up here. The tests share only constants and stateless helpers and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Vocabulary/SetupReadiness.h"

namespace orvel {
namespace {

// Dereferenced without a check while the program's statics are set up, so the literal must stay
// parseable.
const Instant kNow = *Instant::parseISO8601("2026-05-04T09:00:00Z");

// Each state is handed a live reading, so a different freshness seen in a test was put there by
// the state itself.
Provenance liveReading() { return Provenance(Provenance::Source::human(OrvelActor::user()), kNow, Freshness::live()); }

SetupStepState state(SetupStep step, SetupFinding finding) { return {step, std::move(finding), liveReading()}; }

// Keeps order and duplicates, so comparing the result also catches a wrong order or a doubled
// step.
std::vector<SetupStep> steps(const std::vector<SetupStepState>& states) {
    std::vector<SetupStep> out;
    for (const auto& s : states) out.push_back(s.step());
    return out;
}

TEST(SetupStep, TextsAndShape) {
    EXPECT_EQ(inOrderOfPayoff(), allCases<SetupStep>());
    EXPECT_EQ(rawValue(SetupStep::officeHours), "officeHours");
    // Raw values match by exact case: a capital O finds no step.
    EXPECT_FALSE(fromRawValue<SetupStep>("OfficeHours"));
    EXPECT_EQ(title(SetupStep::notifications), "Let Orvel speak up");
    EXPECT_EQ(switchesOn(SetupStep::officeHours),
              "Which gaps in the day Orvel calls focus time, and the hours it is allowed to interrupt you in \u2014 "
              "one sentence sets both. Until you write one it assumes 8am to 6pm and says so.");
    for (auto step : allCases<SetupStep>()) {
        // Only these three wait on the calendar, and a dormant sentence must exist for exactly the
        // steps that wait.
        const bool waits = step == SetupStep::companies || step == SetupStep::officeHours || step == SetupStep::people;
        EXPECT_EQ(waitsOn(step), waits ? std::optional(SetupStep::calendar) : std::nullopt) << rawValue(step);
        EXPECT_EQ(dormantSentence(step).has_value(), waits) << rawValue(step);
        // The required steps are the first four by index, so a new step placed among them changes
        // which ones are required.
        EXPECT_EQ(isRequired(step), caseIndex(step) < 4) << rawValue(step);
        EXPECT_FALSE(title(step).empty());
        EXPECT_FALSE(switchesOn(step).empty());
    }
}

TEST(SetupStepState, UnreadableStepIsNeverCurrent) {
    auto unreadable = state(SetupStep::email, SetupFinding::cannotTell("The mail password is missing."));
    // A cannotTell finding overrides the live freshness it was given and carries its reason along,
    // but the time of the reading stays.
    EXPECT_EQ(unreadable.provenance().freshness, Freshness::unavailable("The mail password is missing."));
    EXPECT_EQ(unreadable.provenance().capturedAt, kNow);
    EXPECT_EQ(unreadable.read(), "The mail password is missing.");
    EXPECT_FALSE(unreadable.isDone());
    EXPECT_EQ(unreadable.id(), "email");

    auto done = state(SetupStep::calendar, SetupFinding::done("2 calendars"));
    EXPECT_EQ(done.provenance(), liveReading());
    EXPECT_TRUE(done.isDone());
}

TEST(SetupReadiness, KeepsFirstStatePerStepInPayoffOrder) {
    // The input is out of order on purpose and names people twice: the later "second" must be
    // dropped, not merged or preferred.
    SetupReadiness readiness({state(SetupStep::notifications, SetupFinding::notDone("Not asked yet")),
                              state(SetupStep::people, SetupFinding::done("first")),
                              state(SetupStep::calendar, SetupFinding::done("1 calendar")),
                              state(SetupStep::people, SetupFinding::notDone("second"))},
                             kNow);
    EXPECT_EQ(steps(readiness.states()),
              (std::vector<SetupStep>{SetupStep::calendar, SetupStep::people, SetupStep::notifications}));
    EXPECT_EQ(readiness.state(SetupStep::people)->read(), "first");
    EXPECT_FALSE(readiness.state(SetupStep::slack));
    EXPECT_EQ(steps(readiness.required()), (std::vector<SetupStep>{SetupStep::calendar, SetupStep::people}));
    EXPECT_EQ(steps(readiness.optional()), (std::vector<SetupStep>{SetupStep::notifications}));
    // companies and office hours have no state: neither outstanding nor done.
    EXPECT_TRUE(readiness.isFinished());
    // Only required steps that have a state are counted: calendar and people. Notifications is
    // optional, so its "Not asked yet" doesn't lower the result.
    EXPECT_EQ(readiness.coverageSentence(), "2 of 2 answered.");
}

TEST(SetupReadiness, Dormancy) {
    auto companiesDone = state(SetupStep::companies, SetupFinding::done("2 weighed"));
    auto calendarUnknown = state(SetupStep::calendar, SetupFinding::cannotTell("No access"));
    auto calendarDone = state(SetupStep::calendar, SetupFinding::done("1 calendar"));

    // A step is dormant when it is done but the step it waits on is not. An unreadable calendar
    // counts as not done, and so does one with no state at all, as the next check shows.
    EXPECT_EQ(SetupReadiness({companiesDone, calendarUnknown}, kNow).dormancy(SetupStep::companies),
              SetupStep::calendar);
    EXPECT_EQ(SetupReadiness({companiesDone}, kNow).dormancy(SetupStep::companies), SetupStep::calendar);
    EXPECT_EQ(SetupReadiness({companiesDone, calendarDone}, kNow).dormancy(SetupStep::companies), std::nullopt);
    // Unfinished work is not dormant, even though the calendar can't be read here either.
    EXPECT_EQ(SetupReadiness({state(SetupStep::companies, SetupFinding::notDone("none")), calendarUnknown}, kNow)
                  .dormancy(SetupStep::companies),
              std::nullopt);
    EXPECT_EQ(SetupReadiness({state(SetupStep::slack, SetupFinding::done("3 conversations"))}, kNow)
                  .dormancy(SetupStep::slack),
              std::nullopt);
}

TEST(SetupReadiness, CoverageCountsRequiredStepsOnly) {
    EXPECT_EQ(SetupReadiness({}, kNow).coverageSentence(), "0 of 0 answered.");
    EXPECT_TRUE(SetupReadiness({}, kNow).isFinished());

    SetupReadiness readiness({state(SetupStep::calendar, SetupFinding::done("1 calendar")),
                              state(SetupStep::companies, SetupFinding::done("2 weighed")),
                              state(SetupStep::officeHours, SetupFinding::cannotTell("Rules are not open")),
                              state(SetupStep::people, SetupFinding::done("4 people")),
                              state(SetupStep::email, SetupFinding::cannotTell("No password"))},
                             kNow);
    // Calendar, companies and people make 3 of 4. Office hours is the one that could not be read;
    // email is unreadable too, but being optional it enters neither number.
    EXPECT_EQ(readiness.coverageSentence(), "3 of 4 answered. 1 Orvel could not read.");
    // An unreadable required step still counts as outstanding, which keeps isFinished false.
    EXPECT_EQ(steps(readiness.outstandingRequired()), std::vector<SetupStep>{SetupStep::officeHours});
    EXPECT_TRUE(readiness.hasOutstandingRequiredWork());
    EXPECT_FALSE(readiness.isFinished());
}

}  // namespace
}  // namespace orvel
