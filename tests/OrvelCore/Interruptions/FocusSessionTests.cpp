/*
 * Follows a focus block from its making to its end and checks the journal entries written at both
 * points. Making a block can be refused; ending it returns a finished copy, and only such a copy
 * yields an end entry. The caller passes in the current time and the levels held back meanwhile,
 * so a block needs no clock or counter of its own. The expected sentences are compared in full,
 * down to punctuation and the narrow spaces in clock times.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/FocusSession.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using L = InterruptionLevel;

// Starts at 10:00 and, by default, ends at 10:25. The result of make is dereferenced unchecked, so
// the minutes must be positive.
FocusSession block(int minutes = 25, std::optional<std::string> intention = std::nullopt,
                   std::optional<WorkingHours> outside = std::nullopt) {
    return *FocusSession::make("F1", minutes, std::move(intention), FocusSession::Origin::adHoc,
                               at("2026-12-16T10:00:00Z"), std::move(outside));
}

TEST(FocusSession, MakingTrimsTheIntentionAndRefusesEmptyBlocks) {
    EXPECT_FALSE(FocusSession::make("x", 0, {}, FocusSession::Origin::adHoc, at("2026-12-16T10:00:00Z"), {}));
    EXPECT_FALSE(FocusSession::make("x", -5, {}, FocusSession::Origin::adHoc, at("2026-12-16T10:00:00Z"), {}));
    // An intention of nothing but whitespace becomes absent, not an empty string, so later
    // sentences do not quote an empty name.
    EXPECT_EQ(block(25, " \n\t ").intention(), std::nullopt);
    EXPECT_EQ(block(25, "  Board deck\n").intention(), "Board deck");
    EXPECT_EQ(block().plannedEnd(), at("2026-12-16T10:25:00Z"));
}

TEST(FocusSession, RunsUntilThePlannedEndOrUntilEnded) {
    auto b = block();
    // Only the end is tested: a minute before its start the block already counts as running. The
    // planned end itself is outside, so 10:24:59 is in and 10:25:00 is out.
    EXPECT_TRUE(b.isRunning(at("2026-12-16T09:59:00Z")));
    EXPECT_TRUE(b.isRunning(at("2026-12-16T10:24:59Z")));
    EXPECT_FALSE(b.isRunning(at("2026-12-16T10:25:00Z")));
    // Seconds left: five minutes before the end is 300, and after the end it stays at 0 instead of
    // going negative.
    EXPECT_EQ(b.remaining(at("2026-12-16T10:20:00Z")), 300);
    EXPECT_EQ(b.remaining(at("2026-12-16T11:00:00Z")), 0);
    // Whole minutes, rounded down, so 10 minutes 59 seconds is 10. A time before the start gives
    // 0.
    EXPECT_EQ(b.elapsedMinutes(at("2026-12-16T10:10:59Z")), 10);
    EXPECT_EQ(b.elapsedMinutes(at("2026-12-16T09:00:00Z")), 0);
    EXPECT_EQ(b.ending(), std::nullopt);
    // A block that has not been ended has no end entry, since there is no ending to describe.
    EXPECT_EQ(b.endEntry({}), std::nullopt);

    auto ended = b.ended(at("2026-12-16T10:05:00Z"));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->isFinished());
    EXPECT_FALSE(ended->isRunning(at("2026-12-16T10:06:00Z")));
    EXPECT_EQ(ended->ending(), FocusSession::Ending::endedEarly);
    // Ending a finished block again is refused, which keeps the first end time.
    EXPECT_FALSE(ended->ended(at("2026-12-16T10:06:00Z")));
    // The earlier call returned a copy and left b running, so it can be ended here a second way.
    // Ending exactly at the planned end counts as running to the end, not as stopping early.
    EXPECT_EQ(b.ended(at("2026-12-16T10:25:00Z"))->ending(), FocusSession::Ending::ranToTheEnd);
}

TEST(FocusSession, StartEntryRecordsTheBlock) {
    auto inside = block(50, "Deck").startEntry();
    EXPECT_EQ(inside.kind, OrvelEventKind::userAction);
    EXPECT_EQ(inside.actor, OrvelActor::user());
    EXPECT_EQ(inside.office, Office::chiefOfStaff());
    EXPECT_EQ(inside.occurredAt, at("2026-12-16T10:00:00Z"));
    // 10:00 plus 50 minutes gives the 10:50 in the text. The intention is quoted here because
    // there is one.
    EXPECT_EQ(inside.summary,
              "Started a 50-minute focus block for \u201CDeck\u201D, off your own bat. Held until 10:50\u202FAM; Orvel "
              "will not interrupt you until then, and has changed nothing else on this computer.");
    ASSERT_TRUE(inside.audit);
    EXPECT_EQ(inside.audit->action, "focus.session.start");
    EXPECT_EQ(inside.audit->result, "50 minutes");
    EXPECT_EQ(inside.audit->rollback, "End it whenever you like. Ending early is an ending.");
    EXPECT_EQ(inside.audit->toolOrModel, std::nullopt);
    EXPECT_EQ(inside.id.rawValue.size(), 36u);
    EXPECT_FALSE(block().outsideHoursSentence());

    // Passing working hours marks the block as started outside them. The block is still made, and
    // the note is appended to the start entry after a space.
    auto outside = block(25, std::nullopt, WorkingHours::stated());
    EXPECT_EQ(outside.outsideHoursSentence(),
              "Outside Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM. Noted, not refused.");
    EXPECT_TRUE(outside.startEntry().summary.ends_with(" Outside Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM. "
                                                       "Noted, not refused."));
    EXPECT_EQ(block().scopeSentence(),
              "Orvel will not interrupt you until 10:25\u202FAM, and counts anything it holds back. It has not touched "
              "Do Not Disturb \u2014 Orvel has no way to set that \u2014 so Mail, Slack and the rest of this computer "
              "carry on exactly as they were.");
}

TEST(FocusSession, EndEntrySaysHowItEndedAndWhatWasHeldBack) {
    // An empty list of held levels is reported in words, not as a count of zero.
    auto ranOut = block().ended(at("2026-12-16T10:25:00Z"))->endEntry({});
    ASSERT_TRUE(ranOut);
    EXPECT_EQ(ranOut->summary,
              "Your 25-minute focus block ran to the end. Nothing needed to interrupt you while it ran.");
    EXPECT_EQ(ranOut->audit->action, "focus.session.end");
    EXPECT_EQ(ranOut->audit->result, "ran to the end");
    EXPECT_EQ(ranOut->audit->rollback, "Start another whenever you like.");
    EXPECT_EQ(ranOut->occurredAt, at("2026-12-16T10:25:00Z"));

    // Stopped at 10:10:59, so 10 of 25 minutes. Three levels were held, grouped and listed loudest
    // first whatever order they arrived in.
    auto early = block().ended(at("2026-12-16T10:10:59Z"))->endEntry({L::important, L::critical, L::important});
    EXPECT_EQ(early->summary,
              "Ended a focus block after 10 of 25 minutes. Orvel held back 3 interruptions \u2014 1 critical, 2 "
              "important \u2014 and they are on your brief.");
    EXPECT_EQ(early->audit->result, "ended early");

    // With one interruption the noun, verb and pronoun all turn singular.
    auto withIntention = block(25, "Deck").ended(at("2026-12-16T10:10:59Z"))->endEntry({L::routine});
    EXPECT_EQ(withIntention->summary,
              "Ended a focus block for \u201CDeck\u201D after 10 of 25 minutes. Orvel held back 1 interruption \u2014 "
              "1 routine \u2014 and it is on your brief.");
}

TEST(FocusSession, LevelPhraseCountsLoudestFirst) {
    EXPECT_EQ(FocusSession::levelPhrase({}), "");
    // Levels that were not held, important here, are skipped instead of being shown as zero.
    EXPECT_EQ(FocusSession::levelPhrase({L::archive, L::routine, L::critical, L::critical}),
              "2 critical, 1 routine, 1 archive");
    EXPECT_EQ(phrase(FocusSession::Origin::calendarWindow), "from a gap on your calendar");
    // Origins are read back by their exact raw text, so a different case gives none.
    EXPECT_EQ(fromRawValue<FocusSession::Origin>("adHoc"), FocusSession::Origin::adHoc);
    EXPECT_EQ(fromRawValue<FocusSession::Origin>("AdHoc"), std::nullopt);
}

}  // namespace
}  // namespace orvel
