/*
 * Drives RulesModel against a rule store that can be told to fail, and checks what it writes,
 * which events it records, which failure it shows and what stays in the entry fields. Work on the
 * store goes through an executor, so a test starts an operation, drains the executor and only then
 * looks at the state. The fixture's event list and change count run on through a test, so later
 * expectations depend on earlier steps. The last test feeds a model to presentRulesPane and checks
 * the text and button states the pane gets.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Notifications/RulesModel.h"
#include "OrvelUI/Notifications/RulesPanePresenter.h"
#include "Support/FixedClock.h"
#include "Support/ManualExecutor.h"
#include "Support/SplitExecutor.h"
#include "NotificationsFakes.h"

namespace orvel {
namespace {

using testing::at;

// Builds an active rule as if written earlier: a fresh identifier on each call, both times set to
// the given one, no retirement. With an office it is that office's own rule, without one a general
// rule.
Rule storedRule(std::string statement, RuleTerms terms, const char* when, std::optional<Office> office = std::nullopt) {
    return Rule{.id = RuleID::fresh(),
                .statement = std::move(statement),
                .terms = std::move(terms),
                .office = std::move(office),
                .createdAt = at(when),
                .updatedAt = at(when),
                .retiredAt = std::nullopt,
                .provenance = {}};
}

// Takes minutes since midnight, so hours(540, 1020) is 9:00 to 17:00. The result of make is
// dereferenced unchecked, so pass only a valid span, its start before its end.
RuleTerms hours(int start, int end) { return RuleTerms::officeHours(*RuleWindow::make(start, end)); }

class RulesModelTest : public ::testing::Test {
protected:
    void SetUp() override { connect(); }
    void connect() {
        model.attach(store);
        executor->runAll();
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.audit->action);
        return out;
    }
    // Runs one saving call to its end: op starts it, runAll carries out the queued work and the
    // Done callback fills answer. The callback holds a local by reference, so it has to run before
    // this returns. A model that never answers fails the expectation and counts as false.
    bool save(std::function<void(RulesModel&, RulesModel::Done)> op) {
        std::optional<bool> answer;
        op(model, [&](bool ok) { answer = ok; });
        executor->runAll();
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(false);
    }

    // These members stand before the model because its callbacks and wiring use them: they are
    // built first and destroyed after it.
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    std::shared_ptr<testing::FlakyRules> store = std::make_shared<testing::FlakyRules>();
    std::vector<OrvelEvent> events;
    int changes = 0;
    Instant now = at("2026-12-16T09:30:00Z");
    RulesModel model{RulesModel::Wiring{.recordEvent = [this](const OrvelEvent& e) { events.push_back(e); },
                                        .onChange = [this] { ++changes; },
                                        .executor = executor,
                                        .now = [] { return at("2026-12-16T09:30:00Z"); }}};
};

// The read started when the Vault opens lands after a save's own read-back:
// the rule just written stays on the pane.
TEST(RulesModelOrderTest, AReadLandingAfterASaveDoesNotHideTheNewRule) {
    auto split = std::make_shared<testing::SplitExecutor>();
    auto store = std::make_shared<testing::FlakyRules>();
    RulesModel model{RulesModel::Wiring{.recordEvent = {}, .onChange = {}, .executor = split, .now = {}}};
    model.attach(store);
    model.setStandingEntry("My family is most important.");
    model.saveStanding(at("2026-12-16T09:30:00Z"));
    // Both the read from attach and the save run their jobs first, then their continuations in
    // reverse. The save's result thus reaches the model before that of the older read, which must
    // not replace the newer list.
    split->runJobsThenContinuationsNewestFirst();
    ASSERT_EQ(model.standingRules().size(), 1u);
    EXPECT_EQ(model.standingRules()[0].statement, "My family is most important.");
    EXPECT_FALSE(model.isLoading());
}

TEST_F(RulesModelTest, SavingOfficeHoursReplacesEveryActiveOfficeHoursRuleInListOrder) {
    const auto general = storedRule("I work nine to five.", hours(540, 1020), "2026-12-01T09:00:00Z");
    const auto office =
        storedRule("At home I start at ten.", hours(600, 1080), "2026-12-02T09:00:00Z", Office::chiefOfStaff());
    const auto standing = storedRule("My family is most important.", RuleTerms::standing(), "2026-12-03T09:00:00Z");
    for (const auto& r : {general, office, standing}) store->inner.save(r);
    model.reload();
    executor->runAll();
    EXPECT_EQ(model.workingHours().citation->statement, "At home I start at ten.");  // the office's own wins

    model.setStatementEntry("  My office hours are 8 to 4.\n");
    // 8 * 60 = 480 and 16 * 60 = 960: the window checked below comes from these two entries.
    model.setStartMinuteEntry(480);
    model.setEndMinuteEntry(960);
    const int readsBefore = store->reads;
    EXPECT_TRUE(save([&](RulesModel& m, RulesModel::Done d) { m.saveOfficeHours(now, d); }));

    // The new rule is written before the old ones are retired, so a failure between the two steps
    // leaves a rule in force rather than none.
    EXPECT_EQ(actions(), (std::vector<std::string>{"rule.create", "rule.retire", "rule.retire"}));
    EXPECT_EQ(events[0].summary, "Wrote a rule: “My office hours are 8 to 4.”");
    EXPECT_EQ(events[0].kind, OrvelEventKind::userAction);
    EXPECT_EQ(events[0].subject->kind, OrvelReference::Kind::rule);
    EXPECT_EQ(events[1].summary,
              "Replaced a rule: “I work nine to five.”. It no longer applies and is still in the Vault.");
    EXPECT_EQ(events[2].office, Office::chiefOfStaff());
    EXPECT_EQ(store->reads - readsBefore, 1);
    // Attaching and reloading did not raise the count; the save raised it once although it touched
    // three rules.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.state().statementEntry, "");
    EXPECT_EQ(model.state().endMinuteEntry, 960);  // the times stay
    EXPECT_EQ(model.officeHoursRules().size(), 1u);
    EXPECT_EQ(model.workingHours().window, *RuleWindow::make(480, 960));
    EXPECT_EQ(model.standingRules().size(), 1u);  // standing rules are never replaced
    const auto written = model.officeHoursRules().front();
    EXPECT_EQ(written.statement, "My office hours are 8 to 4.");
    // The new rule is general, yet it replaced the office's own rule as well as the general one.
    EXPECT_EQ(written.office, std::nullopt);
    EXPECT_EQ(*written.provenance.source.humanActor(), OrvelActor::user());
    EXPECT_EQ(written.id.rawValue.size(), 36u);
}

TEST_F(RulesModelTest, RefusedEntriesWriteNothing) {
    // Without an expected failure the loop checks only the answer and the number of events. The
    // accepted case shows that the limits are inclusive: 0 to 1440 passes, while 1441, -1 and an
    // end equal to the start do not.
    struct Case {
        const char* name;
        std::string sentence;
        int start, end;
        std::optional<std::string> failure;
    };
    for (const auto& c : std::vector<Case>{
             {"blank", " \t\n ", 480, 1080, std::nullopt},
             {"whole day", "Always.", 0, 1440, std::nullopt},  // valid: written
             {"past midnight", "Late.", 480, 1441, "Those hours do not make a day."},
             {"empty span", "Never.", 600, 600, "Those hours do not make a day."},
             {"backwards", "Backwards.", 700, 600, "Those hours do not make a day."},
             {"negative", "Early.", -1, 600, "Those hours do not make a day."},
         }) {
        events.clear();
        model.setStatementEntry(c.sentence);
        model.setStartMinuteEntry(c.start);
        model.setEndMinuteEntry(c.end);
        const bool ok = save([&](RulesModel& m, RulesModel::Done d) { m.saveOfficeHours(now, d); });
        // The name is a const char*, so building a std::string makes this a comparison of text and
        // not of pointers.
        const bool written = c.name == std::string("whole day");
        EXPECT_EQ(ok, written) << c.name;
        EXPECT_EQ(events.size(), written ? 1u : 0u) << c.name;
        if (c.failure) {
            EXPECT_EQ(model.lastFailure()->summary, *c.failure) << c.name;
            // The four refused spans share one summary; the preserved sentence shows that the
            // failure belongs to this case and is not left from the one before.
            EXPECT_EQ(model.lastFailure()->preservedInput, c.sentence) << c.name;
            EXPECT_EQ(model.state().statementEntry, c.sentence) << c.name;  // kept on screen
        }
    }

    model.setNotifyingEntry("Archive too.");
    model.setNotifyingLevelsEntry({InterruptionLevel::critical, InterruptionLevel::archive});
    EXPECT_FALSE(save([&](RulesModel& m, RulesModel::Done d) { m.saveNotifyingLevels(now, d); }));
    EXPECT_EQ(model.lastFailure()->summary, "Archive cannot interrupt you.");
    EXPECT_EQ(model.lastFailure()->actor, OrvelActor::user());

    // An empty set is a rule that lets nothing interrupt.
    model.setNotifyingLevelsEntry({});
    // The sentence is not entered again: the refused save kept it in its field, and the new rule
    // cites that text.
    EXPECT_TRUE(save([&](RulesModel& m, RulesModel::Done d) { m.saveNotifyingLevels(now, d); }));
    EXPECT_TRUE(model.delivery().levels.levels().empty());
    EXPECT_EQ(model.delivery().levelsCitation->statement, "Archive too.");
    EXPECT_EQ(model.lastFailure(), std::nullopt);
}

TEST_F(RulesModelTest, StoreFailuresAreRecordedAndKeepTheEntry) {
    // This model is never attached, so it has no store. It shares the fixture's executor and event
    // list, which lets the checks below see what it queues or records.
    RulesModel closed{RulesModel::Wiring{.recordEvent = [this](const OrvelEvent& e) { events.push_back(e); },
                                         .onChange = [this] { ++changes; },
                                         .executor = executor,
                                         .now = {}}};
    closed.setStandingEntry("Be kind.");
    std::optional<bool> answer;
    closed.saveStanding(now, [&](bool ok) { answer = ok; });
    // The answer is there although the executor was not drained: without a store, the refusal is
    // given within the call itself.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(closed.lastFailure()->summary, "That rule was not saved — the Vault is not open yet.");
    EXPECT_EQ(closed.state().standingEntry, "Be kind.");
    closed.retire(storedRule("x", RuleTerms::standing(), "2026-12-01T09:00:00Z"), now, false);
    EXPECT_EQ(executor->pending(), 0u);  // nothing at all without a store

    store->failSave = true;
    model.setStandingEntry("Be kind.");
    EXPECT_FALSE(save([&](RulesModel& m, RulesModel::Done d) { m.saveStanding(now, d); }));
    EXPECT_EQ(model.lastFailure()->summary, "That rule was not saved.");
    EXPECT_EQ(model.lastFailure()->detail, "The disk is full.");
    EXPECT_EQ(model.state().standingEntry, "Be kind.");
    EXPECT_TRUE(events.empty());

    store->failSave = false;
    store->failRead = true;
    model.reload();
    executor->runAll();
    EXPECT_EQ(model.lastFailure()->summary, "Orvel could not read your rules.");
    EXPECT_EQ(model.lastFailure()->severity, FailureSeverity::degraded);
    store->failRead = false;
    model.reload();
    executor->runAll();
    EXPECT_EQ(model.lastFailure(), std::nullopt);
}

TEST_F(RulesModelTest, AReplacingSaveWhoseRetirementFailedSaysTheOldRuleStillApplies) {
    const auto old =
        storedRule("In this office I start at ten.", hours(600, 1080), "2026-12-02T09:00:00Z", Office::chiefOfStaff());
    store->inner.save(old);
    // The fake picks the rules to fail by their statement, so this retirement fails while the save
    // of the new rule goes through.
    store->failRetire = {old.statement};
    model.reload();
    executor->runAll();

    model.setStatementEntry("My office hours are 8 to 6.");
    // True: the new rule was written (and journaled); false would say nothing was.
    EXPECT_TRUE(save([&](RulesModel& m, RulesModel::Done d) { m.saveOfficeHours(now, d); }));

    // The old one is not retired, still governs, and the re-read of the
    // same save does not hide that.
    EXPECT_EQ(actions(), (std::vector<std::string>{"rule.create"}));
    ASSERT_TRUE(model.lastFailure());
    EXPECT_EQ(model.lastFailure()->summary,
              "Your new rule was saved, but the rule it replaces was not retired and still applies: “In this office I "
              "start at ten.”.");
    // The old rule belongs to an office and the new one to none. The office's own takes
    // precedence, so the old one still sets the working hours.
    EXPECT_EQ(model.workingHours().citation->statement, old.statement);
    EXPECT_EQ(model.officeHoursRules().size(), 2u);
    EXPECT_EQ(model.state().statementEntry, "");  // saved: typing it again would write it twice
    EXPECT_EQ(changes, 1);

    // A plain retirement that fails says so and re-reads nothing.
    const int reads = store->reads;
    model.retire(old, now, false);
    executor->runAll();
    EXPECT_EQ(model.lastFailure()->summary, "That rule was not retired. It still applies.");
    EXPECT_EQ(store->reads, reads);
}

// When the save's re-read fails too, neither failure hides the other.
TEST_F(RulesModelTest, AStillApplyingRuleStaysShownWhenTheRereadFailsToo) {
    const auto old = storedRule("I start at ten.", hours(600, 1080), "2026-12-02T09:00:00Z");
    store->inner.save(old);
    store->failRetire = {old.statement};
    model.reload();
    executor->runAll();
    // Set only after the reload has landed, so it is the save's own read-back that fails, on top
    // of the failed retirement.
    store->failRead = true;

    model.setStatementEntry("My office hours are 8 to 6.");
    EXPECT_TRUE(save([&](RulesModel& m, RulesModel::Done d) { m.saveOfficeHours(now, d); }));
    ASSERT_TRUE(model.lastFailure());
    EXPECT_EQ(model.lastFailure()->summary,
              "Your new rule was saved, but the rule it replaces was not retired and still applies: “I start at ten.”. "
              "Orvel could not read your rules.");
    const auto detail = model.lastFailure()->detail.value_or("");
    EXPECT_NE(detail.find("The rule table is locked."), std::string::npos) << detail;
}

TEST_F(RulesModelTest, RetireAndRestate) {
    const auto rule = storedRule("My family is most important.", RuleTerms::standing(), "2026-12-01T09:00:00Z");
    store->inner.save(rule);
    model.reload();
    executor->runAll();

    std::optional<bool> same;
    // The text differs only by the spaces around it, so after trimming there is nothing to
    // rewrite: the answer is false, given without draining the executor, and no event is recorded.
    model.restate(rule, "  My family is most important.  ", now, [&](bool ok) { same = ok; });
    EXPECT_EQ(same, false);
    EXPECT_TRUE(events.empty());

    EXPECT_TRUE(save([&](RulesModel& m, RulesModel::Done d) { m.restate(rule, "Family first.", now, d); }));
    const auto restated = model.standingRules().front();
    // Restating edits the same record: the identifier and creation time stay, and of its times
    // only updatedAt moves.
    EXPECT_EQ(restated.id, rule.id);
    EXPECT_EQ(restated.createdAt, rule.createdAt);
    EXPECT_EQ(restated.updatedAt, now);
    EXPECT_EQ(events.back().summary, "Rewrote a rule: “Family first.”");
    EXPECT_EQ(events.back().audit->action, "rule.update");

    model.retire(restated, now, false);
    executor->runAll();
    EXPECT_EQ(events.back().summary,
              "Retired a rule: “Family first.”. It no longer applies and is still in the Vault.");
    EXPECT_EQ(events.back().audit->rollback,
              "Write the rule again; the retired one stays readable in the Vault and in an export.");
    EXPECT_TRUE(model.standingRules().empty());
    // One for the rewrite and one for the retirement; the refused restatement added none.
    EXPECT_EQ(changes, 2);
}

TEST(RulesPanePresenterTest, InForceCardPickerMinutesAndButtons) {
    auto executor = std::make_shared<testing::ManualExecutor>();
    auto store = std::make_shared<testing::InMemoryRules>();
    RulesModel model{RulesModel::Wiring{.recordEvent = {}, .onChange = {}, .executor = executor, .now = {}}};

    auto pane = presentRulesPane(model);
    EXPECT_TRUE(pane.vaultClosed);
    EXPECT_EQ(pane.inForce.quotedRule, std::nullopt);
    EXPECT_EQ(pane.inForce.assumption, "No rule. Orvel assumes 8:00 AM to 6:00 PM.");
    model.setStatementEntry("Nine to five.");
    EXPECT_FALSE(presentRulesPane(model).saveEnabled);  // no Vault yet

    model.attach(store);
    executor->runAll();
    // Blank covers more than ASCII spaces: the no-break space U+00A0 and the em space U+2003 also
    // keep both buttons off, while a lone newline turns them on.
    for (const auto& [text, enabled] : std::vector<std::pair<std::string, bool>>{
             {" \t ", false}, {"\u00a0\u2003", false}, {" x ", true}, {"\n", true}}) {
        model.setStatementEntry(text);
        model.setStandingEntry(text);
        EXPECT_EQ(presentRulesPane(model).saveEnabled, enabled) << text;
        EXPECT_EQ(presentRulesPane(model).writeEnabled, enabled) << text;
    }

    const auto inForce = storedRule("I work nine to five.", hours(540, 1020), "2026-12-01T09:00:00Z");
    store->save(inForce);
    model.reload();
    executor->runAll();
    pane = presentRulesPane(model);
    EXPECT_EQ(pane.inForce.quotedRule, "“I work nine to five.”");
    // U+202F, the narrow no-break space, stands between time and AM or PM, so an ordinary space
    // would not match. Minute 1020 is 17:00, shown as 5:00.
    EXPECT_EQ(pane.inForce.timesLine,
              "Today runs 9:00\u202fAM to 5:00\u202fPM. The brief says so on every focus window.");
    EXPECT_EQ(pane.inForce.removes, inForce);

    EXPECT_EQ(ruleCited({inForce}, RuleID("elsewhere")), std::nullopt);  // no match: no Remove button
    // 1440, the end of the day, is shown as 0, since the minutes of a day run from 0 to 1439.
    for (const auto& [minute, shown] : std::vector<std::pair<int, int>>{{480, 480}, {1439, 1439}, {1440, 0}, {0, 0}})
        EXPECT_EQ(pickerMinute(minute), shown) << minute;
    // 23 * 60 + 59 = 1439; a missing hour counts as 0, so 15 minutes alone give 15.
    EXPECT_EQ(minuteOfDay(23, 59), 1439);
    EXPECT_EQ(minuteOfDay(std::nullopt, 15), 15);
}

}  // namespace
}  // namespace orvel
