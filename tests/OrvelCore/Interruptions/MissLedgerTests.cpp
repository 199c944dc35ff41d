/*
 * Checks the ledger of what was held back, which is rebuilt from journal events and keeps no store
 * of its own. Each such event carries a fixed action, a family (boundary, judgment or muffled) and
 * a result text naming the cause, sometimes with a detail after a colon. Building the ledger drops
 * events that do not fit this format or fall outside the span, and sorts the rest into the three
 * families. Boundaries and judgements make up the total behind the headline; muffled deliveries
 * were sent, so they are told separately. The writers of the details and the reader must agree on
 * the format, and both sides are tested here.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/FocusStatusReading.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using L = InterruptionLevel;
using Cause = MissLedger::Judgment::Cause;
using Boundary = MissLedger::Boundary::Cause;

// The last second belongs to the span: an event at 23:59:59 counts and one at midnight does not.
const DateInterval today = DateInterval::between(at("2026-12-16T00:00:00Z"), at("2026-12-16T23:59:59Z"));

// Writes the audit fields by hand, so a test can also produce records that the ledger's own
// writers would not. The family goes in the tool-or-model field.
OrvelEvent record(std::optional<std::string> family, std::optional<std::string> result,
                  const char* when = "2026-12-16T10:00:00Z", std::string id = "E") {
    OrvelEvent event;
    event.id = OrvelEventID(std::move(id));
    // Reads the id from the event because the parameter has just been moved into it.
    event.summary = "Held " + event.id.rawValue;
    event.occurredAt = at(when);
    AuditDetails audit;
    audit.action = "orvel.withheld";
    audit.toolOrModel = std::move(family);
    audit.result = std::move(result);
    event.audit = std::move(audit);
    return event;
}

OrvelEvent judged(const Cause& cause, const char* when = "2026-12-16T10:00:00Z", std::string id = "J") {
    auto event = record(std::nullopt, std::nullopt, when, std::move(id));
    // Replaces the handwritten details with the ledger's own, so tests using this helper cover
    // writing and reading together.
    event.audit = MissLedger::auditDetails(cause);
    return event;
}

TEST(MissLedger, WritersAuditDetailsMatchTheRecordFormat) {
    struct Case {
        AuditDetails audit;
        const char* family;
        const char* result;
    };
    // These texts are the stored format, so changing one would leave events already journaled
    // unreadable. Below-the-bar carries the level after the colon and could-not-read the source
    // name; the other causes have no detail.
    for (const auto& c : std::vector<Case>{{MissLedger::auditDetails(Boundary::sensitivityCeiling), "boundary", "sensitivityCeiling"},
                                           {MissLedger::auditDetails(Cause::belowTheBar(L::routine)), "judgment", "belowTheBar:routine"},
                                           {MissLedger::auditDetails(Cause::couldNotRead("Mail")), "judgment", "couldNotRead:Mail"},
                                           {MissLedger::auditDetails(Cause::outsideHours()), "judgment", "outsideHours"},
                                           {MissLedger::auditDetails(Cause::duringFocusSession()), "judgment", "duringFocusSession"},
                                           {MissLedger::auditDetails(L::critical), "muffled", "critical"}}) {
        AuditDetails expected;
        expected.action = "orvel.withheld";
        expected.toolOrModel = c.family;
        expected.result = c.result;
        EXPECT_EQ(c.audit, expected) << c.result;
    }
}

TEST(MissLedger, ReadsOnlyWellFormedRecordsInsideTheSpan) {
    auto subject = OrvelReference(OrvelReference::Kind::briefItem, "item-1");
    auto withSubject = judged(Cause::belowTheBar(L::routine), "2026-12-16T11:00:00Z", "J1");
    withSubject.subject = subject;
    auto otherAction = record("judgment", "outsideHours");
    // One letter longer than the real action, so matching by prefix would wrongly let it in.
    otherAction.audit->action = "orvel.withheldx";
    auto noAudit = record("judgment", "outsideHours");
    noAudit.audit.reset();

    // Only the first two events count. The others fail one by one: past the end of the span, a
    // level in the wrong case, an empty level, an empty source name, an unknown cause, an unknown
    // family, a missing result, a missing family, a boundary in the wrong case, an unknown muffled
    // level, the wrong action and no audit at all. They are skipped without an error, so one bad
    // record does not cost the reader the rest.
    auto ledger = MissLedger::build(
        {
            withSubject,
            judged(Cause::outsideHours(), "2026-12-16T23:59:59Z", "J-at-end"),
            judged(Cause::outsideHours(), "2026-12-17T00:00:00Z", "J-after-end"),
            record("judgment", "belowTheBar:Routine"),
            record("judgment", "belowTheBar:"),
            record("judgment", "couldNotRead:"),
            record("judgment", "tooLate"),
            record("mystery", "critical"),
            record("judgment", std::nullopt),
            record(std::nullopt, "outsideHours"),
            record("boundary", "OfficeBoundary"),
            record("muffled", "loud"),
            otherAction,
            noAudit,
        },
        today);
    ASSERT_EQ(ledger.judgments.size(), 2u);
    // The id, summary, subject and time are carried over from the event; only the cause is parsed
    // from the audit details.
    EXPECT_EQ(ledger.judgments[0],
              (MissLedger::Judgment{"J1", Cause::belowTheBar(L::routine), "Held J1", subject, at("2026-12-16T11:00:00Z")}));
    EXPECT_EQ(ledger.judgments[1].id, "J-at-end");
    EXPECT_TRUE(ledger.boundaries.empty());
    EXPECT_TRUE(ledger.muffled.empty());
    EXPECT_EQ(ledger.span, today);
}

TEST(MissLedger, BoundariesAreCountedByCauseInCauseOrder) {
    auto ledger = MissLedger::build({record("boundary", "sensitivityCeiling"), record("boundary", "sensitivityCeiling"),
                                     record("boundary", "officeBoundary"), record("boundary", "sensitivityCeiling")},
                                    today);
    // One entry per cause with its count, in the order of the causes: the office boundary comes
    // first although it was seen third. The boundary count adds these up, 1 + 3 = 4.
    EXPECT_EQ(ledger.boundaries, (std::vector<MissLedger::Boundary>{{Boundary::officeBoundary, 1},
                                                                     {Boundary::sensitivityCeiling, 3}}));
    EXPECT_EQ(ledger.boundaryCount(), 4);
    EXPECT_EQ(ledger.headline(), "Orvel held 4 things back.");
    EXPECT_EQ(ledger.subheadline(), "All of it by a boundary, which is the boundary working.");
    EXPECT_EQ(sentence(Boundary::externalModelDenied), "marked local-only, and the model was not");
}

TEST(MissLedger, HeadlinesAndSubheadlines) {
    struct Case {
        std::vector<OrvelEvent> events;
        const char* headline;
        std::optional<std::string> subheadline;
    };
    auto boundary = record("boundary", "officeBoundary");
    auto judgment = judged(Cause::outsideHours());
    // The subheadline depends on the mix: none for an empty ledger, a pointer to the list below
    // when there are only judgements, and a split when there are both. One judgement beside three
    // boundaries gives a total of 4 and "the other 3".
    for (const auto& c : std::vector<Case>{
             {{}, "Orvel held nothing back.", std::nullopt},
             {{judgment}, "Orvel held one thing back.", "One judgement call, below."},
             {{judgment, judgment}, "Orvel held 2 things back.", "2 judgement calls, below."},
             {{judgment, boundary, boundary, boundary}, "Orvel held 4 things back.",
              "One judgement call; the other 3 never left its office."},
             {{judgment, judgment, boundary}, "Orvel held 3 things back.",
              "2 judgement calls; the other 1 never left its office."},
         }) {
        // The repeated events share one id and still count separately, so events are not merged by
        // id.
        auto ledger = MissLedger::build(c.events, today);
        EXPECT_EQ(ledger.headline(), c.headline);
        EXPECT_EQ(ledger.subheadline(), c.subheadline) << c.headline;
        EXPECT_EQ(ledger.muffledSentence(), std::nullopt);
    }
}

TEST(MissLedger, MuffledDeliveriesAreNotInTheTotal) {
    auto one = MissLedger::build({record("muffled", "important")}, today);
    // Not empty and yet a total of 0: a caller that tests the total to decide whether there is
    // anything to show would miss the muffled delivery.
    EXPECT_FALSE(one.isEmpty());
    EXPECT_EQ(one.total(), 0);
    EXPECT_EQ(one.headline(), "Orvel held nothing back.");
    EXPECT_EQ(one.subheadline(), std::nullopt);
    EXPECT_EQ(one.muffledSentence(),
              "One thing Orvel did say was sent while Do Not Disturb was on, so the desktop may have silenced it. "
              "Orvel cannot tell whether you saw it \u2014 that is your desktop's Do Not Disturb setting, not a rule "
              "here.");

    // Given at 9:00, 11:00 and 10:00, so neither the given order nor its reverse matches newest
    // first. Archive is accepted as a level here, though it can never be in a notifying set.
    auto three = MissLedger::build({record("muffled", "critical", "2026-12-16T09:00:00Z", "M1"),
                                    record("muffled", "routine", "2026-12-16T11:00:00Z", "M2"),
                                    record("muffled", "archive", "2026-12-16T10:00:00Z", "M3")},
                                   today);
    EXPECT_EQ(three.muffledSentence(),
              "3 things Orvel did say were sent while Do Not Disturb was on, so the desktop may have silenced them. "
              "Orvel cannot tell whether you saw them \u2014 that is your desktop's Do Not Disturb setting, not a rule "
              "here.");
    std::vector<std::string> order;
    for (const auto& m : three.muffledNewestFirst()) order.push_back(m.id);
    EXPECT_EQ(order, (std::vector<std::string>{"M2", "M3", "M1"}));
    EXPECT_TRUE(MissLedger::build({}, today).isEmpty());
}

TEST(MissLedger, ArguableJudgementsAndBlindSpots) {
    auto ledger = MissLedger::build({judged(Cause::outsideHours(), "2026-12-16T09:00:00Z", "early"),
                                     judged(Cause::couldNotRead("Slack"), "2026-12-16T12:00:00Z", "slack-1"),
                                     judged(Cause::duringFocusSession(), "2026-12-16T11:00:00Z", "tie-first"),
                                     judged(Cause::belowTheBar(L::routine), "2026-12-16T11:00:00Z", "tie-second"),
                                     judged(Cause::couldNotRead("Calendar"), "2026-12-16T12:00:00Z", "cal"),
                                     judged(Cause::couldNotRead("Slack"), "2026-12-16T13:00:00Z", "slack-2")},
                                    today);
    std::vector<std::string> arguable;
    for (const auto& j : ledger.arguable()) arguable.push_back(j.id);
    // Newest first, and the two events at 11:00 keep their journal order. The could-not-read
    // events are left out, as there is no decision in them to argue with.
    EXPECT_EQ(arguable, (std::vector<std::string>{"tie-first", "tie-second", "early"}));
    // Each unreadable source is named once, in alphabetical order: Slack failed twice and came
    // first, yet follows Calendar.
    EXPECT_EQ(ledger.blindSpots(), (std::vector<std::string>{"Calendar", "Slack"}));

    EXPECT_EQ(Cause::belowTheBar(L::routine).sentence(), "routine, and you said that does not interrupt you");
    EXPECT_EQ(Cause::couldNotRead("Mail").sentence(), "Orvel could not read Mail");
    EXPECT_EQ(Cause::outsideHours().sentence(), "outside your working day");
    EXPECT_EQ(Cause::duringFocusSession().sentence(), "during a focus block");
    EXPECT_FALSE(Cause::couldNotRead("Mail").isArguable());
    EXPECT_TRUE(Cause::outsideHours().isArguable());
}

TEST(FocusStatusReading, OnlyOnIsOn) {
    EXPECT_TRUE(FocusStatusReading::on().isOn());
    EXPECT_FALSE(FocusStatusReading::off().isOn());
    EXPECT_FALSE(FocusStatusReading::unknown("no reader").isOn());
    auto current = FocusStatusReading::current();
    // The current reading is unknown and says why. Since unknown does not count as on, no delivery
    // would be marked as muffled on the strength of it.
    EXPECT_EQ(current.kind(), FocusStatusReading::Case::unknown);
    // The reason is a pointer, so the test must stop on null before the next line reads through
    // it.
    ASSERT_NE(current.reason(), nullptr);
    EXPECT_FALSE(current.reason()->empty());
}

}  // namespace
}  // namespace orvel
