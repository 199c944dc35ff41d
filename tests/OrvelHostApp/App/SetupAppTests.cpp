// The setup area through the composition root: Slack connects to a fake
// Web API on 127.0.0.1, a calendar folder is classified, and the seeded
// Vault is exported through the save dialog; the Vault pane says there is
// no sync.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <fstream>

#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelUI/Shell/SettingsFrame.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/InMemorySecretStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/TemporaryDirectory.h"
#include "tests/OrvelConnectors/Mail/Fixtures/DovecotServer.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// The app's work is driven by this thread's event loop, so a plain sleep would stall what is being
// waited for. The result is the condition's value after the loop, even when time ran out.
bool waitUntil(const std::function<bool()>& condition, int ms = 30'000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

void screenshot(OrvelApp& app, const char* name) {
    const char* folder = std::getenv("ORVEL_SCREENSHOTS");
    // Pictures are taken only when the variable names a folder; otherwise the test runs the same
    // without them.
    if (!folder || !*folder) return;
    QApplication::processEvents();
    // A second round handles events that the first one posted, such as a repaint after a new
    // layout.
    QApplication::processEvents();
    app.window().grab().save(QString::fromStdString((fs::path(folder) / name).string()));
}

ScriptedReply reply(const std::string& body) {
    return ScriptedReply::canned(200, {{"Content-Type", "application/json"}}, body);
}

TEST(SetupAppTest, SlackConnectsACalendarIsClassifiedAndTheVaultIsExported) {
    TemporaryDirectory temp;
    LoopbackHttpServer slack;
    // Each of the forty handlers can answer any method, so the test does not depend on the order
    // or the exact number of the app's calls.
    for (int i = 0; i < 40; ++i)
        slack.enqueue(ScriptedReply::handler([](const RecordedRequest& r) {
            // Chosen by a part of the request's target, so the "/api" prefix does not matter. A
            // method not named here gets an empty list of messages.
            if (r.target.find("auth.test") != std::string::npos)
                return reply(R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme","team_id":"T1"})");
            if (r.target.find("users.list") != std::string::npos) return reply(R"({"ok":true,"members":[]})");
            if (r.target.find("users.conversations") != std::string::npos)
                return reply(R"({"ok":true,"channels":[{"id":"C1","name":"general"},{"id":"C2","name":"design"}]})");
            return reply(R"({"ok":true,"messages":[]})");
        }));
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    fs::create_directories(temp / "calendars");
    // A calendar with a name and no events. The stream is a temporary, so the file is written and
    // closed by the end of this statement.
    std::ofstream(temp / "calendars" / "work.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    // Stored in the settings before the app is built from them, so no folder has to be picked in a
    // dialog.
    ChosenFolders(settings, ChosenFolders::calendarKey).set({temp / "calendars"});

    TestAuthority authority;
    // The certificate is issued for the name "localhost", which is why that name, and not an
    // address, is typed as the mail host below.
    DovecotServer dovecot(authority.issue({"DNS:localhost"}), {{"alice", "correct horse"}});

    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")};
    auto secrets = std::make_shared<InMemorySecretStore>();
    options.secrets = secrets;
    // The app is given the authority that signed the mail server's certificate, as no system store
    // would know it.
    options.mailTrustAnchorsPEM = authority.certificatePEM();
    options.slackBaseURL = slack.url("/api");
    OrvelApp app(options);
    bool settled = false;
    // Registered before start(), so the callback is in place however early the Vault settles.
    app.whenVaultSettles([&] { settled = true; });
    app.start();
    ASSERT_TRUE(waitUntil([&] { return settled; }));

    // Looks the widget up afresh on each call and gives null while it does not exist, so the waits
    // below can poll for it as panes change.
    auto find = [&](const char* name) { return app.window().findChild<QWidget*>(QString::fromLatin1(name)); };
    // Today asks for what setup is still missing.
    app.show("chiefOfStaff");
    ASSERT_TRUE(waitUntil([&] {
        auto* coverage = find("setupCoverage");
        return coverage && coverage->isVisible();
    }));
    screenshot(app, "setup-today.png");
    app.show("settings");
    QTabBar* panes = nullptr;
    // The assignment inside the condition keeps the tab bar that was found, and it is used for
    // each later change of pane.
    ASSERT_TRUE(waitUntil([&] { return (panes = app.window().findChild<QTabBar*>(QStringLiteral("settingsPanes"))); }));

    // The Vault pane: no sync, said plainly; the export's button.
    ASSERT_TRUE(waitUntil([&] { return find("syncReason") != nullptr; }));
    EXPECT_TRUE(find("exportVault"));

    // Slack.
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::slack));
    ASSERT_TRUE(waitUntil([&] { return find("slackToken") != nullptr; }));
    auto* token = static_cast<QLineEdit*>(find("slackToken"));
    token->setText(QStringLiteral("xoxp-app-test"));
    // setText() does not emit textEdited, which Qt keeps for typing by the user, so it is emitted
    // by hand.
    Q_EMIT token->textEdited(token->text());
    static_cast<QPushButton*>(find("connectSlack"))->click();
    ASSERT_TRUE(waitUntil([&] { return find("slackConnectedCard") != nullptr && find("watchSwitch") != nullptr; }));
    screenshot(app, "setup-slack.png");

    // A mailbox on the test's own IMAP server.
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::email));
    ASSERT_TRUE(waitUntil([&] { return find("mailProvider") != nullptr; }));
    auto* provider = static_cast<QComboBox*>(find("mailProvider"));
    provider->setCurrentIndex(provider->count() - 1);  // "Other"
    // setCurrentIndex() does not emit activated, the signal for a choice made by the user. The
    // port field is waited for after it.
    Q_EMIT provider->activated(provider->count() - 1);
    ASSERT_TRUE(waitUntil([&] { return find("mailPort") != nullptr; }));
    static_cast<QLineEdit*>(find("mailHost"))->setText(QStringLiteral("localhost"));
    // The port is asked of the running server, so none is fixed in the test.
    static_cast<QLineEdit*>(find("mailPort"))->setText(QString::number(dovecot.port()));
    static_cast<QLineEdit*>(find("mailUsername"))->setText(QStringLiteral("alice"));
    static_cast<QLineEdit*>(find("mailPassword"))->setText(QStringLiteral("correct horse"));
    static_cast<QPushButton*>(find("connectMail"))->click();
    // Twice the usual limit, as this step has to log in to a real mail server.
    ASSERT_TRUE(waitUntil([&] { return find("senderEntry") != nullptr; }, 60'000));
    // Read through the test's own pointer to the store the app was given.
    EXPECT_EQ(secrets->read(SecretKey::emailPassword()), "correct horse");
    screenshot(app, "setup-email.png");

    // The calendar folder, classified.
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::calendars));
    ASSERT_TRUE(waitUntil([&] { return find("calendarRow") != nullptr; }));
    auto* level = app.window().findChild<QComboBox*>(QStringLiteral("sensitivityPicker"));
    ASSERT_TRUE(level);
    // Index 2 is the third entry. As with the mail provider, the choice needs both the new index
    // and the signal.
    level->setCurrentIndex(2);
    Q_EMIT level->activated(2);
    ASSERT_TRUE(waitUntil([&] { return find("unclassifiedBanner") == nullptr; }));
    screenshot(app, "setup-calendars.png");

    // The export, through the save dialog.
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::vault));
    ASSERT_TRUE(waitUntil([&] { return find("exportVault") != nullptr; }));
    static_cast<QPushButton*>(find("exportVault"))->click();
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The dialog is a window of its own and not looked up under the main one. The visibility
        // test passes over a file dialog that exists but is not shown.
        for (auto* w : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible()) return true;
        return false;
    }));
    const auto destination = temp / "Orvel Vault.json";
    dialog->selectFile(QString::fromStdString(destination.string()));
    // accept() is protected in QFileDialog, so it is called by name. Queued, it runs from the
    // event loop during the next wait.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    // This button is the sign that the export is done; the file is read only after it.
    ASSERT_TRUE(waitUntil([&] { return find("revealExport") != nullptr; }));
    screenshot(app, "setup-exported.png");
    panes->setCurrentIndex(static_cast<int>(SettingsFramePane::audit));
    ASSERT_TRUE(waitUntil([&] { return find("journalList") != nullptr; }));
    screenshot(app, "setup-audit.png");
    // The file is read whole inside the lambda, so the stream is closed before parsing begins.
    const auto json = parseJson([&] {
        std::ifstream in(destination);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    EXPECT_EQ(json["format"], "orvel.vault.export");
    // The Slack connect and the classification were journaled before the export.
    std::string journal = dumpJson(json["records"]["journal"]);
    // The journal was turned back into text, so these searches cover each field of its records
    // without knowing their layout.
    EXPECT_NE(journal.find("slack.connect"), std::string::npos);
    EXPECT_NE(journal.find("calendar.classify"), std::string::npos);
    EXPECT_NE(journal.find("email.account.connect"), std::string::npos);
    // The Slack token and the mail password typed above must not turn up in the journal. Only the
    // journal records are searched here, not the rest of the export.
    EXPECT_EQ(journal.find("xoxp-app-test"), std::string::npos);
    EXPECT_EQ(journal.find("correct horse"), std::string::npos);
    app.stop();
}

}  // namespace
}  // namespace orvel::testing
