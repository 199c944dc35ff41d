/*
 * Runs the real app against a Vault, a calendar file and settings prepared beforehand, then
 * follows one focus block from the Today page to the journal. The preparation must come first,
 * because the app is expected to find the meeting, the task and the saved music link when it
 * opens. After that the test clicks real buttons, turning the event loop until the page catches
 * up. Results are read in three places: the widgets, the list of links handed over, and the Vault
 * reopened from disk.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <fstream>

#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

bool focusWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Writes an instant in the calendar format's UTC form: 5 March 2025, 07:08:09 becomes
// 20250305T070809Z. The parts must come from a UTC calendar, since the closing Z declares them to
// be UTC.
std::string focusIcsStamp(Instant t) {
    auto parts = Calendar("UTC", "en_US").parts(t);
    char out[32];
    std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02dZ", parts.year, parts.month, parts.day, parts.hour,
                  parts.minute, parts.second);
    return out;
}

void focusShot(QWidget& w, const char* name) {
    if (const char* folder = std::getenv("ORVEL_TEST_SCREENSHOTS"); folder && *folder)
        w.grab().save(QString::fromStdString((fs::path(folder) / name).string()));
}

// The real app: a 25-minute block from Today, the saved link handed to the
// desktop, a meeting ten minutes ahead on the card, and the ledger's sheet.
TEST(FocusApp, StartsABlockHandsTheLinkOnShowsTheMeetingAndOpensTheLedger) {
    TemporaryDirectory temp;
    const auto clock = SystemClock::shared();
    const auto now = clock->now();
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    settings->setString(FocusMusicModel::urlKey, "spotify:playlist:37i9dQZF1DX8Uebhn9wzrS");
    settings->setString(FocusMusicModel::labelKey, "Dark cello");

    fs::create_directories(temp / "calendars");
    {
        // Binary mode keeps each \r\n as written on platforms that translate line ends. The
        // meeting starts 600 seconds from now and ends at 2400, so it lasts thirty minutes. The
        // inner scope closes the file before the app reads it.
        std::ofstream ics(temp / "calendars" / "budget.ics", std::ios::binary);
        ics << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:budget-1\r\n"
            << "DTSTAMP:" << focusIcsStamp(now) << "\r\nDTSTART:" << focusIcsStamp(now + 600) << "\r\nDTEND:"
            << focusIcsStamp(now + 2400) << "\r\nSUMMARY:Budget <b>review</b>\r\n"
            << "ATTENDEE;CN=Ana Ruiz:mailto:ana@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    }
    ChosenFolders(settings, ChosenFolders::calendarKey).set({temp / "calendars"});
    {
        // The Vault is opened in its own scope, so this handle is gone before the app opens the
        // same folder. The task names the meeting's attendee and is due in an hour.
        auto vault = openVault(VaultLocation(temp / "vault"), *clock);
        vault.store->tasks()->save(NextAction{.id = TaskID("deck"), .title = "Send Ana Ruiz the deck", .dueBy = now + 3600.0});
    }

    std::vector<std::string> opened;
    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")};
    // Records the link instead of opening it on the desktop. The list is declared before the app,
    // so it outlives the callback's owner.
    options.openLink = [&](const std::string& link) {
        opened.push_back(link);
        return true;
    };
    OrvelApp app(options);
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(focusWaitFor([&] { return settled; }));
    app.show("chiefOfStaff");
    auto& window = app.window();
    window.resize(1180, 1400);

    // The preset buttons share one object name and differ in their "minutes" property.
    // findChildren also returns widgets that are not on screen, so this works without showing the
    // window.
    auto preset = [&]() -> QPushButton* {
        for (auto* b : window.findChildren<QPushButton*>(QStringLiteral("focusPreset")))
            if (b->property("minutes").toInt() == 25) return b;
        return nullptr;
    };
    ASSERT_TRUE(focusWaitFor([&] { return preset() != nullptr; }));
    ASSERT_TRUE(focusWaitFor([&] { return window.findChild<QWidget*>(QStringLiteral("meetingPrepCard")) != nullptr; }));
    auto* title = window.findChild<QLabel*>(QStringLiteral("meetingPrepTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Budget <b>review</b>"));  // plain text, not markup
    EXPECT_EQ(title->textFormat(), Qt::PlainText);

    preset()->click();
    // Looked up anew each time, so a card that is rebuilt when the block starts is still found.
    // Before the property is set, toBool() gives false.
    auto card = [&] { return window.findChild<QWidget*>(QStringLiteral("focusCard")); };
    ASSERT_TRUE(focusWaitFor([&] { return card() && card()->property("running").toBool(); }));
    // Exactly one link, and the same text that was saved in the settings.
    EXPECT_EQ(opened, std::vector<std::string>{"spotify:playlist:37i9dQZF1DX8Uebhn9wzrS"});
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    focusShot(window, "focus-running.png");

    // Reopens the Vault on each call, so a match shows the entry was stored and not merely held by
    // the running app. It looks at no more than 200 events, and those without an audit part are
    // skipped.
    auto journalHas = [&](const std::string& action) {
        auto vault = openVault(VaultLocation(temp / "vault"), *clock);
        for (const auto& e : vault.store->journal()->events(std::nullopt, std::nullopt, std::nullopt, 200))
            if (e.audit && e.audit->action == action) return true;
        return false;
    };
    ASSERT_TRUE(focusWaitFor([&] { return journalHas("focus.music.start"); }));
    // Checked once without waiting: both entries must already be stored by the time the music
    // entry is.
    EXPECT_TRUE(journalHas("focus.session.start"));
    EXPECT_TRUE(journalHas("meeting.prepared"));

    auto* footer = window.findChild<QPushButton*>(QStringLiteral("missLedgerFooter"));
    ASSERT_NE(footer, nullptr);
    footer->click();
    auto sheet = [&] { return window.findChild<QDialog*>(QStringLiteral("missLedgerSheet")); };
    // Waits for the headline inside the sheet as well, so the picture is not taken of a sheet
    // still without its content.
    ASSERT_TRUE(focusWaitFor([&] { return sheet() && sheet()->findChild<QWidget*>(QStringLiteral("missLedgerHeadline")); }));
    focusShot(*sheet(), "ledger.png");
    sheet()->accept();
    app.stop();
}

}  // namespace
}  // namespace orvel::testing
