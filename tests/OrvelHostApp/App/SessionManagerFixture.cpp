/*
 * Gives child processes a private X server and plays the manager side of XSMP for them. The
 * display part spawns Xvfb and learns its number through a pipe. The manager part keeps one record
 * per accepted connection: `pump` polls the sockets and hands incoming data to libICE, which calls
 * the static callbacks here, and those update the client's record and the log. The sending methods
 * find a client by process id and send at once, but its answers are seen only in a later `pump`.
 * libSM's callback for a new client finds the one live manager through a process-wide pointer.
 */
#include "SessionManagerFixture.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvel::testing {

namespace fs = std::filesystem;

// ---- The display ----

std::unique_ptr<PrivateDisplay> PrivateDisplay::start(const fs::path& logFile, std::string& why) {
    const std::string server = "/usr/bin/Xvfb";
    if (::access(server.c_str(), X_OK) != 0) {
        why = "no " + server + " (scripts/setup.sh installs it)";
        return nullptr;
    }
    int told[2];
    // Both ends close on exec, so no child gets them by accident. The later dup2 of the write end
    // onto itself clears that flag in the server alone.
    if (::pipe2(told, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The server writes the display it chose down `told`; it listens on a
    // local socket only.
    std::string fd = std::to_string(told[1]);
    const char* argv[] = {server.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
                          "-screen",      "0",          "1280x800x24", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to come after the open above: file actions run in the order they were added, so stderr
    // joins stdout in the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Kept open across the exec: the one descriptor it is meant to write to.
    posix_spawn_file_actions_adddup2(&actions, told[1], told[1]);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, server.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    // The parent's write end is closed right after this, whether or not the spawn worked. While it
    // stayed open, a server that exited early would never show as end of file on the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(told[1]);
    // posix_spawn returns the error number itself, so only zero means a child exists.
    if (spawned != 0) {
        ::close(told[0]);
        why = "Xvfb could not be started";
        return nullptr;
    }
    // Owns the process before its name is known, so an early return below still stops and reaps
    // the server.
    std::unique_ptr<PrivateDisplay> display(new PrivateDisplay(pid, ""));
    std::string number;
    pollfd fds{told[0], POLLIN, 0};
    // At most 3,000 rounds of up to 10 ms each, about 30 seconds. The newline marks the number as
    // complete, since a read may bring only part of it.
    for (int waited = 0; waited < 30'000 && number.find('\n') == std::string::npos; waited += 10) {
        if (::poll(&fds, 1, 10) <= 0) continue;
        char buffer[32];
        const auto got = ::read(told[0], buffer, sizeof buffer);
        // End of file here means the server closed its end, usually by exiting, so waiting longer
        // is pointless.
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(told[0]);
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not say which display it took; see " + logFile.string();
        return nullptr;
    }
    // Cuts at the newline: "99\n" read from the pipe gives ":99".
    display->name_ = std::string(":").append(number, 0, number.find('\n'));
    return display;
}

PrivateDisplay::~PrivateDisplay() {
    // A pid of 0 or -1 would make kill() signal a whole group or every process it may reach, so
    // only a real child gets past here. The wait that follows blocks until the server has exited
    // and leaves no zombie.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

// ---- The session manager ----

struct TestSessionManager::Connection {
    TestSessionManager* manager = nullptr;
    // Null once the connection has ended; the record itself stays in the manager's list.
    IceConn ice = nullptr;
    // Null until the client has set up XSMP on the connection, which `newClient` sees. Nothing can
    // be sent to it before that.
    SmsConn sms = nullptr;
    // Set by the close callback and acted on by `pump` after libICE has returned.
    bool closing = false;
    Client client;
};

namespace {

// Set while a manager lives. `newClient` is given no data of its own, so it reaches the
// connections through this.
TestSessionManager* current = nullptr;

// The value carries a length and need not end in a null byte, so the length decides where the
// string stops.
std::string text(const SmPropValue& value) {
    return std::string(static_cast<const char*>(value.value), static_cast<std::size_t>(value.length));
}

}  // namespace

// What the callbacks, which libSM calls with plain function pointers, need.
struct TestSessionManagerAccess {
    // Ended connections have a null `ice`, so a new connection that reuses an old address cannot
    // match a stale record.
    static TestSessionManager::Connection* find(IceConn ice) {
        if (!current) return nullptr;
        for (auto& c : current->connections_)
            if (c->ice == ice) return c.get();
        return nullptr;
    }
    static void note(TestSessionManager::Connection* c, std::string_view what) {
        hear(*c->manager, c->client.pid, what);
    }
    // One line per event, led by the process id, such as "[4711] SaveYourselfRequest".
    static void hear(TestSessionManager& manager, pid_t pid, std::string_view what) {
        auto& heard = manager.heard_;
        heard += '[';
        heard += std::to_string(pid);
        heard += "] ";
        heard += what;
        heard += '\n';
    }

    static Status registerClient(SmsConn sms, SmPointer data, char* previousId) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        if (previousId) {
            // No session is restored here: an id from an earlier one is
            // unknown, and the client registers again as new.
            note(c, std::string("RegisterClient, previous id ") + previousId + ": refused");
            // The callback owns this string and frees it after the log line has copied it.
            std::free(previousId);
            return 0;
        }
        char* id = SmsGenerateClientID(sms);
        if (!id) return 0;
        // Copied into the record because libSM's string is freed once the reply is sent. The reply
        // has to go out before the first SaveYourself, as the client must know its id first.
        c->client.id = id;
        SmsRegisterClientReply(sms, id);
        std::free(id);
        // From here on `client` can find this record.
        c->client.registered = true;
        note(c, "RegisterClient: " + c->client.id);
        // As a desktop's manager does for a new client: a save of its own
        // state first.
        SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
        note(c, "sent the first SaveYourself (local)");
        return 1;
    }
    // Each request is granted at once, with no queue between clients; the count lets a test see
    // that one was made.
    static void interactRequest(SmsConn sms, SmPointer data, int dialogType) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        ++c->client.interactRequests;
        note(c, "InteractRequest " + std::to_string(dialogType));
        SmsInteract(sms);
    }
    static void interactDone(SmsConn, SmPointer data, Bool cancelShutdown) {
        note(static_cast<TestSessionManager::Connection*>(data),
             std::string("InteractDone") + (cancelShutdown ? ", cancelling the shutdown" : ""));
    }
    // Only recorded. No save is sent in answer; a test that wants one calls `saveYourself`.
    static void saveYourselfRequest(SmsConn, SmPointer data, int, Bool, int, Bool, Bool) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        c->client.saveRequested = true;
        note(c, "SaveYourselfRequest");
    }
    static void phase2Request(SmsConn sms, SmPointer data) {
        note(static_cast<TestSessionManager::Connection*>(data), "SaveYourselfPhase2Request");
        // Granted straight away, without waiting for other clients to finish their first phase.
        SmsSaveYourselfPhase2(sms);
    }
    static void saveYourselfDone(SmsConn, SmPointer data, Bool success) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        c->client.savesDone.push_back(success != False);
        note(c, std::string("SaveYourselfDone, ") + (success ? "succeeded" : "failed"));
    }
    static void closeConnection(SmsConn, SmPointer data, int count, char** reasons) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        std::string why;
        for (int i = 0; i < count; ++i) why += std::string(" ") + reasons[i];
        // Frees the strings and the array together, so the reasons are joined before this.
        SmFreeReasons(count, reasons);
        // Only marked: this runs inside IceProcessMessages, and `pump` ends the connection after
        // that call returns.
        c->closing = true;
        note(c, "CloseConnection" + why);
    }
    static void setProperties(SmsConn, SmPointer data, int count, SmProp** props) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        for (int i = 0; i < count; ++i) {
            // A property sent again replaces its old values, while those not in this message are
            // kept. A command of three arguments is stored as three strings.
            auto& values = c->client.properties[props[i]->name];
            values.clear();
            for (int v = 0; v < props[i]->num_vals; ++v) values.push_back(text(props[i]->vals[v]));
            // Each property is freed on its own, and the array that held them after the loop.
            SmFreeProperty(props[i]);
        }
        std::free(props);
    }
    static void deleteProperties(SmsConn, SmPointer data, int count, char** names) {
        auto* c = static_cast<TestSessionManager::Connection*>(data);
        for (int i = 0; i < count; ++i) {
            c->client.properties.erase(names[i]);
            std::free(names[i]);
        }
        std::free(names);
    }
    static void getProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

    static Status newClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char** failure) {
        // `pump` made the record when it accepted the connection; the ICE connection is the link
        // from libSM's object back to it.
        auto* c = find(SmsGetIceConnection(sms));
        if (!c) {
            *failure = strdup("not a connection of this manager");
            return 0;
        }
        c->sms = sms;
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
                SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
                SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
                SmsGetPropertiesProcMask;
        // The mask above names the same ten callbacks that are filled in here. Each gets `c` as
        // its data, which stays valid because records are held by pointer and are not removed
        // while the manager lives.
        callbacks->register_client = {registerClient, c};
        callbacks->interact_request = {interactRequest, c};
        callbacks->interact_done = {interactDone, c};
        callbacks->save_yourself_request = {saveYourselfRequest, c};
        callbacks->save_yourself_phase2_request = {phase2Request, c};
        callbacks->save_yourself_done = {saveYourselfDone, c};
        callbacks->close_connection = {closeConnection, c};
        callbacks->set_properties = {setProperties, c};
        callbacks->delete_properties = {deleteProperties, c};
        callbacks->get_properties = {getProperties, c};
        return 1;
    }

    // XSMP is cleaned up before the ICE connection beneath it. Both pointers are nulled, so a
    // second call, as from the destructor after `drop`, closes nothing twice.
    static void end(TestSessionManager::Connection& c) {
        if (c.sms) SmsCleanUp(c.sms);
        c.sms = nullptr;
        if (c.ice) {
            // Without this, closing could first negotiate with the peer; here it is to close at
            // once.
            IceSetShutdownNegotiation(c.ice, False);
            IceCloseConnection(c.ice);
        }
        c.ice = nullptr;
        c.client.gone = true;
    }
};

namespace {

// Only this process's own children connect to the local socket; a message
// the manager cannot read ends that one connection, never the test.
Bool anyLocalPeer(char*) { return True; }
// libICE's default handler for I/O errors exits the process. Returning instead leaves a failed
// state on the connection, which `pump` checks.
void ioError(IceConn) {}
void iceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void smsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) {}

IceIOErrorHandler previousIoError = nullptr;
IceErrorHandler previousIceError = nullptr;
SmsErrorHandler previousSmsError = nullptr;

}  // namespace

TestSessionManager::TestSessionManager() {
    if (current) throw std::logic_error("one test session manager at a time");
    char error[256] = {};
    if (!SmsInitialize("Orvel tests", "1", TestSessionManagerAccess::newClient, nullptr, anyLocalPeer, sizeof error,
                       error))
        throw std::runtime_error(std::string("SmsInitialize failed: ") + error);
    int count = 0;
    IceListenObj* listening = nullptr;
    if (!IceListenForConnections(&count, &listening, sizeof error, error))
        throw std::runtime_error(std::string("IceListenForConnections failed: ") + error);
    listening_ = listening;
    listeningCount_ = count;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listening[i]);
        // A missing string becomes an empty name, which matches neither prefix, so that listener
        // is shut down with the non-local ones.
        const std::string_view name(id ? id : "");
        if (name.starts_with("local/") || name.starts_with("unix/")) {
            local_.push_back(i);
            IceSetHostBasedAuthProc(listening[i], anyLocalPeer);
            // Several local listeners give one comma-separated list, the form `SESSION_MANAGER`
            // takes.
            if (!address_.empty()) address_ += ",";
            address_ += name;
        } else {
            // Never accepted: the socket is closed to newcomers at once.
            ::shutdown(IceGetListenConnectionNumber(listening[i]), SHUT_RDWR);
        }
        std::free(id);
    }
    if (local_.empty()) {
        // The destructor does not run when a constructor throws, so the listeners are freed here.
        IceFreeListenObjs(count, listening);
        throw std::runtime_error("no local socket to listen on");
    }
    previousIoError = IceSetIOErrorHandler(ioError);
    previousIceError = IceSetErrorHandler(iceError);
    previousSmsError = SmsSetErrorHandler(smsError);
    // Set last, so a constructor that threw leaves no pointer to an object that never came to be.
    current = this;
}

TestSessionManager::~TestSessionManager() {
    // Connections end while the quiet error handlers are still installed; the earlier handlers
    // come back only afterwards.
    for (auto& c : connections_) TestSessionManagerAccess::end(*c);
    IceFreeListenObjs(listeningCount_, static_cast<IceListenObj*>(listening_));
    IceSetIOErrorHandler(previousIoError);
    IceSetErrorHandler(previousIceError);
    SmsSetErrorHandler(previousSmsError);
    current = nullptr;
}

void TestSessionManager::pump(int timeoutMs) {
    auto* listening = static_cast<IceListenObj*>(listening_);
    std::vector<pollfd> fds;
    // The poll array holds the local listeners first and the open connections after them. With two
    // listeners, open[0] is at fds[2].
    for (int i : local_) fds.push_back({IceGetListenConnectionNumber(listening[i]), POLLIN, 0});
    // Taken before anything is accepted, so it stays in step with the poll array; a connection
    // accepted in this call is first read in the next one.
    std::vector<Connection*> open;
    for (auto& c : connections_)
        if (c->ice) {
            fds.push_back({IceConnectionNumber(c->ice), POLLIN, 0});
            open.push_back(c.get());
        }
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (std::size_t i = 0; i < local_.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        IceAcceptStatus status;
        IceConn ice = IceAcceptConnection(listening[local_[i]], &status);
        if (!ice || status != IceAcceptSuccess) continue;
        auto c = std::make_unique<Connection>();
        c->manager = this;
        c->ice = ice;
        ucred peer{};
        // The kernel names the process at the other end of a local socket. That pid is the key the
        // other methods search by, and it stays -1 if the call fails.
        socklen_t size = sizeof peer;
        if (::getsockopt(IceConnectionNumber(ice), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
            c->client.pid = peer.pid;
        TestSessionManagerAccess::hear(*this, c->client.pid, "connected");
        connections_.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        auto& c = *open[i];
        // Hang-ups and errors are let through too, so that a client that died is noticed and its
        // record marked as gone.
        if (!(fds[local_.size() + i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const auto processed = IceProcessMessages(c.ice, nullptr, nullptr);
        const auto state = IceConnectionStatus(c.ice);
        if (processed != IceProcessMessagesSuccess || c.closing || state == IceConnectRejected ||
            state == IceConnectIOError) {
            TestSessionManagerAccess::hear(*this, c.client.pid, "connection ended");
            TestSessionManagerAccess::end(c);
        }
    }
}

// A client whose connection ended is still returned, with `gone` set, so a test can look at it
// after the logout.
const TestSessionManager::Client* TestSessionManager::client(pid_t pid) const {
    for (auto& c : connections_)
        if (c->client.pid == pid && c->client.registered) return &c->client;
    return nullptr;
}

void TestSessionManager::saveYourself(pid_t pid, int saveType, bool shutdown, int interactStyle) {
    for (auto& c : connections_)
        if (c->client.pid == pid && c->sms) {
            SmsSaveYourself(c->sms, saveType, shutdown ? True : False, interactStyle, False);
            // libICE buffers what is sent; the flush puts the message on the wire now and not at
            // some later write.
            IceFlush(c->ice);
            TestSessionManagerAccess::note(c.get(), "sent SaveYourself type " + std::to_string(saveType) +
                                                        (shutdown ? ", shutdown" : "") + ", interact style " +
                                                        std::to_string(interactStyle));
        }
}

void TestSessionManager::die(pid_t pid) {
    for (auto& c : connections_)
        if (c->client.pid == pid && c->sms) {
            SmsDie(c->sms);
            IceFlush(c->ice);
            TestSessionManagerAccess::note(c.get(), "sent Die");
        }
}

void TestSessionManager::drop(pid_t pid) {
    // The socket is shut down before the connection is closed, so the client sees the stream end
    // with no XSMP message to explain it.
    for (auto& c : connections_)
        if (c->client.pid == pid && c->ice) {
            ::shutdown(IceConnectionNumber(c->ice), SHUT_RDWR);
            TestSessionManagerAccess::note(c.get(), "dropped the connection");
            TestSessionManagerAccess::end(*c);
        }
}

std::string TestSessionManager::heard() const { return heard_; }

}  // namespace orvel::testing
