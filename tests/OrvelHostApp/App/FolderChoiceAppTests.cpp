// The folder choices of the Calendars, Contacts and Photos panes through the
// composition root: the choice is written off the screen thread, and the
// pane says access was granted only once it was kept.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QTabBar>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Takes its limit as a parameter, so a single step can be given less than the usual 30 seconds.
// The condition is evaluated again on return and must bear repeating.
bool settleUntil(const std::function<bool()>& condition, int ms = 30'000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Holds each write of a folder choice until released (for at most a few
// seconds, so a write made on the screen thread shows as such rather than
// hanging the test), and notes the thread it came on.
class GatedFolderSettings final : public InMemorySettingsStore {
public:
    // Only keys containing "Folders" are held; other settings pass straight through. The value
    // reaches the base store after the wait, so contains() stays false for a new key as long as
    // its write is at the gate.
    void setData(std::string_view key, const std::string& bytes) override {
        if (key.find("Folders") != std::string_view::npos) {
            std::unique_lock lock(mutex_);
            writers_.push_back(std::this_thread::get_id());
            ++waiting_;
            // Waiting gives up the mutex, which lets the test call isWaiting() and setOpen()
            // meanwhile. With the gate already open the predicate holds at once and the write goes
            // on without delay.
            opened_.wait_for(lock, std::chrono::seconds(3), [&] { return open_; });
            --waiting_;
        }
        InMemorySettingsStore::setData(key, bytes);
    }
    bool isWaiting() const {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    // Closing matters as much as opening: the test shuts the gate again before each pane. Waking
    // waiters on closing changes nothing, since they recheck open_.
    void setOpen(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        opened_.notify_all();
    }
    // Gives a copy made under the lock, so the caller can read it while further writes come in.
    std::vector<std::thread::id> writers() const {
        std::lock_guard lock(mutex_);
        return writers_;
    }

private:
    // Guards open_, waiting_ and writers_, which the test and the writing threads share. Mutable
    // so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    // A count and not a flag, so that one write leaving the gate does not hide another still held
    // there.
    int waiting_ = 0;
    std::vector<std::thread::id> writers_;
};

QPushButton* button(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(FolderChoiceApp, AChosenFolderIsKeptOffTheScreenThreadBeforeAccessIsShown) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<GatedFolderSettings>();
    for (const char* folder : {"calendars", "cards", "pictures"}) std::filesystem::create_directories(temp / folder);
    std::ofstream(temp / "calendars" / "work.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    OrvelApp::Options options{VaultLocation(temp / "vault"), settings, SystemClock::shared(), Calendar("UTC", "en_US")};
    // Keeps secrets in memory, and the Slack address below points at this machine, so the test
    // depends on neither a real secret store nor the network service.
    options.secrets = std::make_shared<InMemorySecretStore>();
    options.slackBaseURL = "http://127.0.0.1:9/api";
    OrvelApp app(options);
    app.window().resize(1180, 1400);
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(settleUntil([&] { return settled; }));
    auto& window = app.window();
    // The test body runs on the GUI thread, so its own id stands for the screen thread in the
    // comparison at the end.
    const auto screen = std::this_thread::get_id();

    struct Case {
        const char* pane;
        const char* grant;
        const char* folder;
        const char* key;
        QString before;  // the grant button before access
        const char* granted;  // a widget the pane shows once access is granted, if any
    };
    const std::vector<Case> cases{
        {"Calendars", "grantCalendar", "calendars", ChosenFolders::calendarKey, QStringLiteral("Grant calendar access"),
         "calendarRow"},
        {"Contacts", "grantContacts", "cards", ChosenFolders::contactsKey, QStringLiteral("Grant contacts access"), nullptr},
        {"Photos", "grantPhotos", "pictures", ChosenFolders::photosKey, QStringLiteral("Grant photo access"), nullptr},
    };
    app.show("settings");
    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("settingsPanes"));
    ASSERT_NE(tabs, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        // The previous pane left the gate open, so it is closed again before this choice is made.
        settings->setOpen(false);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QString::fromLatin1(c.pane)) tabs->setCurrentIndex(i);
        ASSERT_TRUE(settleUntil([&] { return button(window, c.grant) != nullptr; }));
        EXPECT_EQ(button(window, c.grant)->text(), c.before);
        button(window, c.grant)->click();
        QFileDialog* dialog = nullptr;
        // The dialog is a window of its own and is sought among all top-level widgets. The loop
        // returns as soon as it meets a visible one, which leaves the pointer on that dialog.
        ASSERT_TRUE(settleUntil([&] {
            for (auto* w : QApplication::topLevelWidgets())
                if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible()) return true;
            return false;
        }));
        const auto folder = (temp / c.folder).string();
        dialog->setDirectory(QString::fromStdString(folder));
        dialog->selectFile(QString::fromStdString(folder));
        // accept() is protected in QFileDialog, hence the call by name. Being queued, it runs from
        // the event loop during the next wait.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);

        // The write waits at the gate; the window goes on, still without access.
        ASSERT_TRUE(settleUntil([&] { return settings->isWaiting() || settings->contains(c.key); }, 10'000));
        // Gives the pane time to redraw, so that access shown too early would be caught by the
        // next check.
        for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(button(window, c.grant));
        EXPECT_EQ(button(window, c.grant)->text(), c.before) << "access shown before the choice was kept";
        settings->setOpen(true);
        // First the choice must be kept, then the pane must show it. Calendars is judged by its
        // row appearing; the other two have no such widget, so their grant button must vanish or
        // change its text.
        EXPECT_TRUE(settleUntil([&] {
            if (!settings->contains(c.key)) return false;
            if (c.granted) return window.findChild<QWidget*>(QString::fromLatin1(c.granted)) != nullptr;
            auto* b = button(window, c.grant);
            return !b || b->text() != c.before;
        }));
        ASSERT_FALSE(settings->writers().empty());
        // The last entry is this pane's write; earlier entries belong to the panes before it.
        EXPECT_NE(settings->writers().back(), screen) << "the folder choice was written on the screen thread";
    }
    app.stop();
}

}  // namespace
}  // namespace orvel::testing
