// The real app over settings that refuse every write (a full disk, a
// settings folder restored read-only): a change in each settings pane is
// refused on screen, and the app keeps running.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <fstream>

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Today/FocusMusicModel.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Qt delivers timers, clicks and posted calls on this thread, so the wait has to run the event
// loop itself. The condition is asked at least twice, once by the loop and once for the result, so
// it must give the same answer when repeated and must not act twice. After 30 seconds the last
// answer is returned, with no test failure recorded here.
bool refusedWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Companies is a screen of its own; the other titles are tabs of the settings screen, found by
// their visible text. A title that matches no tab leaves the current tab open. The ASSERT ends
// only this helper, so the caller carries on and finds its control missing.
void openRefusedPane(OrvelApp& app, const QString& title) {
    if (title == QStringLiteral("Companies")) {
        app.show("companies");
        for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return;
    }
    app.show("settings");
    auto* tabs = app.window().findChild<QTabBar*>(QStringLiteral("settingsPanes"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
    // Several short rounds, because handling one event can post others, such as the deferred
    // building of a pane.
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Whether a label of the screen shown says so. A screen or pane leaving
// the window takes its widgets out of it at once.
bool says(QWidget& window, const QString& text) {
    // The search goes to any depth and does not ask whether a label is visible. The match is a
    // case-sensitive part of the text, so a caller can pass just the stable piece of a longer
    // sentence.
    for (auto* label : window.findChildren<QLabel*>())
        if (label->text().contains(text)) return true;
    return false;
}

// Null when no child has both that name and type. With QWidget as the type the name alone decides,
// which suits a check that a notice exists. Callers look the widget up afresh each time, since a
// pane drawn again replaces its widgets and an older pointer would dangle.
template <class W>
W* paneChild(QWidget& window, const char* name) {
    return window.findChild<W*>(QString::fromLatin1(name));
}

// Clicks `button` of the pane and picks `folder` in the folder chooser it opens.
bool chooseFolder(QWidget& window, const char* button, const std::filesystem::path& folder) {
    auto* b = paneChild<QPushButton>(window, button);
    if (!b) return false;
    b->click();
    QFileDialog* dialog = nullptr;
    // The chooser is a top-level window, so it is looked for among the application's windows and
    // not under `window`. Returning at the first visible match keeps `dialog` on it; going on
    // would overwrite it with the cast of the next widget, often null.
    refusedWaitFor([&] {
        for (auto* w : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible()) return true;
        return false;
    });
    if (!dialog) return false;
    dialog->setDirectory(QString::fromStdString(folder.string()));
    dialog->selectFile(QString::fromStdString(folder.string()));
    // `accept` is protected in QFileDialog, so it is invoked by name. Being queued, it runs only
    // when events are next processed, which is in the caller's wait for the refusal. True
    // therefore means the choice was submitted, not that it was taken.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
}

// Without a folder in the environment variable this only runs the events. With one, the shot
// "email" is written there as refused-email.png.
void keepRefused(QWidget& window, const char* name) {
    // A pane drawn again shows its new widgets once the events are through.
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (const char* dir = std::getenv("ORVEL_KEEP_SCREENSHOTS"); dir && *dir)
        window.grab().save(QString::fromUtf8(dir) + QStringLiteral("/refused-") + QString::fromUtf8(name) +
                           QStringLiteral(".png"));
}

// Settings are filled while writable, then writes are refused before the app is built, so each
// change made through the screens meets the refusal. What was stored beforehand is checked again
// after the last step.
TEST(RefusedSettingsApp, EveryPaneSaysTheChangeWasNotKeptAndTheAppRuns) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto secrets = std::make_shared<InMemorySecretStore>();
    // What the owner set up while the settings could still be written.
    std::filesystem::create_directories(temp / "calendars");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the app can read it.
    std::ofstream(temp / "calendars" / "work.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    ChosenFolders(settings, ChosenFolders::calendarKey).set({temp / "calendars"});
    CalendarClassificationStore(settings).registerIfUnknown({"Work"});
    EmailWatchStore(settings).setAccount(EmailAccount{"imap.example.org", 993, "ann@example.org"});
    EmailWatchStore(settings).setSenders({"bob@example.org"});
    secrets->store("pw", SecretKey::emailPassword());
    SlackWatchStore(settings).set(SlackConversationWatch{.conversationID = "C1",
                                                         .conversationName = "general",
                                                         .isDirectMessage = false,
                                                         .isWatched = true,
                                                         .office = Office::chiefOfStaff(),
                                                         .sensitivity = Sensitivity::internal,
                                                         .isDefault = false});
    secrets->store("xoxp-kept", SecretKey::slackUserToken());
    settings->setData(SlackSource::identityKey, encodeJson(SlackIdentity{"U1", "ann", "T1", "Acme"}));
    settings->setString(FocusMusicModel::urlKey, "spotify:playlist:37i9dQZF1DX8Uebhn9wzrS");
    settings->setString(FocusMusicModel::labelKey, "Dark cello");
    std::filesystem::create_directories(temp / "cards");
    std::filesystem::create_directories(temp / "pictures");
    // This must follow the whole setup, which writes through the same store. The app shares the
    // object, so the flag reaches it too. The secrets are a separate store and this flag does not
    // touch them.
    settings->failWrites = true;
    // Counted after the setup, so the comparison at the end concerns the app's run alone.
    const auto writes = settings->writeCount();

    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")};
    options.secrets = secrets;
    // A loopback address keeps the Slack calls of this run on the local machine.
    options.slackBaseURL = "http://127.0.0.1:9/api";
    OrvelApp app(options);
    app.window().resize(1180, 1400);
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(refusedWaitFor([&] { return settled; }));
    auto& window = app.window();

    // One change in one pane. The last two members have defaults: the Calendars step gives three
    // values and so looks for "was not kept" with no further check, while Companies gives four and
    // replaces only the text.
    struct Step {
        const char* pane;
        const char* shot;
        std::function<bool()> act;  // false: the control is not there (yet)
        const char* refusal = "was not kept";
        std::function<bool()> kept = [] { return true; };  // the pane still shows what it showed before
    };
    // Tells whether the grant button still offers access, as it did before the folder was chosen;
    // a missing button counts as no.
    auto buttonSays = [&](const char* name, const QString& text) {
        auto* b = paneChild<QPushButton>(window, name);
        return b && b->text() == text;
    };
    // The order matters: the budget step expects the notice of the cloud switch step before it to
    // be gone. The lambdas hold references to locals of this test, so the list must not outlive
    // it.
    const std::vector<Step> steps{
        {"Calendars", "calendars",
         [&] {
             // Setting the index from code would not emit `activated`, which Qt keeps for a choice
             // by the user, so the signal is raised directly.
             auto* picker = paneChild<QComboBox>(window, "sensitivityPicker");
             if (!picker) return false;
             picker->activated(0);
             return true;
         }},
        {"Email", "email-sender",
         [&] {
             // Setting the text does not submit it; the return key's signal is raised by hand.
             // Afterwards the pane must still count 1 sender, the one from the setup, and not 2.
             auto* entry = paneChild<QLineEdit>(window, "senderEntry");
             if (!entry) return false;
             entry->setText(QStringLiteral("dee@example.org"));
             Q_EMIT entry->returnPressed();
             return true;
         },
         "The sender dee@example.org was not kept: Orvel could not save its settings (",
         [&] { return says(window, QStringLiteral("Reading mail from 1 sender.")) && paneChild<QWidget>(window, "senderFailure"); }},
        {"Email", "email",
         [&] {
             auto* b = paneChild<QPushButton>(window, "disconnectMail");
             if (!b) return false;
             b->click();
             return true;
         }},
        {"Slack", "slack",
         [&] {
             auto* b = paneChild<QPushButton>(window, "disconnectSlack");
             if (!b) return false;
             b->click();
             return true;
         }},
        {"Contacts", "contacts", [&] { return chooseFolder(window, "grantContacts", temp / "cards"); },
         "The address-book folder you chose was not kept",
         [&] { return buttonSays("grantContacts", QStringLiteral("Grant contacts access")); }},
        {"Photos", "photos", [&] { return chooseFolder(window, "grantPhotos", temp / "pictures"); },
         "The photo folder you chose was not kept",
         [&] { return buttonSays("grantPhotos", QStringLiteral("Grant photo access")); }},
        {"Providers", "providers",
         [&] {
             auto* b = paneChild<QCheckBox>(window, "cloudSwitch");
             if (!b) return false;
             b->click();
             return true;
         },
         "Turning the Anthropic cloud provider on was not kept",
         [&] {
             // The click itself ticks the box, so finding it unticked shows that the pane went
             // back to the stored value. It is looked up again in case the refusal redrew the
             // pane.
             auto* b = paneChild<QCheckBox>(window, "cloudSwitch");
             return b && !b->isChecked() && paneChild<QWidget>(window, "cloudSwitchFailure");
         }},
        {"Providers", "providers-budget",
         [&] {
             // Only the latest refusal may stand in the pane: the budget notice has to be there
             // and the cloud switch notice gone.
             auto* b = paneChild<QPushButton>(window, "budgetNoCap");
             if (!b) return false;
             b->click();
             return true;
         },
         "The daily budget was not kept",
         [&] { return paneChild<QWidget>(window, "budgetFailure") && !paneChild<QWidget>(window, "cloudSwitchFailure"); }},
        {"Voice", "voice",
         [&] {
             auto* b = paneChild<QCheckBox>(window, "cloudVoiceSwitch");
             if (!b) return false;
             b->click();
             return true;
         },
         "Turning the ElevenLabs voice on was not kept",
         [&] {
             auto* b = paneChild<QCheckBox>(window, "cloudVoiceSwitch");
             return b && !b->isChecked() && paneChild<QWidget>(window, "cloudVoiceSwitchFailure");
         }},
        {"Focus", "focus",
         [&] {
             auto* b = paneChild<QPushButton>(window, "focusMusicRemove");
             if (!b) return false;
             b->click();
             return true;
         }},
        {"Companies", "companies",
         [&] {
             auto* name = paneChild<QLineEdit>(window, "officeName");
             if (!name) return false;
             name->setText(QStringLiteral("The Den"));
             // `setText` does not emit `textEdited`, so the edit is announced by hand before
             // return is pressed, in the order typing would give.
             name->textEdited(QStringLiteral("The Den"));
             name->returnPressed();
             return true;
         },
         "Orvel could not save the change to your companies."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pane);
        openRefusedPane(app, QString::fromLatin1(step.pane));
        bool acted = false;  // once: the wait asks its condition again at the end
        // Until the control appears `act` returns false and is tried again. Once it has acted, the
        // flag short-circuits the call; otherwise the repeated question would click a checkbox a
        // second time and turn it back.
        refusedWaitFor([&] { return acted || (acted = step.act()); });
        // A missing control still leaves a picture of the screen that was up, and the remaining
        // steps run.
        if (!acted) keepRefused(window, step.shot);
        EXPECT_TRUE(acted) << "no control to change";
        if (!acted) continue;
        EXPECT_TRUE(refusedWaitFor([&] { return says(window, QString::fromUtf8(step.refusal)); }));
        // Asked once, without waiting, so the pane must already show its old state when the
        // refusal text appears.
        EXPECT_TRUE(step.kept());
        keepRefused(window, step.shot);
    }
    EXPECT_EQ(settings->writeCount(), writes);
    // The disconnect steps could have removed these even though the settings refused the change,
    // as the secret store still accepts writes. A refused disconnect has to leave both credentials
    // in place.
    EXPECT_TRUE(secrets->contains(SecretKey::emailPassword()));
    EXPECT_TRUE(secrets->contains(SecretKey::slackUserToken()));
    // The app is stopped before the test opens the same vault folder for itself.
    app.stop();
    // A folder choice that was not kept is no decision about access.
    auto vault = openVault(VaultLocation(temp / "vault"), *SystemClock::shared());
    // Events without an audit part are passed over. Among the others, an action with ".access." in
    // its name would mean that a refused choice in the Contacts or Photos step was recorded as a
    // decision.
    for (const auto& e : vault.store->journal()->events(std::nullopt, std::nullopt, std::nullopt, 500))
        if (e.audit) {
            EXPECT_EQ(e.audit->action.find(".access."), std::string::npos) << e.audit->action;
        }
}

}  // namespace
}  // namespace orvel::testing
