/*
 * Exercises the model that decides whether the day's brief and its items may interrupt the user. A
 * pass hands a brief, an instant and a calendar to consider, which queues work; running the
 * executor then delivers notices through the fake delivery or holds them back, and the events
 * reach the journal. Later passes depend on what earlier ones announced, decided or journaled, so
 * the order of passes within a test matters. Other tests cover permission, rule and delivery
 * failures, the sentences shown to the user, and reads that land out of order.
 */
#include <gtest/gtest.h>

#include "NotificationsFakes.h"
#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelUI/Notifications/FocusSessionBlocks.h"
#include "OrvelUI/Notifications/NotificationPanePresenter.h"
#include "OrvelUI/Notifications/NotificationsModel.h"
#include "OrvelUI/Notifications/RulesModel.h"
#include "Support/FixedClock.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel {
namespace {

using testing::at;

// An override records the assigned level as its original and leaves assignedLevel alone, so
// item("r", routine, important) is a routine item that was promoted.
BriefItem item(const char* id, InterruptionLevel level, std::optional<InterruptionLevel> override = std::nullopt) {
    BriefItem i;
    i.id = BriefItemID(id);
    i.headline = std::string("Headline of ") + id;
    i.assignedLevel = level;
    if (override) i.override = InterruptionOverride{.originalLevel = level, .newLevel = *override};
    return i;
}

// With no items, the meeting count alone decides whether there is something to announce: 2
// meetings left make the brief worth a notice, 0 do not.
DailyBrief brief(std::vector<BriefItem> items, bool worthAnnouncing = true) {
    DailyBrief b;
    b.items = std::move(items);
    b.highlights = BriefHighlights{.meetingsLeft = worthAnnouncing ? 2 : 0};
    return b;
}

// The model is declared last because its wiring uses the executor, the clock and the events above
// it. Its callback captures the fixture, and the events outlive it since members are destroyed in
// reverse order.
class NotificationsModelTest : public ::testing::Test {
protected:
    // Runs whatever attaching queued, so a test starts with an available permission and an empty
    // rule store already read.
    NotificationsModelTest() {
        model.attach(delivery);
        model.attach(rules);
        model.attach(focus);
        executor->runAll();
    }

    // Moves the clock to the instant of the pass and drains the executor, so the pass is complete
    // when this returns. Tests that call consider directly leave the clock where it was and choose
    // themselves when the work runs.
    void pass(const DailyBrief& b, const char* when) {
        clock->set(at(when));
        model.consider(b, at(when), calendar);
        executor->runAll();
    }
    // The "orvel.withheld" results, in journal order.
    std::vector<std::string> withheldResults() const {
        // Filters on the ledger's own action, so notices lost for want of permission, which are
        // journaled as "notification.withheld", do not appear here.
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.audit && e.audit->action == MissLedger::auditAction) out.push_back(*e.audit->result);
        return out;
    }
    int count(const std::string& action) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const OrvelEvent& e) { return e.audit && e.audit->action == action; }));
    }

    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>(at("2026-12-16T09:30:00Z"));
    std::shared_ptr<testing::FakeDelivery> delivery = std::make_shared<testing::FakeDelivery>();
    std::shared_ptr<testing::FlakyRules> rules = std::make_shared<testing::FlakyRules>();
    std::shared_ptr<testing::FakeFocusBlocks> focus = std::make_shared<testing::FakeFocusBlocks>();
    Calendar calendar{"UTC", "en_US"};
    std::vector<OrvelEvent> events;
    NotificationsModel model{NotificationsModel::Wiring{
        .recordEvent = [this](const OrvelEvent& e) { events.push_back(e); }, .executor = executor, .clock = clock}};
};

// One long day in sequence, where each pass relies on what the earlier ones settled. The expected
// lists are cumulative, so an entry that is repeated or missing shows up in the later checks as
// well.
TEST_F(NotificationsModelTest, PassesAnnounceOnceADayDecideNewItemsOnceAndLedgerWhatIsHeldBack) {
    using L = InterruptionLevel;
    // The first pass announces but decides no item; the routine one is
    // below the bar and the archive one is never mentioned.
    pass(brief({item("a", L::critical), item("r", L::routine), item("z", L::archive)}), "2026-12-16T09:30:00Z");
    // The id carries the start of the day in Unix seconds: 1797379200 is 2026-12-16T00:00:00Z.
    // Item "a" is critical but gets no notice of its own, neither now nor at 10:00, because it was
    // already there on the first pass.
    EXPECT_EQ(delivery->deliveredIds(), (std::vector<std::string>{"brief.1797379200"}));
    EXPECT_EQ(withheldResults(), (std::vector<std::string>{"belowTheBar:routine"}));

    // A new important item is delivered once; nothing else is.
    pass(brief({item("a", L::critical), item("r", L::routine), item("z", L::archive), item("b", L::important)}),
         "2026-12-16T10:00:00Z");
    pass(brief({item("a", L::critical), item("b", L::important)}), "2026-12-16T10:05:00Z");
    EXPECT_EQ(delivery->deliveredIds(), (std::vector<std::string>{"brief.1797379200", "item.b"}));
    EXPECT_EQ(count("notification.deliver"), 2);
    EXPECT_EQ(model.sent().size(), 2u);

    // Promoted during a focus block: held back and counted by the block, but
    // judged only once (it was already ledgered below the bar).
    focus->block = FocusSession::make("f", 60, std::nullopt, FocusSession::Origin::adHoc, at("2026-12-16T10:30:00Z"),
                                      std::nullopt);
    // 11:00 lies inside the block, which runs from 10:30 to 11:30. The block notes both levels, in
    // item order, but the ledger gains just the entry for "d".
    pass(brief({item("r", L::routine, L::important), item("d", L::critical)}), "2026-12-16T11:00:00Z");
    EXPECT_EQ(focus->noted, (std::vector<L>{L::important, L::critical}));
    EXPECT_EQ(withheldResults(), (std::vector<std::string>{"belowTheBar:routine", "duringFocusSession"}));
    EXPECT_EQ(events.back().subject->kind, OrvelReference::Kind::briefItem);
    EXPECT_EQ(events.back().subject->label, "Headline of d");
    EXPECT_EQ(events.back().summary, "Headline of d");
    EXPECT_EQ(events.back().audit->toolOrModel, "judgment");
    EXPECT_TRUE(model.lastWithholding()->starts_with("You asked for the time until"));
    focus->block.reset();

    // Outside the hours: held back once and not offered again when it comes back.
    pass(brief({item("c", L::critical)}), "2026-12-16T19:00:00Z");
    pass(brief({}), "2026-12-16T19:30:00Z");
    // Item "c" was missing from the pass at 19:30, and its return must not make it new again. Item
    // "d" was settled during the focus block and is not judged again either.
    pass(brief({item("c", L::critical), item("d", L::critical)}), "2026-12-16T20:00:00Z");
    EXPECT_EQ(withheldResults(),
              (std::vector<std::string>{"belowTheBar:routine", "duringFocusSession", "outsideHours"}));
    EXPECT_TRUE(model.lastWithholding()->starts_with("Outside Orvel's stated day"));

    // The next day's announcement waits for the hours and is never journaled.
    pass(brief({item("c", L::critical)}), "2026-12-17T07:00:00Z");
    EXPECT_EQ(delivery->deliveredIds().size(), 2u);
    EXPECT_EQ(withheldResults().size(), 3u);
    // 08:00 is within the hours, so the waiting announcement goes out, and the pass at 09:00 adds
    // no second one. Its id is 86400 higher than the day before: 1797465600.
    pass(brief({item("c", L::critical)}), "2026-12-17T08:00:00Z");
    pass(brief({item("c", L::critical)}), "2026-12-17T09:00:00Z");
    EXPECT_EQ(delivery->deliveredIds().back(), "brief.1797465600");
    EXPECT_EQ(delivery->deliveredIds().size(), 3u);
    EXPECT_EQ(model.lastWithholding(), std::nullopt);  // cleared by the delivery
}

TEST_F(NotificationsModelTest, TheBriefsDeliveryIsJournaledBeforeTheItemsHeldBack) {
    using L = InterruptionLevel;
    // Two held items make the order visible: one delivery entry, then two ledger entries. As later
    // events go to the end of the journal, this checks the order of writing.
    pass(brief({item("r", L::routine), item("s", L::routine)}), "2026-12-16T09:30:00Z");
    std::vector<std::string> actions;
    for (const auto& e : events)
        if (e.audit) actions.push_back(e.audit->action);
    EXPECT_EQ(actions, (std::vector<std::string>{"notification.deliver", std::string(MissLedger::auditAction),
                                                 std::string(MissLedger::auditAction)}));
}

TEST_F(NotificationsModelTest, ItemsAnEarlierRunLedgeredTodayAreNotLedgeredAgain) {
    using L = InterruptionLevel;
    std::vector<Instant> askedAt;
    // Plays the part of a journal that already holds "r" for today. It also records the instant it
    // is asked with, which has to be that of the pass.
    model.attach(NotificationsModel::LedgeredReader([&](Instant now) {
        askedAt.push_back(now);
        return std::vector<std::string>{"r"};
    }));
    pass(brief({item("r", L::routine), item("s", L::routine)}), "2026-12-16T09:30:00Z");
    pass(brief({item("r", L::routine), item("s", L::routine)}), "2026-12-16T09:45:00Z");
    EXPECT_EQ(withheldResults(), (std::vector<std::string>{"belowTheBar:routine"}));  // only "s"
    EXPECT_EQ(events.back().subject->id, "s");
    // The second pass on the same day relies on the first answer, so asking again would add a
    // second instant here.
    EXPECT_EQ(askedAt, (std::vector<Instant>{at("2026-12-16T09:30:00Z")}));  // read once
}

// Uses a model of its own, wired with both ways to journal, to show that the batch takes
// precedence. The test keeps the landed callbacks and calls them by hand, so it decides when a
// batch counts as written and whether it failed.
TEST_F(NotificationsModelTest, APassIsJournaledAsOneBatchAndAFailedBatchIsDecidedAgain) {
    using L = InterruptionLevel;
    std::vector<std::vector<OrvelEvent>> batches;
    std::vector<std::function<void(bool)>> landings;
    NotificationsModel batched{NotificationsModel::Wiring{
        .recordEvent = [this](const OrvelEvent& e) { events.push_back(e); },
        .executor = executor,
        .clock = clock,
        .recordEvents =
            [&](std::vector<OrvelEvent> written, std::function<void(bool)> landed) {
                batches.push_back(std::move(written));
                landings.push_back(std::move(landed));
            }}};
    batched.attach(delivery);
    batched.attach(rules);
    executor->runAll();
    const auto b = brief({item("r", L::routine), item("s", L::routine)});
    auto actions = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const auto& e : batches.at(i)) out.push_back(e.audit->action);
        return out;
    };
    const std::string held(MissLedger::auditAction);

    batched.consider(b, at("2026-12-16T09:30:00Z"), calendar);
    executor->runAll();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(actions(0), (std::vector<std::string>{"notification.deliver", held, held}));
    EXPECT_TRUE(events.empty());  // nothing went one at a time

    // The batch was not written: its items are held back again next pass.
    landings[0](false);
    batched.consider(b, at("2026-12-16T09:45:00Z"), calendar);
    executor->runAll();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(actions(1), (std::vector<std::string>{held, held}));

    // Once written they are not journaled again, and an idle pass writes nothing.
    landings[1](true);
    batched.consider(b, at("2026-12-16T10:00:00Z"), calendar);
    executor->runAll();
    EXPECT_EQ(batches.size(), 2u);
}

TEST_F(NotificationsModelTest, OverlappingPassesStillAnnounceAndDecideOnce) {
    // Outside the hours the announcement stays due, but the first pass is over. That is why "x"
    // counts as a new item below and gets its own notice.
    pass(brief({}), "2026-12-16T06:00:00Z");  // first pass, outside the hours: nothing announced
    const auto b = brief({item("x", InterruptionLevel::critical)});
    model.consider(b, at("2026-12-16T09:30:00Z"), calendar);
    // Queued before the first call has run, so both passes start from the same picture. The work
    // must still notice what the other pass has done, or the brief and "x" would each go out
    // twice.
    model.consider(b, at("2026-12-16T09:30:00Z"), calendar);
    executor->runAll();
    EXPECT_EQ(delivery->deliveredIds(), (std::vector<std::string>{"brief.1797379200", "item.x"}));

    // A first pass over an empty brief ends the first-pass state too.
    NotificationsModel fresh{NotificationsModel::Wiring{.recordEvent = {}, .executor = executor, .clock = clock}};
    // The delivery is shared with the fixture's model, so its list already holds two ids when this
    // model starts.
    fresh.attach(delivery);
    fresh.consider(brief({}, false), at("2026-12-16T09:30:00Z"), calendar);
    executor->runAll();
    EXPECT_EQ(fresh.lastWithholding(),
              "Nothing on today worth interrupting you about. The brief is there when you want it.");
    fresh.consider(b, at("2026-12-16T09:40:00Z"), calendar);
    executor->runAll();
    // This brief has meetings to announce, yet just one id is added. The earlier pass settled the
    // day's announcement by finding nothing worth saying, unlike a pass outside the hours, which
    // leaves it due.
    EXPECT_EQ(delivery->deliveredIds().back(), "item.x");
    EXPECT_EQ(delivery->deliveredIds().size(), 3u);
}

// No refresh follows the change of state, so the pass has to pick up the missing permission
// itself. On the first pass the one notice lost is the announcement; item "a" does not count
// separately.
TEST_F(NotificationsModelTest, WithoutPermissionNoticesAreKeptJournaledAndReportedOnce) {
    delivery->state = CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications);
    pass(brief({item("a", InterruptionLevel::critical)}), "2026-12-16T09:30:00Z");
    EXPECT_TRUE(delivery->delivered.empty());
    ASSERT_EQ(model.withheld().size(), 1u);
    EXPECT_EQ(count("notification.withheld"), 1);
    EXPECT_EQ(events.back().summary, "Orvel had something to tell you and could not: " + model.permissionSentence());
    EXPECT_EQ(events.back().audit->result, "no permission");
    auto pending = model.takePendingFailure();
    EXPECT_EQ(pending->summary, "Orvel has something to tell you and has not asked yet whether it may interrupt you.");
    EXPECT_EQ(model.takePendingFailure(), std::nullopt);  // handed out once

    // Item "b" is new and is the second thing left unsaid. The headline counts both, although the
    // failure for the first was already taken.
    pass(brief({item("a", InterruptionLevel::critical), item("b", InterruptionLevel::important)}),
         "2026-12-16T09:40:00Z");
    EXPECT_EQ(model.takePendingFailure()->summary,
              "Orvel has 2 things to tell you and has not asked yet whether it may interrupt you.");
    EXPECT_EQ(model.quietSentence(),
              "2 things went unsaid. " + model.permissionSentence() + " Nothing was lost; all of it is on the brief.");
}

// Today's warning names the same reason as Settings › Notifications: the
// headline and its detail both come from what the delivery answered.
TEST_F(NotificationsModelTest, AWithheldNoticeSaysWhyAsTheSettingsPaneDoes) {
    using C = PermissionDenial::Capability;
    RulesModel rulesModel{RulesModel::Wiring{.recordEvent = {}, .onChange = {}, .executor = executor, .now = {}}};
    // The cases share one model, so their order matters: the first loses the announcement, the
    // second also loses the new item "b", and the second headline therefore says 2 things.
    const std::vector<std::pair<CapabilityAvailability, std::string>> cases{
        {CapabilityAvailability::denied({C::notifications, true}),
         "Orvel has something to tell you and is not allowed to."},
        {CapabilityAvailability::unsupported(UserNotificationDelivery::unreachableText()),
         "Orvel has 2 things to tell you and cannot reach the desktop's notification service."},
    };
    int n = 0;
    for (const auto& [availability, headline] : cases) {
        SCOPED_TRACE(headline);
        delivery->state = availability;
        pass(brief({item(++n == 1 ? "a" : "b", InterruptionLevel::critical)}), n == 1 ? "2026-12-16T09:30:00Z"
                                                                                     : "2026-12-16T09:40:00Z");
        const auto pending = model.takePendingFailure();
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->summary, headline);
        // The detail and the pane's line are compared with the same sentence, so a change of
        // wording in one place alone fails here.
        EXPECT_EQ(pending->detail, model.permissionSentence());
        EXPECT_EQ(presentNotificationPane(model, rulesModel).permission.line, model.permissionSentence());
    }
}

// A refused delivery leaves nothing in the journal or in sent(), so neither claims a notice that
// did not go out.
TEST_F(NotificationsModelTest, RuleAndDeliveryFailures) {
    delivery->refuse = true;
    pass(brief({}), "2026-12-16T09:30:00Z");
    EXPECT_EQ(model.lastFailure()->summary, "Orvel could not deliver a notification.");
    EXPECT_EQ(count("notification.deliver"), 0);
    EXPECT_TRUE(model.sent().empty());

    // The next pass's successful read of the rules clears it.
    delivery->refuse = false;
    pass(brief({}), "2026-12-16T09:40:00Z");
    EXPECT_EQ(model.lastFailure(), std::nullopt);

    // Unreadable rules: decisions go on under the stated policy.
    RulesModel writer{RulesModel::Wiring{.recordEvent = {}, .onChange = {}, .executor = executor, .now = {}}};
    writer.attach(rules);
    writer.setNotifyingEntry("Only critical.");
    writer.setNotifyingLevelsEntry({InterruptionLevel::critical});
    writer.saveNotifyingLevels(at("2026-12-16T09:41:00Z"));
    executor->runAll();
    // The writer has no onChange callback, so nothing tells the model about the new rule; it has
    // to be asked to read the rules again.
    model.reloadPolicy();
    executor->runAll();
    EXPECT_EQ(model.policy().levelsCitation->statement, "Only critical.");
    rules->failRead = true;
    pass(brief({}), "2026-12-16T09:50:00Z");
    // A failed read drops the cited "Only critical." policy and returns to the stated one; the
    // last policy read is not kept. The failure tells the user which default applies.
    EXPECT_EQ(model.policy(), DeliveryPolicy::stated());
    EXPECT_EQ(model.lastFailure()->summary,
              "Orvel could not read your rules, so it is interrupting you by its stated default.");
}

TEST_F(NotificationsModelTest, AskingJournalsOnlyAChangeOfAnswer) {
    using C = PermissionDenial::Capability;
    delivery->state = CapabilityAvailability::needsPermission(C::notifications);
    // Replaces the available answer that the fixture read, so needsPermission is what the model
    // knows. The first request then returns the same answer and must leave the journal empty.
    model.refreshAuthorization();
    executor->runAll();

    delivery->afterRequest = CapabilityAvailability::needsPermission(C::notifications);
    model.requestAccess(at("2026-12-16T09:30:00Z"));
    executor->runAll();
    EXPECT_TRUE(events.empty());

    // From here each request brings a different answer: first a denial, then a grant, and each is
    // journaled under its own action.
    delivery->afterRequest = CapabilityAvailability::denied({C::notifications, false});
    model.requestAccess(at("2026-12-16T09:31:00Z"));
    executor->runAll();
    EXPECT_EQ(events.back().audit->action, "notifications.access.deny");
    EXPECT_EQ(events.back().audit->result, "not granted");

    delivery->afterRequest = CapabilityAvailability::available();
    model.requestAccess(at("2026-12-16T09:32:00Z"));
    executor->runAll();
    EXPECT_EQ(events.back().audit->action, "notifications.access.grant");
    EXPECT_EQ(events.back().summary,
              "Allowed Orvel to interrupt you. It announces the brief once a morning and surfaces Critical and "
              "Important items; it never puts what they say in the notification.");
    EXPECT_EQ(events.back().actor, OrvelActor::user());
}

// The owner grants permission while reads of it are under way: a refresh
// made after the grant lands before the answer, and one made before it lands
// last. The grant is journaled once and stays.
TEST(NotificationsOrderTest, AGrantIsJournaledAndKeptWhateverOrderTheReadsLandIn) {
    using C = PermissionDenial::Capability;
    auto split = std::make_shared<testing::SplitExecutor>();
    auto delivery = std::make_shared<testing::FakeDelivery>();
    delivery->state = CapabilityAvailability::needsPermission(C::notifications);
    delivery->afterRequest = CapabilityAvailability::available();
    std::vector<OrvelEvent> events;
    NotificationsModel model{NotificationsModel::Wiring{
        .recordEvent = [&](const OrvelEvent& e) { events.push_back(e); },
        .executor = split,
        .clock = std::make_shared<testing::FixedClock>(at("2026-12-16T09:30:00Z"))}};
    model.attach(delivery);
    split->runAll();
    ASSERT_FALSE(model.availability().isAvailable());

    model.refreshAuthorization();             // reads before the grant
    model.requestAccess(at("2026-12-16T09:31:00Z"));
    // Finished jobs leave the queue, so index 0 is the next waiting job each time: first the early
    // refresh, which still reads needsPermission, then the request.
    split->runJob(0);
    split->runJob(0);                         // the owner grants
    model.refreshAuthorization();             // reads after it
    split->runJob(0);
    // Continuations are numbered in the order their jobs ran: 0 is the early refresh, 1 the
    // answer, 2 the later refresh. After this one the model already knows it is allowed, yet the
    // answer that follows must still be journaled as a grant.
    split->runContinuation(2);                // the later refresh lands first
    split->runContinuation(1);                // then the answer
    // Delivers the old needsPermission reading. Accepting it because it arrives last would undo
    // the grant, so a reading has to be judged by when it was made.
    split->runAll();                          // the earliest read last
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].audit->action, "notifications.access.grant");
    EXPECT_TRUE(model.availability().isAvailable());
}

TEST_F(NotificationsModelTest, PermissionQuietAndHoldingSentences) {
    using C = PermissionDenial::Capability;
    for (const auto& [availability, sentence] : std::vector<std::pair<CapabilityAvailability, std::string>>{
             {CapabilityAvailability::needsPermission(C::notifications),
              "Orvel has not asked yet, so it cannot interrupt you. Nothing is being sent, and nothing is being "
              "queued up to send later."},
             {CapabilityAvailability::denied({C::notifications, false}),
              "Orvel is not allowed to interrupt you. Allow Orvel to notify you when prompted."},
             {CapabilityAvailability::unsupported("No service."), "No service."},
             {CapabilityAvailability::available(), "Orvel may interrupt you."},
         })
        EXPECT_EQ(NotificationsModel::permissionSentence(availability), sentence);

    EXPECT_EQ(model.quietSentence(), "Nothing has needed to interrupt you since Orvel started.");
    // The block runs 90 minutes from 09:00, so it ends at 10:30, and the fixture's clock at 09:30
    // falls inside it. The quiet sentence then joins the holding text to the sentence the focus
    // model supplies.
    focus->block = FocusSession::make("f", 90, std::nullopt, FocusSession::Origin::adHoc, at("2026-12-16T09:00:00Z"),
                                      std::nullopt);
    const std::string holding =
        "You are holding time until 10:30\u202fAM, so Orvel is not interrupting you — and it has not changed anything "
        "else on this computer. ";
    EXPECT_EQ(NotificationsModel::holdingSentence(*focus->block), holding);
    EXPECT_EQ(model.quietSentence(), holding + "Nothing has needed to interrupt you yet.");
    focus->block.reset();
    pass(brief({}), "2026-12-16T09:30:00Z");
    EXPECT_EQ(model.quietSentence(), "1 notification since Orvel started.");
    delivery->state = CapabilityAvailability::unsupported("No service.");
    model.refreshAuthorization();
    executor->runAll();
    // One notice has been sent by now, but a missing service takes precedence over the count.
    EXPECT_EQ(model.quietSentence(), "No service.");
}

TEST_F(NotificationsModelTest, ThePaneShowsPermissionReachAndSession) {
    RulesModel rulesModel{RulesModel::Wiring{.recordEvent = {}, .onChange = {}, .executor = executor, .now = {}}};
    auto pane = presentNotificationPane(model, rulesModel);
    EXPECT_EQ(pane.permission.symbol, "checkmark.seal");
    EXPECT_FALSE(pane.permission.offersAsk);
    EXPECT_EQ(pane.levels.value, "Critical and Important");
    EXPECT_EQ(pane.levels.quotedRule, std::nullopt);
    EXPECT_EQ(pane.levels.assumption, "No rule. Orvel assumes Critical and Important — Routine and Archive never interrupt.");
    EXPECT_FALSE(pane.saveEnabled);  // no rule store yet

    rulesModel.attach(rules);
    // Spaces alone do not make a rule, so saving stays off even with a store attached.
    rulesModel.setNotifyingEntry("   ");
    rulesModel.setNotifyingLevelsEntry({});
    EXPECT_FALSE(presentNotificationPane(model, rulesModel).saveEnabled);
    // No level is chosen, yet this can be saved: an empty set is a valid rule meaning that nothing
    // interrupts. The words of the rule are what enable saving.
    rulesModel.setNotifyingEntry("Never interrupt me.");
    EXPECT_TRUE(presentNotificationPane(model, rulesModel).saveEnabled);
    rulesModel.saveNotifyingLevels(at("2026-12-16T09:30:00Z"));
    executor->runAll();
    model.reloadPolicy();
    executor->runAll();
    pane = presentNotificationPane(model, rulesModel);
    EXPECT_EQ(pane.levels.value, "Nothing interrupts you");
    EXPECT_EQ(pane.levels.quotedRule, "“Never interrupt me.”");
    // Archive cannot be switched on: asking for it returns the set unchanged, which agrees with
    // the pane's statement that Archive never interrupts.
    EXPECT_EQ(flippedLevels({}, InterruptionLevel::archive, true), std::set<InterruptionLevel>{});

    delivery->state = CapabilityAvailability::denied({PermissionDenial::Capability::notifications, true});
    model.refreshAuthorization();
    executor->runAll();
    pane = presentNotificationPane(model, rulesModel);
    EXPECT_EQ(pane.permission.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(pane.permission.color, PaletteToken::alarm);
    EXPECT_FALSE(pane.permission.offersAsk);
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// Puts the real focus session model behind the adapter in place of the fake, so the two models
// must agree on when a block runs and what it held back. No rules are attached, and the passes
// still work without them.
TEST(NotificationsFocusTest, TheFocusSessionModelHoldsBackAndCountsThroughTheAdapter) {
    auto executor = std::make_shared<testing::ManualExecutor>();
    auto clock = std::make_shared<testing::ManualScheduler>(testing::at("2026-12-16T09:00:00Z"));
    auto delivery = std::make_shared<testing::FakeDelivery>();
    // The same object serves as clock and as scheduler, so the session's idea of the time and its
    // timers cannot drift apart.
    auto sessions = std::make_shared<FocusSessionModel>([](const OrvelEvent&) {}, [] {}, clock, clock);
    const Calendar calendar("UTC", "en_US");
    ASSERT_TRUE(sessions->start(60, std::nullopt, FocusSession::Origin::adHoc, WorkingHours::stated(), clock->now(),
                                calendar));
    std::vector<OrvelEvent> events;
    NotificationsModel model{NotificationsModel::Wiring{
        .recordEvent = [&](const OrvelEvent& e) { events.push_back(e); }, .executor = executor, .clock = clock}};
    model.attach(delivery);
    model.attach(std::make_shared<FocusSessionBlocks>(sessions));
    // An empty first pass ends the first-pass state, so "x" in the next one is judged as a new
    // item and can be held back by the block. Both passes fall inside the hour that began at
    // 09:00.
    model.consider(brief({}), testing::at("2026-12-16T09:10:00Z"), calendar);
    model.consider(brief({item("x", InterruptionLevel::critical)}), testing::at("2026-12-16T09:20:00Z"), calendar);
    executor->runAll();
    EXPECT_TRUE(delivery->delivered.empty());  // even the announcement waits for the block
    // One entry for two notices held back: the block counts the item "x" but not the announcement.
    EXPECT_EQ(sessions->heldBack(), std::vector<InterruptionLevel>{InterruptionLevel::critical});
    EXPECT_TRUE(model.quietSentence().starts_with("You are holding time until 10:00"));
    EXPECT_TRUE(model.quietSentence().ends_with(sessions->heldSentence()));
}

}  // namespace
}  // namespace orvel
