#pragma once

// A desktop session of the tests' own for a child process: an X server
// (Xvfb) on a display nobody else uses, and a session manager that speaks
// XSMP on a local socket. A child started with `DISPLAY` and
// `SESSION_MANAGER` naming them, on Qt's xcb platform, registers with the
// manager the way it would with a desktop's, and is told to save and to die
// the way a logout tells it.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvel::testing {

// An Xvfb of its own, stopped when this goes.
class PrivateDisplay {
public:
    // Empty when there is no Xvfb to start, or it did not start; `why` says
    // why.
    static std::unique_ptr<PrivateDisplay> start(const std::filesystem::path& logFile, std::string& why);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The value for `DISPLAY`.
    const std::string& name() const { return name_; }

private:
    PrivateDisplay(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
    pid_t pid_;
    std::string name_;
};

// The manager side of XSMP, driven from the test's own loop: `pump` handles
// what the clients sent; the rest sends to one client, named by its process.
// One at a time per process.
class TestSessionManager {
public:
    struct Client {
        pid_t pid = -1;
        std::string id;
        bool registered = false;
        // Each SaveYourselfDone, with its success flag, in order.
        std::vector<bool> savesDone;
        int interactRequests = 0;
        bool saveRequested = false;
        // The connection ended: the client closed it or went away.
        bool gone = false;
        std::map<std::string, std::vector<std::string>> properties;
    };

    // Listens on a local socket only; throws what failed.
    TestSessionManager();
    ~TestSessionManager();
    TestSessionManager(const TestSessionManager&) = delete;
    TestSessionManager& operator=(const TestSessionManager&) = delete;

    // The value for `SESSION_MANAGER`.
    const std::string& address() const { return address_; }

    // Waits at most `timeoutMs` for a connection or a message and handles
    // all that is there.
    void pump(int timeoutMs);

    // The client that process registered as, once it has.
    const Client* client(pid_t pid) const;
    void saveYourself(pid_t pid, int saveType, bool shutdown, int interactStyle);
    void die(pid_t pid);
    // Ends the connection without a word, as a manager that crashed would.
    void drop(pid_t pid);
    // Everything heard, for a failure's message.
    std::string heard() const;

    struct Connection;

private:
    std::string address_;
    std::vector<std::unique_ptr<Connection>> connections_;
    void* listening_ = nullptr;  // IceListenObj*
    int listeningCount_ = 0;
    std::vector<int> local_;  // indexes of the local listeners
    std::string heard_;
    friend struct TestSessionManagerAccess;
};

}  // namespace orvel::testing
