/*
 * Builds a complete dovecot setup in a temporary directory, runs it as a child process and gives
 * tests direct access to the mail files behind it. The constructor lays out the certificate,
 * password file and Maildirs, then writes a configuration and calls start() for up to five ports.
 * pid_ is positive only while there is a child to reap, and stop() relies on that. deliver() and
 * snapshot() bypass IMAP and work on the Maildir itself, so a test can compare the files before
 * and after a client session.
 */
#include "DovecotServer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orvel::testing {
namespace fs = std::filesystem;
namespace {

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("Could not write " + path.string());
}

// A file that does not exist reads as an empty string, which log() needs when dovecot has not
// written one of its files yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads it back. The socket
// is closed before returning, so another process can take the port before dovecot does; the
// constructor's retries cover that.
std::uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A plain TCP connect is enough to show that the listener is up; no TLS handshake is tried.
bool accepts(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

void pause(int milliseconds) {
    pollfd none{-1, 0, 0};
    ::poll(&none, 0, milliseconds);
}

std::string userName(uid_t uid) {
    if (auto* entry = ::getpwuid(uid)) return entry->pw_name;
    throw std::runtime_error("The current user has no name; dovecot needs one.");
}

std::string groupName(gid_t gid) {
    if (auto* entry = ::getgrgid(gid)) return entry->gr_name;
    throw std::runtime_error("The current group has no name; dovecot needs one.");
}

void chownTree(const fs::path& root, uid_t uid, gid_t gid) {
    // The root is changed separately because the iterator yields only what lies below it. lchown
    // changes a symbolic link itself, not its target.
    if (::lchown(root.c_str(), uid, gid) != 0) throw std::runtime_error("Could not hand " + root.string() + " over");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (::lchown(entry.path().c_str(), uid, gid) != 0) throw std::runtime_error("Could not hand a file over");
    }
}

}  // namespace

DovecotServer::DovecotServer(const TestIdentity& identity, const std::vector<User>& users) {
    const bool root = ::geteuid() == 0;
    const auto& dir = directory_.path();
    std::string loginUser;
    std::string internalUser;
    std::string internalGroup = "dovecot";
    if (root) {
        // Dovecot will not run its login or mail processes as root.
        auto* mail = ::getpwnam("dovecot");
        if (!mail || !::getpwnam("dovenull")) throw std::runtime_error("The dovecot and dovenull users are missing.");
        mailUID_ = mail->pw_uid;
        mailGID_ = mail->pw_gid;
        loginUser = "dovenull";
        internalUser = "dovecot";
        // Execute without read lets the dovecot and dovenull processes reach files here by path
        // without being able to list the directory.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    } else {
        mailUID_ = ::getuid();
        mailGID_ = ::getgid();
        // An ordinary user cannot switch to other accounts, so every role falls to the current
        // one.
        loginUser = internalUser = userName(mailUID_);
        internalGroup = groupName(mailGID_);
    }

    writeFile(dir / "cert.pem", identity.certificatePEM);
    writeFile(dir / "key.pem", identity.keyPEM);
    fs::permissions(dir / "key.pem", fs::perms::owner_read | fs::perms::owner_write);

    std::string passwd;
    for (const auto& user : users) {
        auto home = dir / "mail" / user.name;
        // Creating the three Maildir folders up front lets deliver() work before the user has ever
        // logged in.
        for (const auto* sub : {"cur", "new", "tmp"}) fs::create_directories(home / "Maildir" / sub);
        // The fields are name, password, uid, gid, an empty comment, home, and two left empty.
        // User "ana" with password "pw" and ids 1000 gives "ana:{PLAIN}pw:1000:1000::<home>::". A
        // colon in a name or password would shift the fields.
        passwd += user.name + ":{PLAIN}" + user.password + ":" + std::to_string(mailUID_) + ":" +
                  std::to_string(mailGID_) + "::" + home.string() + "::\n";
    }
    writeFile(dir / "passwd", passwd);
    fs::create_directories(dir / "index");
    fs::create_directories(dir / "control");
    if (root) {
        // Root created these folders, but the mail processes run as mailUID_ and must be able to
        // write in them.
        chownTree(dir / "mail", mailUID_, mailGID_);
        chownTree(dir / "index", mailUID_, mailGID_);
        chownTree(dir / "control", mailUID_, mailGID_);
    }

    // Each attempt takes a new port and rewrites the configuration; the certificate, users and
    // Maildirs are reused. A failure to spawn dovecot at all throws from start() and is not
    // retried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        std::ostringstream conf;
        // A leading "<" makes dovecot read the value from that file. Port 0 switches the plain
        // imap listener off, leaving only imaps. The first_valid ids are lowered to the mail
        // user's because dovecot refuses mail access to ids below them. The empty chroot settings
        // are needed because an ordinary user may not call chroot.
        conf << "protocols = imap\n"
             << "listen = 127.0.0.1\n"
             << "base_dir = " << (dir / "run").string() << "\n"
             << "state_dir = " << (dir / "state").string() << "\n"
             << "log_path = " << (dir / "dovecot.log").string() << "\n"
             << "ssl = required\n"
             << "ssl_cert = <" << (dir / "cert.pem").string() << "\n"
             << "ssl_key = <" << (dir / "key.pem").string() << "\n"
             << "ssl_min_protocol = TLSv1.2\n"
             << "auth_mechanisms = plain login\n"
             << "auth_failure_delay = 0\n"
             << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << (dir / "passwd").string() << "\n}\n"
             << "userdb {\n  driver = passwd-file\n  args = " << (dir / "passwd").string() << "\n}\n"
             // Indexes and control files live outside the Maildir, so the
             // Maildir itself shows exactly what the client changed.
             << "mail_location = maildir:~/Maildir:INDEX=" << (dir / "index").string()
             << "/%u:CONTROL=" << (dir / "control").string() << "/%u\n"
             << "first_valid_uid = " << mailUID_ << "\n"
             << "first_valid_gid = " << mailGID_ << "\n"
             << "default_login_user = " << loginUser << "\n"
             << "default_internal_user = " << internalUser << "\n"
             << "default_internal_group = " << internalGroup << "\n"
             << "service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n"
             << "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " << port_ << "\n    ssl = yes\n  }\n"
             << "  chroot =\n}\n"
             << "service anvil {\n  chroot =\n}\n"
             << "service stats {\n  chroot =\n}\n";
        writeFile(dir / "dovecot.conf", conf.str());
        if (start()) return;
    }
    throw std::runtime_error("dovecot did not start:\n" + log());
}

// Returns true once the port accepts connections, and false, with no child left, when dovecot
// exits early or is not listening within 30 seconds.
bool DovecotServer::start() {
    std::string program = "dovecot";
    std::string foreground = "-F";
    std::string config = "-c";
    std::string path = (directory_.path() / "dovecot.conf").string();
    // With -F dovecot does not detach, so pid_ stays the server's own pid for waitpid and kill.
    // The strings are named variables because argv needs writable pointers that outlive the call.
    char* argv[] = {program.data(), foreground.data(), config.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory_.path() / "dovecot.out").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order added, so stderr follows stdout into dovecot.out. That file is
    // opened for appending, which keeps the output of earlier attempts for log().
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int status = ::posix_spawnp(&pid_, "dovecot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) throw std::runtime_error("dovecot could not be started.");

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int exit = 0;
        // The child is checked before the port, since another program holding the port would also
        // accept the connection. waitpid has reaped the child here, so pid_ is cleared to keep
        // stop() from signalling a pid that may be reused.
        if (::waitpid(pid_, &exit, WNOHANG) == pid_) {
            pid_ = -1;  // most likely the port was taken meanwhile
            return false;
        }
        if (accepts(port_)) return true;
        pause(20);
    }
    stop();
    return false;
}

void DovecotServer::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    int status = 0;
    // Zero means the child is still running. After 15 seconds it is killed, and the blocking
    // waitpid then reaps it.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        pause(20);
    }
    pid_ = -1;
}

// The body runs before the members are destroyed, so dovecot has ended before its directory goes.
DovecotServer::~DovecotServer() { stop(); }

fs::path DovecotServer::maildir(const std::string& user) const { return directory_.path() / "mail" / user / "Maildir"; }

void DovecotServer::deliver(const std::string& user, const std::string& message, std::int64_t received) {
    // The first delivery at 1700000000 is named "1700000000.M1P1.orvel-test:2,". The counter keeps
    // names unique within one second, and nothing after "2," means no flags, so the message is
    // unread.
    auto name = std::to_string(received) + ".M" + std::to_string(++delivered_) + "P1.orvel-test:2,";
    auto tmp = maildir(user) / "tmp" / name;
    writeFile(tmp, message);
    // Dovecot takes a Maildir message's received date from the file's modification time.
    timespec times[2] = {{received, 0}, {received, 0}};
    ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    if (::geteuid() == 0 && ::chown(tmp.c_str(), mailUID_, mailGID_) != 0) throw std::runtime_error("chown failed");
    // The rename makes the finished message appear in one step, never half written. It goes to
    // "cur" because a server moves mail out of "new" by itself, which would show up in snapshot()
    // as a change.
    fs::rename(tmp, maildir(user) / "cur" / name);
}

std::map<std::string, std::string> DovecotServer::snapshot(const std::string& user) const {
    std::map<std::string, std::string> files;
    auto root = maildir(user);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto relative = fs::relative(entry.path(), root).string();
        // Directories get a marker so that a new empty folder shows too. Flags are part of the
        // file name, so a flag change appears as a different key.
        files[relative] = entry.is_regular_file() ? readFile(entry.path()) : std::string("<directory>");
    }
    return files;
}

std::string DovecotServer::log() const {
    return readFile(directory_.path() / "dovecot.log") + readFile(directory_.path() / "dovecot.out");
}

}  // namespace orvel::testing
