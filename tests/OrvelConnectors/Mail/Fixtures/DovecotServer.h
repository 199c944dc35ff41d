#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/TemporaryDirectory.h"
#include "TestCertificates.h"

namespace orvel::testing {

// A real IMAP server for the tests: dovecot on 127.0.0.1 (a free port),
// implicit TLS only, with its configuration, users, Maildirs and state in a
// temporary folder. Started in the foreground as a child and stopped by its
// pid. Works as root (mail runs as the "dovecot" user, logins as
// "dovenull") and as an ordinary user (everything runs as that user).
class DovecotServer {
public:
    struct User {
        std::string name;
        std::string password;
    };

    DovecotServer(const TestIdentity& identity, const std::vector<User>& users);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::filesystem::path maildir(const std::string& user) const;
    // Puts a message in the user's INBOX (unread), received at `received`.
    void deliver(const std::string& user, const std::string& message, std::int64_t receivedSecondsSince1970);
    // Every file below the user's Maildir with its bytes.
    std::map<std::string, std::string> snapshot(const std::string& user) const;
    std::string log() const;

private:
    bool start();
    void stop();

    TemporaryDirectory directory_;
    uid_t mailUID_;
    gid_t mailGID_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    int delivered_ = 0;
};

}  // namespace orvel::testing
