// The app told to end by a signal, or by the desktop session's manager: a
// real signal or a real XSMP message sent to a real child process (this test
// program run again) that holds a note typed and not yet written; the Vault
// is read once the child has saved or gone.
#include <X11/SM/SM.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OrvelHost/App/AppEnding.h"
#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Program/OrvelProgram.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "SessionManagerFixture.h"
#include "Support/TemporaryDirectory.h"

extern char** environ;

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr const char* childDirectory = "ORVEL_ENDING_CHILD";
constexpr const char* typedMarker = "ORVEL-ENDING-TYPED";
constexpr const char* stoppedMarker = "ORVEL-ENDING-STOPPED";

bool endingWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Opens a new note in the app's Notes section and types `text` into it;
// the editor it typed in, or none.
QWidget* typeANewNote(OrvelApp& app, const char* text) {
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    if (!endingWaitFor([&] { return settled && app.window().isVisible(); })) return nullptr;
    app.show("notes");
    auto view = [&] {
        return dynamic_cast<views::NotesView*>(app.window().findChild<QWidget*>(QStringLiteral("notesView")));
    };
    if (!endingWaitFor([&] { return view() && view()->findChild<QWidget*>(QStringLiteral("notesEmpty")); }))
        return nullptr;
    auto* search = view()->findChild<QWidget*>(QStringLiteral("notesSearch"));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_N, Qt::ControlModifier);
    if (!endingWaitFor([&] { return view()->editor() != nullptr; })) return nullptr;
    QWidget* edit = view()->editor()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, text);
    return edit;
}

// `lines` lines of colour emoji: laying all of them out takes the screen
// thread about a millisecond a line.
std::string emojiLines(int lines) {
    static const char* pictures[] = {"\U0001F600", "\U0001F389", "\U0001F469\u200D\U0001F4BB", "\U0001F44D\U0001F3FD",
                                     "\U0001F1EF\U0001F1F5", "\u2764\uFE0F", "\U0001F30D", "\U0001F525"};
    std::string text;
    for (int i = 0; i < lines; ++i) {
        for (int p = 0; p < 10; ++p) text += pictures[(i + p * 3) % 8];
        text += "\n";
    }
    return text;
}

std::vector<std::string> noteBodies(const fs::path& vault) {
    std::vector<std::string> bodies;
    for (const auto& n : openVault(VaultLocation(vault), *SystemClock::shared()).store->notes()->notes(false))
        bodies.push_back(n.body);
    return bodies;
}

// Run only as the child of the tests below: opens the app on the given
// Vault, types a new note, says so on its output and runs as `orvel` does
// (its restart command, `AppEnding`, then `endAsSignalled`) until it is
// told to end, and says when the stop has run. The note's autosave waits longer than the parent
// takes to send the signal or the session's message, so only these can
// write it.
TEST(AppEndingChild, TypesANoteThenRunsUntilToldToEnd) {
    const char* dir = std::getenv(childDirectory);
    if (!dir) GTEST_SKIP() << "run in a process of its own by AppEnding.*";
    const fs::path home(dir);
    // As `orvel` does, from the options this child was started with.
    std::vector<std::string> arguments;
    for (const auto& a : QCoreApplication::arguments().mid(1)) arguments.push_back(a.toStdString());
    restartWith([arguments, vault = home / "vault"](const std::vector<std::string>& qtCommand) {
        return restartCommand(qtCommand, arguments, vault);
    });
    auto settings = std::make_shared<FileSettingsStore>(home / "settings.json");
    int signalled = 0;
    {
        AppEnding ending;
        OrvelApp app(OrvelApp::Options{VaultLocation(home / "vault"), settings, SystemClock::shared(),
                                       Calendar("UTC", "en_US")});
        app.start();
        // Words beyond ASCII come as one key's text, as an input method gives them.
        const char* words = std::getenv("ORVEL_ENDING_WORDS");
        const char* emoji = std::getenv("ORVEL_ENDING_EMOJI_LINES");
        auto* edit = typeANewNote(app, words || emoji ? "" : "signal words");
        ASSERT_TRUE(edit);
        if (emoji) {
            // A long note pasted, then a jump to its top and back to its end,
            // and a word typed right after it.
            QApplication::clipboard()->setText(QString::fromStdString(emojiLines(std::atoi(emoji))));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(edit, "jumpword");
        }
        if (words) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(words));
            QApplication::sendEvent(edit, &key);
            // As an earlier autosave of the note does on the screen thread:
            // its title, split into characters by the text services.
            std::cout << "title " << Note::derivedTitle(words, Note::titleLimit) << std::endl;
        }
        std::cout << typedMarker << std::endl;

        ending.run(AppEnding::hooksFor(app));
        std::cout << stoppedMarker << std::endl;
        signalled = ending.signal();
    }
    if (signalled != 0) endAsSignalled(signalled);
}

// A child started on a Vault of its own, its output read through a pipe.
class EndingChild {
public:
    // `settings` are "NAME=value" entries put in the child's environment in
    // place of this runner's, `arguments` are added to its command line. No
    // child hears the runner's session manager.
    explicit EndingChild(fs::path home, std::vector<std::string> settings = {}, std::vector<std::string> arguments = {})
        : home_(std::move(home)) {
        fs::create_directories(home_);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        settings.push_back(std::string(childDirectory) + "=" + home_.string());
        std::vector<std::string> environment = settings;
        auto name = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            bool replaced = name(entry) == "SESSION_MANAGER";
            for (const auto& s : settings) replaced = replaced || name(s) == name(entry);
            if (!replaced) environment.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=AppEndingChild.*";
        std::vector<char*> argv{self.data(), filter.data()};
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (home_ / "child.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // As a terminal or the session would start it: whatever this runner
        // ignores, the child hears.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t usual, none;
        sigemptyset(&usual);
        for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&usual, s);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &usual);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const int spawned = ::posix_spawn(&pid_, self.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            throw std::runtime_error("the child could not be started");
        }
        out_ = out[0];
        started_ = pid_;
    }
    ~EndingChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    EndingChild(const EndingChild&) = delete;
    EndingChild& operator=(const EndingChild&) = delete;

    int out() const { return out_; }
    const fs::path& home() const { return home_; }
    // Reads what is waiting on the output; true once the child said it typed.
    bool readTyped() {
        char buffer[4096];
        const auto got = ::read(out_, buffer, sizeof buffer);
        if (got > 0) said_.append(buffer, static_cast<std::size_t>(got));
        if (got == 0) closed_ = true;
        return typed();
    }
    // Reads the output to its end, once the child has gone.
    void readToTheEnd() {
        pollfd fd{out_, POLLIN, 0};
        for (int i = 0; i < 1000 && !closed_ && ::poll(&fd, 1, 10) >= 0; ++i)
            if (fd.revents) readTyped();
    }
    bool said(const char* marker) const { return said_.find(std::string(marker) + "\n") != std::string::npos; }
    bool typed() const { return said(typedMarker); }
    // Its process id, also once it has gone.
    pid_t pid() const { return started_; }
    bool closed() const { return closed_; }
    // Only while the child is there: a pid of -1 would signal every process.
    void signal(int number) const {
        if (pid_ > 0) ::kill(pid_, number);
    }
    // Whether the child has ended; its status and when it was seen ended.
    bool reap() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
            endedAt_ = Steady::now();
        }
        return status_.has_value();
    }
    std::optional<int> status() const { return status_; }
    Steady::time_point endedAt() const { return endedAt_; }
    std::string told() const {
        std::ifstream log(home_ / "child.log");
        std::stringstream text;
        text << log.rdbuf();
        return "output:\n" + said_ + "\nlog:\n" + text.str();
    }

private:
    fs::path home_;
    pid_t pid_ = -1;
    pid_t started_ = -1;
    int out_ = -1;
    std::string said_;
    bool closed_ = false;
    std::optional<int> status_;
    Steady::time_point endedAt_;
};

// Each signal a desktop, a service manager or a terminal sends to end a
// program, and one followed at once by another: the child ends by the
// first, within the bound, and the Vault holds the note it was typing.
TEST(AppEnding, ASignalEndsTheAppTheWayQuitDoesAndWritesWhatWasTyped) {
    struct Case {
        const char* name;
        int signal;
        int then;
        int emojiLines = 0;  // the note: that many lines of emoji, a jump to its end and a word
    };
    // 40,000 lines of emoji take longer than the bound to lay out whole.
    const std::vector<Case> cases{{"TERM", SIGTERM, 0},
                                  {"HUP", SIGHUP, 0},
                                  {"INT", SIGINT, 0},
                                  {"TERM, then INT", SIGTERM, SIGINT},
                                  {"TERM right after Ctrl+End in a long emoji note", SIGTERM, 0, 40000}};
    TemporaryDirectory temp;
    // Started side by side; each is told to end the moment it has typed.
    std::vector<std::unique_ptr<EndingChild>> children;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> settings;
        if (cases[i].emojiLines) settings.push_back("ORVEL_ENDING_EMOJI_LINES=" + std::to_string(cases[i].emojiLines));
        children.push_back(std::make_unique<EndingChild>(temp / ("child" + std::to_string(i)), settings));
    }
    std::vector<std::optional<Steady::time_point>> told(cases.size());
    // Until each has typed and been told, and has ended (or ended first).
    const auto giveUp = Steady::now() + std::chrono::seconds(60);
    auto settled = [&] {
        bool all = true;
        for (auto& c : children) all = c->reap() && all;
        return all;
    };
    while (!settled() && Steady::now() < giveUp) {
        std::vector<pollfd> fds;
        for (auto& c : children)
            fds.push_back({c->out(), static_cast<short>(c->typed() || c->closed() ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 5);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (fds[i].events == 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            if (!children[i]->readTyped()) continue;
            children[i]->signal(cases[i].signal);
            if (cases[i].then) children[i]->signal(cases[i].then);
            told[i] = Steady::now();
        }
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& c = *children[i];
        ASSERT_TRUE(told[i]) << "the child never typed its note\n" << c.told();
        ASSERT_TRUE(c.status()) << "the child had not ended 60 s after its start\n" << c.told();
        const auto status = *c.status();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].signal)
            << "status " << status << "\n" << c.told();
        EXPECT_LT(c.endedAt() - *told[i], std::chrono::seconds(10));
        const auto expected = cases[i].emojiLines ? emojiLines(cases[i].emojiLines) + "jumpword" : "signal words";
        const auto bodies = noteBodies(c.home() / "vault");
        EXPECT_EQ(bodies.size(), 1u) << c.told();
        EXPECT_TRUE(bodies.size() == 1 && bodies[0] == expected)
            << "the note ends \"" << (bodies.empty() ? "" : bodies[0].substr(bodies[0].size() - std::min<std::size_t>(bodies[0].size(), 12)))
            << "\"\n" << c.told();
    }
}

// What a child on Qt's xcb platform is started with: the display, and the
// session manager it registers with, if any.
std::vector<std::string> onTheDesktop(const fs::path& home, const PrivateDisplay& display,
                                      const TestSessionManager* manager) {
    std::vector<std::string> settings{"ORVEL_TEST_PLATFORM=xcb", "DISPLAY=" + display.name(),
                                      // A session bus that is not there, so that the bus library fails at
                                      // once instead of starting one of its own: that start forks the child
                                      // on Qt's bus thread, and under the address sanitizer the fork can
                                      // inherit its allocator's lock held and wait for it for ever.
                                      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-session-bus").string()};
    if (manager) {
        settings.push_back("SESSION_MANAGER=" + manager->address());
        // No key of the runner's own is offered.
        settings.push_back("ICEAUTHORITY=" + (home / "ice-authority").string());
    }
    return settings;
}

// The desktop session ends the app through its manager (XSMP, where Qt's
// xcb platform registers with the manager that SESSION_MANAGER names): a
// logout first asks every client to save, and each answers once it has; then
// the manager tells them to die. Here the manager is the test's own, on a
// display of the test's own. The save writes the note being typed and leaves
// the app running; the die ends it through the whole stop, as Quit does,
// with a clean exit. A manager that goes straight to the die (no save asked
// first) loses nothing either. At each save the app registers the command
// that restarts it in a restored session: on the Vault it was started with.
TEST(AppEnding, TheSessionManagersSaveWritesWhatWasTypedAndItsDieEndsTheAppThroughTheStop) {
    struct Case {
        const char* name;
        std::optional<int> saveType;  // none: Die only
        int interactStyle;
    };
    const std::vector<Case> cases{{"logout, no interaction", SmSaveGlobal, SmInteractStyleNone},
                                  {"logout, interaction allowed", SmSaveBoth, SmInteractStyleAny},
                                  {"die with no save asked first", std::nullopt, SmInteractStyleNone}};
    TemporaryDirectory temp;
    std::string why;
    auto display = PrivateDisplay::start(temp / "xvfb.log", why);
    if (!display) GTEST_SKIP() << why;
    TestSessionManager manager;
    std::vector<std::unique_ptr<EndingChild>> children;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto home = temp / ("session child " + std::to_string(i));
        children.push_back(std::make_unique<EndingChild>(home, onTheDesktop(home, *display, &manager),
                                                         std::vector<std::string>{"--vault", (home / "vault").string()}));
    }

    enum class Step { starting, saving, dying, ended };
    struct Seen {
        Step step = Step::starting;
        std::optional<std::vector<std::string>> writtenAtSave;
        bool runningAtSave = false;
        std::optional<Steady::time_point> toldToDie;
    };
    std::vector<Seen> seen(cases.size());
    const auto giveUp = Steady::now() + std::chrono::seconds(60);
    auto settled = [&] {
        bool all = true;
        for (auto& see : seen) all = all && see.step == Step::ended;
        return all;
    };
    while (!settled() && Steady::now() < giveUp) {
        manager.pump(2);
        std::vector<pollfd> fds;
        for (auto& c : children) fds.push_back({c->out(), static_cast<short>(c->closed() ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 3);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            auto& c = *children[i];
            auto& see = seen[i];
            if (fds[i].revents & (POLLIN | POLLHUP)) c.readTyped();
            const auto* client = manager.client(c.pid());
            switch (see.step) {
                case Step::starting:
                    // Registered, through the manager's first save, and typing.
                    if (!c.typed() || !client || client->savesDone.empty()) break;
                    if (cases[i].saveType) {
                        manager.saveYourself(c.pid(), *cases[i].saveType, true, cases[i].interactStyle);
                        see.step = Step::saving;
                    } else {
                        manager.die(c.pid());
                        see.toldToDie = Steady::now();
                        see.step = Step::dying;
                    }
                    break;
                case Step::saving:
                    if (client->savesDone.size() < 2 && !client->gone) break;
                    see.runningAtSave = !c.reap();
                    see.writtenAtSave = noteBodies(c.home() / "vault");
                    manager.die(c.pid());
                    see.toldToDie = Steady::now();
                    see.step = Step::dying;
                    break;
                case Step::dying:
                case Step::ended:
                    break;
            }
            if (c.reap()) see.step = Step::ended;
        }
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto& c = *children[i];
        auto& see = seen[i];
        c.readToTheEnd();
        const auto told = c.told() + "\nmanager:\n" + manager.heard();
        const auto* client = manager.client(c.pid());
        ASSERT_TRUE(client) << "the child never registered with the session manager\n" << told;
        ASSERT_TRUE(c.typed()) << "the child never typed its note\n" << told;
        if (cases[i].saveType) {
            ASSERT_TRUE(see.writtenAtSave) << "the child never answered the save\n" << told;
            EXPECT_EQ(client->savesDone, (std::vector<bool>{true, true})) << told;
            EXPECT_TRUE(see.runningAtSave) << told;
            EXPECT_EQ(*see.writtenAtSave, std::vector<std::string>{"signal words"}) << told;
        }
        ASSERT_TRUE(see.toldToDie) << told;
        ASSERT_TRUE(c.status()) << "the child had not ended 60 s after its start\n" << told;
        EXPECT_TRUE(WIFEXITED(*c.status()) && WEXITSTATUS(*c.status()) == 0) << "status " << *c.status() << "\n"
                                                                             << told;
        EXPECT_TRUE(c.said(stoppedMarker)) << "the stop did not run to its end\n" << told;
        EXPECT_LT(c.endedAt() - *see.toldToDie, std::chrono::seconds(10));
        EXPECT_EQ(noteBodies(c.home() / "vault"), std::vector<std::string>{"signal words"}) << told;
        // Registered at its last save (the first, a save of its state, when
        // the die came straight after): Qt's session once, then the Vault,
        // its path one argument.
        const auto restart = client->properties.find(SmRestartCommand);
        ASSERT_NE(restart, client->properties.end()) << told;
        const auto& command = restart->second;
        ASSERT_GE(command.size(), 3u) << told;
        EXPECT_EQ(command[0], fs::read_symlink("/proc/self/exe").string());
        EXPECT_EQ(command[1], "-session");
        EXPECT_TRUE(command[2].starts_with(client->id + "_")) << command[2];
        EXPECT_EQ(std::count(command.begin(), command.end(), "-session"), 1);
        EXPECT_EQ(std::vector<std::string>(command.begin() + 3, command.end()),
                  (std::vector<std::string>{"--vault", (c.home() / "vault").string()}))
            << told;
    }
}

// The session can also go without a word: its manager crashes, or the X
// server ends before the manager or a signal has told the app anything.
// Then a library the app uses ends the process from inside its event loop
// (libICE's `exit` on a broken connection to the manager, Qt's on a broken
// one to the display); the note being typed is written before it goes.
TEST(AppEnding, WhenTheSessionManagerOrTheDisplayGoesAwayWhatWasTypedIsWrittenBeforeTheAppEnds) {
    TemporaryDirectory temp;
    std::string why;
    auto shared = PrivateDisplay::start(temp / "xvfb.log", why);
    if (!shared) GTEST_SKIP() << why;
    // The display that goes is the second child's alone.
    auto going = PrivateDisplay::start(temp / "xvfb-going.log", why);
    ASSERT_TRUE(going) << why;
    TestSessionManager manager;
    const std::vector<std::string> cases{"the session manager goes away", "the display goes away"};
    // A word with a mark of its own in the note's first line: its title is
    // split into characters by the text services as the stop writes it.
    const std::string words = "signal caf\u0065\u0301 words";
    std::vector<std::unique_ptr<EndingChild>> children;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto home = temp / ("child" + std::to_string(i));
        auto settings = onTheDesktop(home, i == 0 ? *shared : *going, i == 0 ? &manager : nullptr);
        settings.push_back("ORVEL_ENDING_WORDS=" + words);
        children.push_back(std::make_unique<EndingChild>(home, settings));
    }
    std::vector<std::optional<Steady::time_point>> gone(cases.size());
    const auto giveUp = Steady::now() + std::chrono::seconds(60);
    auto settled = [&] {
        bool all = true;
        for (auto& c : children) all = c->reap() && all;
        return all;
    };
    while (!settled() && Steady::now() < giveUp) {
        manager.pump(2);
        std::vector<pollfd> fds;
        for (auto& c : children) fds.push_back({c->out(), static_cast<short>(c->closed() ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 3);
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (fds[i].revents & (POLLIN | POLLHUP)) children[i]->readTyped();
        const auto* client = manager.client(children[0]->pid());
        if (!gone[0] && children[0]->typed() && client && !client->savesDone.empty()) {
            manager.drop(children[0]->pid());
            gone[0] = Steady::now();
        }
        if (!gone[1] && children[1]->typed()) {
            going.reset();
            gone[1] = Steady::now();
        }
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i]);
        auto& c = *children[i];
        c.readToTheEnd();
        const auto told = c.told() + "\nmanager:\n" + manager.heard();
        ASSERT_TRUE(gone[i]) << "the child never typed its note\n" << told;
        ASSERT_TRUE(c.status()) << "the child had not ended 60 s after its start\n" << told;
        // Ended the way the library asked: an exit, and a failing one.
        EXPECT_TRUE(WIFEXITED(*c.status()) && WEXITSTATUS(*c.status()) != 0) << "status " << *c.status() << "\n"
                                                                             << told;
        EXPECT_LT(c.endedAt() - *gone[i], std::chrono::seconds(10));
        EXPECT_EQ(noteBodies(c.home() / "vault"), std::vector<std::string>{words}) << told;
        EXPECT_NE(told.find("Orvel is being ended from inside"), std::string::npos) << told;
    }
}

// The bound holds whatever keeps the app from ending: a write that hangs
// (and a second signal meanwhile, which must not cut the write short), a
// slow step after what was typed had been written, a screen thread that
// never gets back to its loop. The process ends at the deadline, the way
// the request asked, and the log says what was not written.
TEST(AppEnding, TheAppEndsWithinTheBoundEvenIfTheStopHangsAndTheLogSaysWhatWasNotWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace std::chrono_literals;
    auto hang = [] { std::this_thread::sleep_for(20s); };
    auto endAfter = [](const AppEnding::Hooks& hooks, const std::function<void()>& ask) {
        // The app leaves an ignored SIGHUP or SIGINT ignored (nohup, a job
        // started in the background); the runner may have started so.
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        AppEnding ending(300ms, std::cerr);
        QTimer::singleShot(0, ask);
        ending.run(hooks);
        std::_Exit(0);
    };
    auto tell = [](int number) { return [number] { ::kill(::getpid(), number); }; };

    auto started = Steady::now();
    EXPECT_EXIT(endAfter({nullptr,
                          [&](const AppEnding::Stepping& step) {
                              step("the meeting preparation", false);
                              step("the note being edited", true);
                              ::kill(::getpid(), SIGINT);
                              hang();
                          }},
                         tell(SIGTERM)),
                ::testing::KilledBySignal(SIGTERM),
                "told to end \\(SIGTERM\\)(.|\n)*already ending \\(SIGINT too\\)(.|\n)*"
                "within 0.3 s of being told to and stopped there: the note being edited was not written in time");
    EXPECT_LT(Steady::now() - started, 5s);

    started = Steady::now();
    EXPECT_EXIT(endAfter({nullptr,
                          [&](const AppEnding::Stepping& step) {
                              step("the note being edited", true);
                              step("the meeting preparation", false);
                              hang();
                          }},
                         [] { QCoreApplication::exit(0); }),
                ::testing::ExitedWithCode(1),
                "while stopping the meeting preparation; what was typed had been written");
    EXPECT_LT(Steady::now() - started, 5s);

    // Ended from inside the loop, by a library's `exit`.
    started = Steady::now();
    EXPECT_EXIT(endAfter({nullptr,
                          [&](const AppEnding::Stepping& step) {
                              step("the note being edited", true);
                              hang();
                          }},
                         [] { std::exit(3); }),
                ::testing::ExitedWithCode(1),
                "ended from inside(.|\n)*"
                "within 0.3 s of being told to and stopped there: the note being edited was not written in time");
    EXPECT_LT(Steady::now() - started, 5s);

    started = Steady::now();
    EXPECT_EXIT(endAfter({nullptr, [](const AppEnding::Stepping&) {}},
                         [&] {
                             ::kill(::getpid(), SIGHUP);
                             hang();
                         }),
                ::testing::KilledBySignal(SIGHUP),
                "the screen was still busy, so what was typed since the last save was not written");
    EXPECT_LT(Steady::now() - started, 5s);
}

// The desktop session's request to save, before it ends (or only to keep
// its state), writes the note being typed and leaves the app running: what
// is typed next is written too.
TEST(AppEnding, TheSessionsRequestToSaveWritesWhatWasTypedAndTheAppGoesOn) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "settings.json");
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, SystemClock::shared(),
                                   Calendar("UTC", "en_US")});
    app.start();
    auto* edit = typeANewNote(app, "saved for the session");
    ASSERT_NE(edit, nullptr);
    AppEnding::hooksFor(app).writeTyped();
    EXPECT_EQ(noteBodies(temp / "vault"), std::vector<std::string>{"saved for the session"});

    QTest::keyClicks(edit, " and after");
    app.stop();
    EXPECT_EQ(noteBodies(temp / "vault"), std::vector<std::string>{"saved for the session and after"});
}

}  // namespace
}  // namespace orvel::testing
