#include "OrvelHost/App/AppEnding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Program/OrvelProgram.h"

namespace orvel {

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe the handlers write to: made once, never closed, so a handler
// running on another thread as an `AppEnding` goes can never write into a
// descriptor that has since been reused.
int signalPipe[2] = {-1, -1};
std::once_flag signalPipeMade;
std::atomic<bool> oneAlive{false};

// The `AppEnding` whose event loop runs, and its hooks; an `exit` while it
// runs is told to it.
std::atomic<AppEnding::State*> looping{nullptr};
const AppEnding::Hooks* loopingHooks = nullptr;
std::once_flag exitHookAdded;

extern "C" void onEndingSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Full only under a flood of signals, when one more byte adds nothing.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

const char* signalName(int number) {
    switch (number) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGINT: return "SIGINT";
        default: return "a signal";
    }
}

std::string seconds(std::chrono::milliseconds span) {
    if (span.count() % 1000 == 0) return std::to_string(span.count() / 1000) + " s";
    auto tenths = std::to_string((span.count() + 50) / 100);
    if (tenths.size() < 2) tenths.insert(0, "0");
    return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " s";
}

}  // namespace

struct AppEnding::State {
    State(std::chrono::milliseconds b, std::ostream& l) : bound(b), log(l) {}

    const std::chrono::milliseconds bound;
    std::ostream& log;
    int wakeFd = -1;
    struct sigaction previous[std::size(endingSignals)] = {};
    bool installed[std::size(endingSignals)] = {};

    mutable std::mutex mutex;
    int signal = 0;
    bool armed = false;
    bool finished = false;
    std::chrono::steady_clock::time_point deadline;
    bool stopBegun = false;
    std::string step;
    bool stepWrites = false;
    std::thread watcher;
    std::thread::id screenThread;

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }

    // The first request to end starts the deadline; later ones keep it.
    bool arm() {
        if (armed) return false;
        armed = true;
        deadline = std::chrono::steady_clock::now() + bound;
        return true;
    }

    void heard(int number) {
        std::unique_lock lock(mutex);
        if (arm()) {
            signal = number;
            lock.unlock();
            log << "Orvel was told to end (" << signalName(number) << "): writing what was typed, then ending."
                << std::endl;
            // Leaves every event loop the screen thread is in, a dialog's too;
            // a quit could be refused by a window.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        } else {
            lock.unlock();
            log << "Orvel is already ending (" << signalName(number) << " too): it writes what was typed and ends "
                << "within " << seconds(bound) << " of the first request." << std::endl;
        }
    }

    // Runs the stop, under the deadline of the first request to end.
    void stop(const Hooks& hooks) {
        {
            std::lock_guard lock(mutex);
            arm();
            stopBegun = true;
        }
        wake();
        if (hooks.stop)
            hooks.stop([this](std::string_view what, bool writes) {
                std::lock_guard lock(mutex);
                step = what;
                stepWrites = writes;
            });
        std::lock_guard lock(mutex);
        step = "the window";
        stepWrites = false;
    }

    // The process is ending from inside the event loop, by `exit`: a
    // library's way of giving up (Qt's when the display goes away, libICE's
    // when the session manager does). On the screen thread, where the
    // loop's objects are still whole, the stop runs first.
    void endingFromInside(const Hooks& hooks) {
        if (std::this_thread::get_id() != screenThread) return;
        log << "Orvel is being ended from inside (its display or its session manager went away, say): writing "
               "what was typed, then ending."
            << std::endl;
        stop(hooks);
    }

    [[noreturn]] void cutOff() {
        std::string what;
        int number = 0;
        {
            std::lock_guard lock(mutex);
            number = signal;
            const auto head = "Orvel did not end within " + seconds(bound) + " of being told to and stopped there";
            if (!stopBegun)
                what = head + ": the screen was still busy, so what was typed since the last save was not written.";
            else if (stepWrites)
                what = head + ": " + step + " was not written in time.";
            else
                what = head + ", while stopping " + step + "; what was typed had been written.";
        }
        log << what << std::endl;
        if (number != 0) endAsSignalled(number);
        ::_exit(1);
    }

    void watch() {
        pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard lock(mutex);
                if (finished) return;
                if (armed) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                    if (left.count() <= 0) {
                        // Past the deadline: nothing else is heard.
                        timeout = 0;
                    } else {
                        timeout = static_cast<int>(left.count());
                    }
                }
            }
            if (timeout == 0) cutOff();
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0) continue;  // EINTR
            if (fds[1].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const auto read = ::read(wakeFd, &count, sizeof count);
            }
            if (fds[0].revents & POLLIN) {
                unsigned char bytes[64];
                const auto got = ::read(signalPipe[0], bytes, sizeof bytes);
                for (ssize_t i = 0; i < got; ++i) heard(bytes[i]);
            }
        }
    }
};

namespace {

extern "C" void onExit() {
    if (auto* s = looping.exchange(nullptr)) s->endingFromInside(*loopingHooks);
}

}  // namespace

AppEnding::AppEnding() : AppEnding(usualBound, std::cerr) {}

AppEnding::AppEnding(std::chrono::milliseconds bound, std::ostream& log)
    : state_(std::make_unique<State>(bound, log)) {
    if (oneAlive.exchange(true)) throw std::logic_error("one AppEnding at a time");
    std::call_once(signalPipeMade, [] {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the signals");
    });
    std::call_once(exitHookAdded, [] { std::atexit(onExit); });
    // What an earlier one left unread is not a request to this one.
    unsigned char stale[64];
    while (::read(signalPipe[0], stale, sizeof stale) > 0) {
    }
    auto& s = *state_;
    s.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wakeFd < 0) throw std::runtime_error("no eventfd for the ending");
    s.watcher = std::thread([&s] { s.watch(); });

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        const int number = endingSignals[i];
        struct sigaction now = {};
        ::sigaction(number, nullptr, &now);
        if (number != SIGTERM && now.sa_handler == SIG_IGN) continue;
        s.installed[i] = ::sigaction(number, &action, &s.previous[i]) == 0;
    }
}

AppEnding::~AppEnding() {
    auto& s = *state_;
    looping = nullptr;
    {
        std::lock_guard lock(s.mutex);
        s.finished = true;
    }
    s.wake();
    if (s.watcher.joinable()) s.watcher.join();
    for (std::size_t i = 0; i < std::size(endingSignals); ++i)
        if (s.installed[i]) ::sigaction(endingSignals[i], &s.previous[i], nullptr);
    ::close(s.wakeFd);
    oneAlive = false;
}

AppEnding::Hooks AppEnding::hooksFor(OrvelApp& app) {
    return {[&app] { app.writeTyped(); }, [&app](const Stepping& stepping) { app.stop(stepping); }};
}

int AppEnding::run(const Hooks& hooks) {
    auto& s = *state_;
    QMetaObject::Connection saving;
    if (auto* gui = qGuiApp)
        saving = QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, [&hooks](QSessionManager&) {
            if (hooks.writeTyped) hooks.writeTyped();
        });
    s.screenThread = std::this_thread::get_id();
    loopingHooks = &hooks;
    looping = &s;
    const int status = QCoreApplication::exec();
    looping = nullptr;
    QObject::disconnect(saving);
    s.stop(hooks);
    return status;
}

int AppEnding::signal() const {
    std::lock_guard lock(state_->mutex);
    return state_->signal;
}

void restartWith(RestartCommand restart) {
    auto* gui = qGuiApp;
    if (!gui || !restart) return;
    // Qt makes its command afresh at each save, then asks for the data
    // (a save of type Global), the state (Local) or both, in that order.
    auto set = [restart = std::move(restart)](QSessionManager& manager) {
        std::vector<std::string> qtCommand;
        for (const auto& argument : manager.restartCommand()) qtCommand.push_back(argument.toStdString());
        const auto arguments = restart(qtCommand);
        QStringList command;
        for (const auto& argument : arguments) command.push_back(QString::fromStdString(argument));
        manager.setRestartCommand(command);
        // A command the manager would get cut short is not offered: the
        // owner starts Orvel again rather than a session opening a Vault
        // that is not theirs.
        manager.setRestartHint(survivesRestart(arguments) ? QSessionManager::RestartIfRunning
                                                          : QSessionManager::RestartNever);
    };
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, set);
    QObject::connect(gui, &QGuiApplication::saveStateRequest, gui, set);
}

void endAsSignalled(int signal) {
    struct sigaction usual = {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    ::sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace orvel
