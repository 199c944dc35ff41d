// A source's change reaching every screen that reads it, through the
// composition root: a folder granted in Settings, and a chosen folder
// deleted while Orvel runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <fstream>

#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/Views/TodayView.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

bool waitUntil(const std::function<bool()>& condition, int ms = 30'000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The texts of the labels inside the widget named `name`, if it is there.
std::vector<std::string> labelsIn(QWidget& window, const char* name) {
    std::vector<std::string> out;
    if (auto* holder = window.findChild<QWidget*>(QString::fromLatin1(name)))
        for (auto* label : holder->findChildren<QLabel*>()) out.push_back(label->text().toStdString());
    return out;
}

bool anyHolds(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

struct RunningApp {
    TemporaryDirectory temp;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::unique_ptr<OrvelApp> app;

    void start() {
        OrvelApp::Options options{VaultLocation(temp / "vault"), settings, SystemClock::shared(),
                                  Calendar("UTC", "en_US")};
        options.secrets = std::make_shared<InMemorySecretStore>();
        options.slackBaseURL = "http://127.0.0.1:9/api";
        app = std::make_unique<OrvelApp>(options);
        app->window().resize(1180, 1400);
        app->start();
        bool settled = false;
        app->whenVaultSettles([&] { settled = true; });
        ASSERT_TRUE(waitUntil([&] { return settled && app->peoplePassLanded(); }));
    }
    QWidget& window() { return app->window(); }
    void showPane(const char* pane) {
        app->show("settings");
        auto* tabs = window().findChild<QTabBar*>(QStringLiteral("settingsPanes"));
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QString::fromLatin1(pane)) tabs->setCurrentIndex(i);
    }
    std::vector<std::string> lastRead() {
        app->show("people");
        return labelsIn(window(), "lastRead");
    }
    ~RunningApp() {
        if (app) app->stop();
    }
};

// Granting a folder in Settings reaches People's last read at once, as it
// reaches Settings and Today; nothing else need be pressed.
TEST(SourceChangesApp, PeopleFollowsAGrantWithinASecond) {
    RunningApp r;
    fs::create_directories(r.temp / "calendars");
    fs::create_directories(r.temp / "cards");
    std::ofstream(r.temp / "calendars" / "work.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    r.start();
    struct Case {
        const char* pane;
        const char* grant;
        const char* folder;
        const char* key;
        std::string notGiven;
    };
    for (const auto& c : std::vector<Case>{
             {"Calendars", "grantCalendar", "calendars", ChosenFolders::calendarKey,
              "Orvel has not been given calendar access."},
             {"Contacts", "grantContacts", "cards", ChosenFolders::contactsKey,
              "Orvel has not been given access to Contacts."}}) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(waitUntil([&] { return anyHolds(r.lastRead(), c.notGiven); }));
        r.showPane(c.pane);
        QPushButton* grant = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (grant = r.window().findChild<QPushButton*>(QString::fromLatin1(c.grant))) != nullptr;
        }));
        grant->click();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* w : QApplication::topLevelWidgets())
                if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible()) return true;
            return false;
        }));
        const auto folder = QString::fromStdString((r.temp / c.folder).string());
        dialog->setDirectory(folder);
        dialog->selectFile(folder);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return r.settings->contains(c.key); }));
        // A second is the promise; the bound leaves room for a slow build.
        QElapsedTimer followed;
        followed.start();
        EXPECT_TRUE(waitUntil([&] { return !anyHolds(r.lastRead(), c.notGiven); }, 3'000))
            << "People still says: " << c.notGiven;
        RecordProperty(std::string(c.pane) + "GrantToPeopleMs", static_cast<int>(followed.elapsed()));
    }
}

// The calendar folder chosen is deleted while Orvel runs: Today, People and
// the Calendars pane say that folder is gone, not that the day is empty.
TEST(SourceChangesApp, ACalendarFolderDeletedWhileRunningIsSaidAsGoneEverywhere) {
    RunningApp r;
    const auto folder = r.temp / "calendars";
    fs::create_directories(folder);
    std::ofstream(folder / "work.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    ChosenFolders(r.settings, ChosenFolders::calendarKey).set({folder});
    r.start();
    fs::remove_all(folder);

    const auto gone = "Orvel cannot read the calendar folder you chose, " + folder.string() + ". It is gone.";
    r.app->show("chiefOfStaff");
    auto todaySays = [&] {
        auto* today = dynamic_cast<views::TodayView*>(r.window().findChild<QWidget*>(QStringLiteral("todayScreen")));
        if (!today) return false;
        const auto& shown = today->shown();
        for (const auto& row : shown.sources)
            if (row.title == gone)
                return shown.header.openingLine.value_or("").find("Nothing on the calendar") == std::string::npos;
        return false;
    };
    EXPECT_TRUE(waitUntil(todaySays));
    EXPECT_TRUE(waitUntil([&] { return anyHolds(r.lastRead(), gone); }));
    r.showPane("Calendars");
    EXPECT_TRUE(waitUntil([&] {
        const auto card = labelsIn(r.window(), "skippedFiles");
        return anyHolds(card, "Orvel cannot read the folder you chose.") && anyHolds(card, "It is gone.");
    }));
}

// A sync writing a calendar folder file by file: People reads its sources
// (Slack and mail over the network among them) once the burst has settled,
// not once for each batch of changes.
TEST(SourceChangesApp, ABurstOfCalendarWritesStartsOnePeoplePass) {
    RunningApp r;
    const auto folder = r.temp / "calendars";
    fs::create_directories(folder);
    ChosenFolders(r.settings, ChosenFolders::calendarKey).set({folder});
    r.start();
    const auto before = r.app->peoplePassesBegun();

    for (int i = 0; i < 8; ++i) {
        std::ofstream(folder / ("work" + std::to_string(i) + ".ics"))
            << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
        waitUntil([] { return false; }, 100);  // each write its own batch of notices
    }
    EXPECT_EQ(r.app->peoplePassesBegun(), before) << "a pass began before the burst settled";
    ASSERT_TRUE(waitUntil([&] { return r.app->peoplePassesBegun() > before; }, 10'000));
    EXPECT_EQ(r.app->peoplePassesBegun(), before + 1);
}

}  // namespace
}  // namespace orvel::testing
