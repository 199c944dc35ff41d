/*
 * Runs gnome-keyring-daemon as a child process and talks to it over D-Bus. The constructor
 * prepares folders and an environment, spawns the daemon, hands it the password through a pipe,
 * then polls the bus until the secrets name has an owner. Locking opens a short-lived connection
 * of its own and goes through the Secret Service interface. The child's pid is the state that
 * start and stop share: it goes back to -1 once the child is reaped, so a pid the system may have
 * given to another process is not signalled.
 */
#include "TestKeyring.h"

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvel::testing {

namespace {

using namespace std::chrono_literals;

struct BusConnection {
    GDBusConnection* connection = nullptr;

    explicit BusConnection(const std::string& address) : connection(openBusConnection(address)) {}
    ~BusConnection() {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }

    // The reply, or nullptr with the error's text in `failure`.
    GVariant* call(const char* destination, const char* path, const char* interface, const char* method,
                   GVariant* arguments, std::string& failure) {
        GError* error = nullptr;
        // Without auto-start the bus does not launch a service to answer, so a daemon that is not
        // there shows up as an error. The call takes over the floating `arguments`, waits at most
        // 10 seconds, and leaves the reply for the caller to unref.
        GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, arguments,
                                                      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &error);
        if (!reply) {
            failure = error->message;
            g_error_free(error);
        }
        return reply;
    }
};

// A file that cannot be opened reads as empty text, so a missing log only shortens the error
// message it is added to.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

GDBusConnection* openBusConnection(const std::string& address) {
    GError* error = nullptr;
    // The message bus flag makes GLib introduce itself to the bus with Hello, which a bus requires
    // before it routes any call.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("could not reach the test bus: " + message);
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

TestKeyring::TestKeyring(const std::string& busAddress) : busAddress_(busAddress) {
    const auto home = home_.path();
    for (const auto* folder : {"data", "config", "cache", "runtime"}) {
        std::filesystem::create_directories(home / folder);
        ::chmod((home / folder).c_str(), 0700);
    }

    // The daemon's environment: ours, with every folder it might write to
    // moved into the temporary folder and no display to prompt on.
    std::vector<std::string> variables;
    // Inherited values are dropped first so that none stands beside the replacements added below.
    // `XDG_DATA_HOME=/x` gives the name `XDG_DATA_HOME`, matches the `XDG_` prefix and is skipped;
    // `PATH` is passed on.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        const auto name = variable.substr(0, variable.find('='));
        if (name == "HOME" || name.starts_with("XDG_") || name == "DBUS_SESSION_BUS_ADDRESS" || name == "DISPLAY" ||
            name == "WAYLAND_DISPLAY" || name.starts_with("GNOME_KEYRING"))
            continue;
        variables.emplace_back(variable);
    }
    variables.push_back("HOME=" + home.string());
    variables.push_back("XDG_DATA_HOME=" + (home / "data").string());
    variables.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    variables.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    variables.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    // These pointers lead into the strings of `variables`, which must not change or grow until the
    // spawn is done.
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    int input[2];
    // Close-on-exec keeps the pipe's write end out of the daemon, which would otherwise hold its
    // own input open and never see it end. The copy made onto standard input does not carry the
    // flag.
    if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("could not open a pipe to the keyring daemon");
    const auto log = (home / "daemon.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order they were added, so standard output is already the log when
    // standard error is pointed at it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string program = "gnome-keyring-daemon";
    std::string foreground = "--foreground";
    std::string unlock = "--unlock";
    std::string components = "--components=secrets";
    std::string control = "--control-directory=" + (home / "runtime").string();
    char* argv[] = {program.data(), foreground.data(), unlock.data(), components.data(), control.data(), nullptr};
    // The error number is the return value, not errno.
    const int spawned = ::posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned != 0) {
        ::close(input[1]);
        throw std::runtime_error(std::string("could not start gnome-keyring-daemon: ") + std::strerror(spawned));
    }
    // No newline is added, since it would count as part of the password; closing the pipe marks
    // its end.
    const std::string secret = password;
    [[maybe_unused]] const auto written = ::write(input[1], secret.data(), secret.size());
    ::close(input[1]);

    BusConnection bus(busAddress_);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (true) {
        std::string failure;
        // The bus itself answers this, so it works before the daemon is up. A failed call counts
        // as "not yet" and is tried again.
        if (GVariant* reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), failure)) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
            if (owned) break;
        }
        int status = 0;
        // Zero means the child still runs. Its pid means it has ended and is now reaped, so there
        // is nothing left to stop.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("gnome-keyring-daemon stopped at once: " + readFile(log));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The destructor does not run when a constructor throws, so the daemon is stopped
            // here.
            stop();
            throw std::runtime_error("gnome-keyring-daemon did not come up: " + readFile(log));
        }
        std::this_thread::sleep_for(20ms);
    }
}

TestKeyring::~TestKeyring() { stop(); }

void TestKeyring::stop() {
    // Makes a second stop harmless, and keeps 0 or -1 from reaching kill, where they address whole
    // groups of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // 250 waits of 20 ms give the daemon about 5 seconds to end by itself before it is killed.
    for (int i = 0; i < 250; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void TestKeyring::lock() {
    BusConnection bus(busAddress_);
    std::string failure;
    GVariant* alias = bus.call("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                               "ReadAlias", g_variant_new("(s)", "default"), failure);
    if (!alias) throw std::runtime_error("could not find the default keyring: " + failure);
    const gchar* path = nullptr;
    // `&o` borrows the path from `alias`, so `alias` is released only after the Lock call has been
    // built from it.
    g_variant_get(alias, "(&o)", &path);
    const gchar* paths[] = {path, nullptr};
    GVariant* locked = bus.call("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                "Lock", g_variant_new("(^ao)", paths), failure);
    g_variant_unref(alias);
    if (!locked) throw std::runtime_error("could not lock the keyring: " + failure);
    g_variant_unref(locked);
}

}  // namespace orvel::testing
