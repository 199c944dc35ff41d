#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include "OrvelConnectors/Notifications/ConsentedNotificationCenter.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/Views/BriefItemList.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateSessionBus.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

bool notificationsWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// The Promote button over the Today card whose headline is `headline`:
// the card is made current in its list, so it carries the real buttons.
QPushButton* promoteButtonOf(QWidget& window, const QString& headline) {
    for (auto* list : window.findChildren<views::FittedListView*>(QStringLiteral("briefItemList"))) {
        if (!list->isVisible()) continue;
        const auto& rows = static_cast<views::BriefCardListModel*>(list->model())->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (QString::fromStdString(rows[i].headline) != headline) continue;
            const auto index = list->model()->index(static_cast<int>(i), 0);
            if (list->currentIndex() != index) list->setCurrentIndex(index);
            for (int k = 0; k < 3; ++k) QApplication::processEvents();
            auto* editor = list->indexWidget(index);
            return editor ? editor->findChild<QPushButton*>(QStringLiteral("cardPromote")) : nullptr;
        }
    }
    return nullptr;
}

// The real app on a bus of its own with a notification service of the
// test's own: the owner has allowed interruptions, is always on and lets only
// critical things through. Promoting a routine task to critical makes it a
// new item the next pass delivers once; the other routine task is held back
// below the bar, journaled once for the miss ledger.
TEST(NotificationsApp, DeliversACriticalItemOnceAndLedgersARoutineOne) {
    PrivateSessionBus bus(false);
    bus.exportToEnvironment();
    FakeNotificationServer server(bus.address(), false);

    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    settings->setBoolean(ConsentedNotificationCenter::allowedKey, true);
    const auto clock = SystemClock::shared();
    const auto now = clock->now();
    {
        auto vault = openVault(VaultLocation(temp / "vault"), *clock);
        vault.store->rules()->save(Rule{.id = RuleID("always"),
                                        .statement = "I am always on.",
                                        .terms = RuleTerms::officeHours(*RuleWindow::make(0, 1440)),
                                        .office = std::nullopt,
                                        .createdAt = now,
                                        .updatedAt = now,
                                        .retiredAt = std::nullopt,
                                        .provenance = {}});
        vault.store->rules()->save(Rule{.id = RuleID("critical"),
                                        .statement = "Only interrupt me for something critical.",
                                        .terms = RuleTerms::notifications(
                                            *NotifyingLevels::make({InterruptionLevel::critical})),
                                        .office = std::nullopt,
                                        .createdAt = now,
                                        .updatedAt = now,
                                        .retiredAt = std::nullopt,
                                        .provenance = {}});
        vault.store->tasks()->save(NextAction{.id = TaskID("plants"), .title = "Water the plants", .isFlagged = true});
        vault.store->tasks()->save(NextAction{.id = TaskID("shed"), .title = "Tidy the shed", .isFlagged = true});
    }

    {
        OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")});
        app.start();
        bool settled = false;
        app.whenVaultSettles([&] { settled = true; });
        ASSERT_TRUE(notificationsWaitFor([&] { return settled; }));
        // The first pass has been made once the pane says why the morning's
        // announcement was held back: it is important, and only critical may interrupt.
        app.show("settings");
        auto* tabs = app.window().findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(2);
        auto withholding = [&] { return app.window().findChild<QLabel*>(QStringLiteral("notificationWithholding")); };
        ASSERT_TRUE(notificationsWaitFor([&] { return withholding() != nullptr; }));
        EXPECT_EQ(withholding()->text().toStdString(),
                  "Important does not interrupt you. Your rule “Only interrupt me for something critical.” allows "
                  "Critical.");
        EXPECT_TRUE(server.calls().empty());

        // Promoted twice on screen, the plants become critical: a new item at
        // a level that may interrupt.
        app.show("chiefOfStaff");
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(notificationsWaitFor([&] {
                auto* b = promoteButtonOf(app.window(), QStringLiteral("Water the plants"));
                return b && b->isEnabled();
            }));
            promoteButtonOf(app.window(), QStringLiteral("Water the plants"))->click();
            for (int k = 0; k < 5; ++k) QApplication::processEvents();
        }
        if (!notificationsWaitFor([&] { return server.calls().size() == 1; })) {
            // Say what the pane says about it.
            app.show("settings");
            if (auto* again = app.window().findChild<QTabBar*>()) again->setCurrentIndex(2);
            for (int k = 0; k < 20; ++k) QApplication::processEvents(QEventLoop::AllEvents, 50);
            for (const char* name : {"notificationQuiet", "notificationWithholding", "notificationFailure"})
                if (auto* label = app.window().findChild<QWidget*>(QString::fromLatin1(name)))
                    for (auto* l : label->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                        ADD_FAILURE() << name << ": " << l->text().toStdString();
            if (auto* label = app.window().findChild<QLabel*>(QStringLiteral("notificationWithholding")))
                ADD_FAILURE() << label->text().toStdString();
            if (auto* label = app.window().findChild<QLabel*>(QStringLiteral("notificationQuiet")))
                ADD_FAILURE() << label->text().toStdString();
            FAIL() << "nothing was delivered";
        }
        EXPECT_EQ(server.calls()[0].title, "Something critical is on your brief");
        EXPECT_EQ(server.calls()[0].hints.at("orvel.reference.id"), "task.plants");
        EXPECT_EQ(server.calls()[0].body.find("Water"), std::string::npos);  // never what it says

        // A rebuild delivers nothing new.
        auto* refresh = app.window().findChild<QAction*>(QStringLiteral("refreshAction"));
        ASSERT_NE(refresh, nullptr);
        refresh->trigger();
        for (int k = 0; k < 40; ++k) QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(server.calls().size(), 1u);
        if (const char* keep = std::getenv("ORVEL_KEEP_SCREENSHOTS"); keep && *keep) {
            app.window().grab().save(QString::fromUtf8(keep) + QStringLiteral("/notifications-today-app.png"));
            app.show("settings");
            for (int k = 0; k < 10; ++k) QApplication::processEvents(QEventLoop::AllEvents, 50);
            if (auto* shown = app.window().findChild<QTabBar*>()) {
                for (const auto& [index, name] : {std::pair{2, "notifications"}, std::pair{1, "rules"}}) {
                    shown->setCurrentIndex(index);
                    for (int k = 0; k < 10; ++k) QApplication::processEvents(QEventLoop::AllEvents, 50);
                    app.window().grab().save(QString::fromUtf8(keep) + "/settings-" + name + "-app.png");
                }
            }
        }
        app.stop();
    }

    // Launched again the same day: the first pass finds both tasks already
    // in the miss ledger and journals neither again.
    {
        OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")});
        app.start();
        bool settled = false;
        app.whenVaultSettles([&] { settled = true; });
        ASSERT_TRUE(notificationsWaitFor([&] { return settled; }));
        app.show("settings");
        auto* tabs = app.window().findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(2);
        ASSERT_TRUE(notificationsWaitFor(
            [&] { return app.window().findChild<QLabel*>(QStringLiteral("notificationWithholding")) != nullptr; }));
        for (int k = 0; k < 20; ++k) QApplication::processEvents(QEventLoop::AllEvents, 20);
        app.stop();
    }

    // The routine task is in the miss ledger, once, below the bar.
    auto vault = openVault(VaultLocation(temp / "vault"), *clock);
    const auto events = vault.store->journal()->events(std::nullopt, std::nullopt, std::nullopt, 500);
    std::vector<std::string> held;
    for (const auto& e : events)
        if (e.audit && e.audit->action == MissLedger::auditAction) held.push_back(e.summary + " " + *e.audit->result);
    std::sort(held.begin(), held.end());
    // The plants were below the bar on the first pass too, before they were promoted.
    EXPECT_EQ(held, (std::vector<std::string>{"Tidy the shed belowTheBar:routine", "Water the plants belowTheBar:routine"}));
    int delivered = 0;
    for (const auto& e : events) delivered += e.audit && e.audit->action == "notification.deliver";
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace orvel::testing
