#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

class OrvelApp;

// How the desktop app ends: by Quit, by SIGTERM, SIGHUP or SIGINT (a logout
// or shutdown, `systemctl --user stop`, `kill`, a closed terminal, Ctrl+C),
// or at the end of the desktop session. Every one of them leaves the event
// loop and runs the same stop, so what was typed is written; and once the
// app is told to end it has ended within `bound`, even if a write hangs.
//
// A signal's handler only writes the signal's number down a pipe. A thread
// of this object's reads it, asks the screen thread to leave its event loop
// (`QCoreApplication::exit`, which no window can refuse) and holds the
// deadline: should the app still be ending at it, the thread says in the log
// what was not written and ends the process itself. The deadline runs from
// the first request to end (the signal, or the event loop's end after Quit
// or the session's), and the thread never waits on the screen thread, so a
// screen thread stuck in a long piece of work cannot keep the app alive
// past it either.
//
// A second signal while the app ends is noted in the log and otherwise left
// alone: the write under way goes on, and the first request's deadline
// still bounds the end. Where SIGHUP or SIGINT was ignored when the app
// started (`nohup`, a job started in the background), it stays ignored.
//
// The session manager's request to save (`commitDataRequest`, where the
// desktop session has one; Qt asks it for a save of type Global or Both,
// not for a Local one) writes what was typed at once and leaves the app
// running, as Qt asks of it (the same request comes for a save of the
// session that does not end it); the session's end itself then comes as
// Qt's quit (the manager's die message) or as a signal, both the way above.
//
// A session can also go without a word: a library the app uses then ends
// the process by `exit` from inside the event loop (Qt when the display
// goes away, libICE when the session manager does). Such an `exit` on the
// screen thread while the loop runs gets the stop run first, under the
// deadline as above, and the process then ends with the status the library
// asked for.
//
// One at a time per process, made after the QApplication and destroyed
// before it.
class AppEnding {
public:
    static constexpr std::chrono::milliseconds usualBound = std::chrono::seconds(10);

    // Names the step of the stop that begins; `writes` when the step writes
    // something typed, so that the log can say whether that was written.
    using Stepping = std::function<void(std::string_view what, bool writes)>;
    struct Hooks {
        // Writes what was typed; the app goes on.
        std::function<void()> writeTyped;
        // Stops the app, naming each step as it begins.
        std::function<void(const Stepping&)> stop;
    };
    // The desktop app's own: `OrvelApp::writeTyped` and `OrvelApp::stop`.
    static Hooks hooksFor(OrvelApp& app);

    // Installs the signal handlers; the log gets a line for each request to
    // end and for what the deadline cut off.
    AppEnding();
    AppEnding(std::chrono::milliseconds bound, std::ostream& log);
    // Puts the handlers back as they were. The deadline holds until here, so
    // what runs between `run` and the end of this object's life is bound too.
    ~AppEnding();
    AppEnding(const AppEnding&) = delete;
    AppEnding& operator=(const AppEnding&) = delete;

    // Runs the event loop until the app is told to end, then the stop;
    // returns the loop's status.
    int run(const Hooks& hooks);
    // The signal that ended the app, or 0.
    int signal() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Has the desktop session's manager restart the app, in a session it
// restores, with what `restart` makes of Qt's own restart command (the
// program and `-session` naming the session being saved; `restartCommand`
// of OrvelProgram.h adds the options the app was started with). Set at
// every save the manager asks for, of the session's data or its state. Call
// on the screen thread once the QApplication is made and before its event
// loop first runs (the manager asks for a first save as soon as the app
// registers); holds as long as the QApplication.
using RestartCommand = std::function<std::vector<std::string>(const std::vector<std::string>& qtCommand)>;
void restartWith(RestartCommand restart);

// Ends the process the way `signal` would have, so that a shell or the
// session sees it ended by that signal; once everything is written and
// taken down.
[[noreturn]] void endAsSignalled(int signal);

}  // namespace orvel
