/*
 * Runs a dbus-daemon as a child process in a temporary folder that holds its configuration, socket
 * and log. The constructor writes the configuration, spawns the daemon and reads its address from
 * a pipe connected to the daemon's standard output. The destructor restores the environment if it
 * was changed, stops and reaps the child, and then removes the folder. exportToEnvironment()
 * changes a variable of the whole process, so tests that use it affect the other code running
 * there.
 */
#include "Support/PrivateSessionBus.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; it passes the test's environment on to the
// daemon.
extern char** environ;

namespace orvel::testing {

namespace {

std::string makeDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-bus-XXXXXX").string();
    // mkdtemp() replaces the trailing X characters in place, so the string must be writable and
    // afterwards holds the real path.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("could not create a folder for the test bus: ") + std::strerror(errno));
    }
    return pattern;
}

void writeConfig(const std::string& directory, bool startsServices)
{
    // A session bus that lets the test process own and call any name, and
    // unless told not to, starts services from the system's service files.
    std::ofstream out(directory + "/session.conf");
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" << directory << "/bus</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
        << (startsServices ? "  <standard_session_servicedirs/>\n" : "") <<
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    if (!out) throw std::runtime_error("could not write the test bus configuration");
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(bool startsServices)
    : directory_(makeDirectory())
{
    writeConfig(directory_, startsServices);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("could not open a pipe to the test bus");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the write end of the pipe, which is where
    // --print-address=1 sends the address.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The daemon and the services it starts write their complaints to a log
    // of their own: a bus left behind by a test that crashed must not keep
    // the test's output open, or the test runner waits for it for good.
    const std::string log = directory_ + "/bus.log";
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::string configArg = "--config-file=" + directory_ + "/session.conf";
    char program[] = "dbus-daemon";
    // Without this the daemon might move to the background under another pid, and pid_ would no
    // longer name the process to stop.
    char noFork[] = "--nofork";
    char printAddress[] = "--print-address=1";
    char* argv[] = {program, configArg.data(), noFork, printAddress, nullptr};
    int rc = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end. Otherwise a daemon that exits early would not
    // cause an end of file, and the read loop would wait out the full 20 seconds.
    close(pipeFds[1]);
    // posix_spawnp() returns the error number itself, so rc is used for the message, not errno.
    // The destructor does not run when a constructor throws, so this branch cleans up by itself.
    if (rc != 0) {
        close(pipeFds[0]);
        std::filesystem::remove_all(directory_);
        throw std::runtime_error(std::string("could not start dbus-daemon: ") + std::strerror(rc));
    }

    // The daemon prints its address once it listens.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        // The time left is worked out anew on each pass, so output that arrives in small pieces
        // cannot stretch the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // One read may bring just part of the line, so the pieces are gathered until a newline
        // appears.
        line.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    auto end = line.find('\n');
    // Reached with no complete line after a timeout, a failed read or an early exit, or with an
    // empty first line. The child is killed and also reaped, so that no zombie remains.
    if (end == std::string::npos || end == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        std::filesystem::remove_all(directory_);
        throw std::runtime_error("dbus-daemon did not report its address");
    }
    address_ = line.substr(0, end);
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (exported_) {
        // A variable that was unset before is removed again, not left as an empty string.
        if (previousAddress_) setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Gives the daemon about two seconds to exit, 100 checks 20 ms apart, before it is killed.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Marks the child as reaped, which keeps the SIGKILL below from being sent to a
                // pid that no longer belongs to it.
                pid_ = -1;
                break;
            }
            usleep(20'000);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

void PrivateSessionBus::exportToEnvironment()
{
    // Only the first call records the earlier value; a second would otherwise save this bus's own
    // address as the one to restore.
    if (!exported_) {
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = old;
        exported_ = true;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

}  // namespace orvel::testing
