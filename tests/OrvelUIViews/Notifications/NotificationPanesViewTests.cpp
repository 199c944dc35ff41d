/*
 * Drives the notification and rules settings panes as real widgets over in-memory doubles and
 * reads back what they show. The fixture's two models share one rule store, one hand-run executor
 * and one event list, and a change in the rules model makes the notifications model reload its
 * policy. A step in these tests acts on a widget or a model, runs the executor's queued work,
 * settles Qt's events, then looks widgets up by object name. Nothing is attached until connect(),
 * so a pane can be read both before and after.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

#include "OrvelUI/Notifications/Views/NotificationSettingsPane.h"
#include "OrvelUI/Notifications/Views/RulesSettingsPane.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryRules.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

const Instant now = at("2026-12-16T09:30:00Z");

// processEvents() does not deliver deferred deletes, so they are sent by hand; without that a
// widget dropped with deleteLater() would still be found by name and the checks for null would
// fail. Several rounds run because handling one event can post another.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A delivery whose permission the test sets.
class PaneDelivery final : public NotificationDelivering {
public:
    CapabilityAvailability state = CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications);
    CapabilityAvailability authorization() const override { return state; }
    CapabilityAvailability requestAuthorization() override { return state = CapabilityAvailability::available(); }
    void deliver(const OrvelNotification&) override {}
};

// Declaration order matters: the executor and clock are copied into the models' wiring, so they
// have to be built before both models.
struct PanesFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    std::shared_ptr<InMemoryRules> store = std::make_shared<InMemoryRules>();
    std::shared_ptr<PaneDelivery> delivery = std::make_shared<PaneDelivery>();
    std::vector<OrvelEvent> events;
    NotificationsModel model{NotificationsModel::Wiring{
        .recordEvent = [this](const OrvelEvent& e) { events.push_back(e); }, .executor = executor, .clock = clock}};
    RulesModel rules{RulesModel::Wiring{.recordEvent = [this](const OrvelEvent& e) { events.push_back(e); },
                                        .onChange = [this] { model.reloadPolicy(); },
                                        .executor = executor,
                                        .now = [] { return now; }}};

    // Both models get the same store, so a rule written through one can be read through the other.
    void connect() {
        model.attach(delivery);
        model.attach(store);
        rules.attach(store);
        executor->runAll();
    }
    // Gives null when no child has both the type and the name, which the tests read as not shown.
    // A pane may replace its widgets, so look them up again after settle().
    template <class W>
    W* find(QWidget& pane, const char* name) {
        return pane.findChild<W*>(QString::fromUtf8(name));
    }
    // Puts a bar after each label, so labels A and B give A|B| and a sentence is found only if one
    // label holds all of it. The line must not be null.
    static std::string lineText(QWidget* line) {
        std::string out;
        for (auto* label : line->findChildren<QLabel*>()) out += label->text().toStdString() + "|";
        return out;
    }
};

TEST_F(PanesFixture, TheNotificationPaneFollowsThePermissionAndItsSwitchesWriteARule) {
    views::NotificationSettingsPane pane(model, rules, clock);
    pane.resize(720, 1200);
    pane.show();
    executor->runAll();
    settle();
    // Nothing attached: asking is not possible yet, nor is saving.
    ASSERT_NE(find<QPushButton>(pane, "notificationAsk"), nullptr);
    EXPECT_FALSE(find<QPushButton>(pane, "notificationAsk")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(pane, "notificationSave")->isEnabled());

    connect();
    settle();
    auto* ask = find<QPushButton>(pane, "notificationAsk");
    ASSERT_TRUE(ask->isEnabled());
    EXPECT_EQ(find<QWidget>(pane, "notificationPermission")->property("symbol").toString(), "bell.slash");
    // The double grants the request, so the pane drops the button: ask must not be used once
    // settle() has run.
    ask->click();
    executor->runAll();
    settle();
    EXPECT_EQ(find<QPushButton>(pane, "notificationAsk"), nullptr);
    EXPECT_EQ(find<QWidget>(pane, "notificationPermission")->property("symbol").toString(), "checkmark.seal");
    EXPECT_EQ(events.back().audit->action, "notifications.access.grant");

    for (const auto& [state, symbol] : std::vector<std::pair<CapabilityAvailability, const char*>>{
             {CapabilityAvailability::unsupported("No notification service."), "questionmark.circle"},
             {CapabilityAvailability::denied({PermissionDenial::Capability::notifications, true}),
              "exclamationmark.triangle.fill"}}) {
        // The permission changes behind the model's back, so refreshAuthorization() is what makes
        // it look again.
        delivery->state = state;
        model.refreshAuthorization();
        executor->runAll();
        settle();
        auto* line = find<QWidget>(pane, "notificationPermission");
        EXPECT_EQ(line->property("symbol").toString(), symbol);
        EXPECT_EQ(find<QPushButton>(pane, "notificationAsk"), nullptr);  // no button, no settings link
    }
    // Reads the state left by the loop's last pass, so the denied case has to stay last in its
    // list.
    EXPECT_NE(lineText(find<QWidget>(pane, "notificationPermission")).find("Orvel is not allowed to interrupt you."),
              std::string::npos);

    // Spaces alone keep Save disabled, whatever the switches say.
    auto* entry = find<QLineEdit>(pane, "notificationEntry");
    find<QCheckBox>(pane, "notificationSwitch:important")->click();
    find<QCheckBox>(pane, "notificationSwitch:critical")->click();
    entry->insert("   ");
    // Hands the pane the whole current text as an edit. QLineEdit does not send textEdited for
    // setText() or clear(), so a change made in code needs this signal.
    entry->textEdited(entry->text());
    settle();
    EXPECT_FALSE(find<QPushButton>(pane, "notificationSave")->isEnabled());
    entry->clear();
    entry->insert("Never interrupt me.");
    entry->textEdited(entry->text());
    settle();
    ASSERT_TRUE(find<QPushButton>(pane, "notificationSave")->isEnabled());
    find<QPushButton>(pane, "notificationSave")->click();
    executor->runAll();
    settle();
    EXPECT_EQ(rules.notifyingRules().size(), 1u);
    // The two clicks turned both switches off, so the rule carries an empty set of levels. That is
    // a written rule for silence, counted above as one, and not the same as having no rule.
    EXPECT_TRUE(rules.notifyingRules().front().terms.notifyingLevels()->levels().empty());
    EXPECT_EQ(entry->text(), "");
    const auto levels = lineText(find<QWidget>(pane, "notificationLevels"));
    EXPECT_NE(levels.find("Nothing interrupts you"), std::string::npos) << levels;
    EXPECT_NE(levels.find("“Never interrupt me.”"), std::string::npos) << levels;
}

TEST_F(PanesFixture, TheNotificationPaneLooksAsItShould) {
    connect();
    BriefItem item;
    item.id = BriefItemID("i");
    item.assignedLevel = InterruptionLevel::critical;
    DailyBrief brief;
    brief.highlights = BriefHighlights{.meetingsLeft = 2, .peopleWaiting = 1};
    model.consider(brief, now, Calendar("UTC", "en_US"));
    executor->runAll();
    views::NotificationSettingsPane pane(model, rules, clock);
    pane.resize(720, 1250);
    pane.show();
    executor->runAll();
    settle();
    expectMatchesGolden(pane, "notification-pane");
}

TEST_F(PanesFixture, TheRulesPaneWritesOfficeHoursAndShowsTheRuleInForce) {
    views::RulesSettingsPane pane(rules, clock);
    pane.resize(720, 1100);
    pane.show();
    settle();
    EXPECT_NE(find<QWidget>(pane, "rulesVaultClosed"), nullptr);
    EXPECT_NE(find<QLabel>(pane, "rulesNoneWritten"), nullptr);
    // With no store attached the fields hold the assumed day, 8:00 to 18:00, the same hours the
    // card names once the rule is removed below.
    EXPECT_EQ(find<QTimeEdit>(pane, "rulesFrom")->time(), QTime(8, 0));
    EXPECT_EQ(find<QTimeEdit>(pane, "rulesTo")->time(), QTime(18, 0));

    connect();
    settle();
    EXPECT_EQ(find<QWidget>(pane, "rulesVaultClosed"), nullptr);
    auto* statement = find<QLineEdit>(pane, "rulesStatement");
    statement->insert("I work nine to five.");
    statement->textEdited(statement->text());
    find<QTimeEdit>(pane, "rulesFrom")->setTime(QTime(9, 0));
    find<QTimeEdit>(pane, "rulesTo")->setTime(QTime(23, 59));
    // Entries are minutes since midnight: 23 * 60 + 59 = 1439, the last minute of a day. The value
    // is there with no settle() between, so the model hears of the change as it is made.
    EXPECT_EQ(rules.state().endMinuteEntry, 1439);
    find<QTimeEdit>(pane, "rulesTo")->setTime(QTime(17, 0));
    settle();
    find<QPushButton>(pane, "rulesSave")->click();
    executor->runAll();
    settle();
    // The text has a narrow no-break space before AM and PM, so a plain space here would not
    // match.
    EXPECT_EQ(find<QLabel>(pane, "rulesTimes")->text(),
              QString::fromUtf8("Today runs 9:00\u202fAM to 5:00\u202fPM. The brief says so on every focus window."));
    EXPECT_EQ(statement->text(), "");
    EXPECT_FALSE(find<QPushButton>(pane, "rulesSave")->isEnabled());

    // A day that ends before it starts is refused, said at the top.
    statement->insert("Backwards.");
    statement->textEdited(statement->text());
    find<QTimeEdit>(pane, "rulesFrom")->setTime(QTime(18, 0));
    settle();
    find<QPushButton>(pane, "rulesSave")->click();
    executor->runAll();
    settle();
    // A refused save leaves the earlier 9:00 to 17:00 rule in force, which is why there is still
    // one to remove below.
    EXPECT_NE(lineText(find<QWidget>(pane, "rulesFailure")).find("Those hours do not make a day."), std::string::npos);
    EXPECT_EQ(find<QLabel>(pane, "rulesRecovery")->text(), "Set an end time later than the start time.");

    // Remove retires the rule in force; the card goes back to the assumption.
    find<QPushButton>(pane, "rulesRemoveInForce")->click();
    executor->runAll();
    settle();
    EXPECT_EQ(find<QLabel>(pane, "rulesTimes"), nullptr);
    EXPECT_NE(lineText(find<QWidget>(pane, "rulesInForce")).find("No rule. Orvel assumes 8:00 AM to 6:00 PM."),
              std::string::npos);

    // Standing rules: written, listed with their own Remove.
    auto* standing = find<QLineEdit>(pane, "rulesStandingEntry");
    standing->insert("My family is most important.");
    standing->textEdited(standing->text());
    settle();
    find<QPushButton>(pane, "rulesWrite")->click();
    executor->runAll();
    settle();
    ASSERT_EQ(rules.standingRules().size(), 1u);
    const auto id = rules.standingRules().front().id.rawValue;
    EXPECT_NE(pane.findChild<QWidget*>(QString::fromStdString("rulesStanding:" + id)), nullptr);
    EXPECT_EQ(find<QLabel>(pane, "rulesNoneWritten"), nullptr);
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

// The two checks fail for different reasons: the first when a name has no glyph mapped to it, the
// second when the font lacks that character. Only the first character of the glyph is tried.
TEST(NotificationSymbolsTest, EverySymbolThePanesUseIsDrawnByTheFont) {
    const QFontMetrics metrics(views::font(views::text::body));
    for (const char* symbol :
         {"checkmark.seal", "bell.slash", "exclamationmark.triangle.fill", "questionmark.circle", "clock"}) {
        EXPECT_TRUE(views::hasSymbolGlyph(symbol)) << symbol;
        EXPECT_TRUE(metrics.inFont(views::symbolGlyph(symbol).at(0))) << symbol;
    }
}

}  // namespace
}  // namespace orvel::testing
