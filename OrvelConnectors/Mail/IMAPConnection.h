#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelConnectors/Mail/IMAPFailure.h"
#include "OrvelConnectors/Mail/IMAPMessageHeader.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

class TLSStream;

// How an IMAP connection is made.
struct IMAPOptions {
    // Certificates (PEM) to trust in place of the system's.
    std::optional<std::string> trustAnchorsPEM{};
    // How long connecting, and each command's reply, may take.
    std::chrono::milliseconds timeout{std::chrono::seconds(20)};
};

// A read-only IMAP client for one short exchange over implicit TLS: connect,
// log in, open a mailbox with EXAMINE, search by date and sender, fetch the
// From, Subject and Date fields with BODY.PEEK (nothing is marked read), log
// out. Built for one exchange and thrown away.
//
// Every argument sent is checked first: one holding a line break or other
// control character is refused before anything is written, so no argument
// can add a command of its own. A command succeeds only when its own tagged
// line says OK. Replies are read by the protocol's grammar (literals by
// their byte count) and capped in size.
//
// Operations run one at a time (an internal lock); every one except
// logout() throws IMAPFailure.
class IMAPConnection {
public:
    using Failure = IMAPFailure;
    using MessageHeader = IMAPMessageHeader;

    using Options = IMAPOptions;

    IMAPConnection(std::string host, std::uint16_t port, Options options = {});
    ~IMAPConnection();
    IMAPConnection(const IMAPConnection&) = delete;
    IMAPConnection& operator=(const IMAPConnection&) = delete;

    // Opens the TLS connection (the certificate and name verified) and reads
    // the server's greeting.
    void connect();
    // Sends LOGOUT when connected, ignoring any failure, then closes the
    // connection; after a timeout or a broken link it waits at most two
    // seconds for the reply. Never fails.
    void logout() noexcept;
    void login(const std::string& username, const std::string& password);
    // Opens the mailbox read-only.
    void examine(const std::string& mailbox);
    // The UIDs of messages since the day of `since` (UTC) from any of the
    // senders (one search each; all of them when there are none), without
    // repeats, ascending. The server matches FROM as a substring: callers
    // compare the fetched addresses themselves.
    std::vector<std::int64_t> search(Instant since, const std::vector<std::string>& from);
    // Runs a whole UID SEARCH line; the UIDs of its first "* SEARCH" line.
    std::vector<std::int64_t> uidSearch(const std::string& line);
    // UID FETCH of the three header fields, in as many commands as keep
    // each UID list under `maximumUIDListBytes`; sends nothing without UIDs.
    std::vector<MessageHeader> fetchHeaders(const std::vector<std::int64_t>& uids);
    static constexpr std::size_t maximumUIDListBytes = 4000;

    // The IMAP quoted string: backslashes and double quotes escaped.
    static std::string quoted(std::string_view text);
    // The date as a search wants it, in UTC: "07-Mar-2025".
    static std::string searchDate(Instant date);

    bool isEstablished() const;

private:
    std::string run(const std::string& line, const std::string& name);
    std::string send(const std::string& line);
    std::string readUntilTagged(const std::string& tag, const std::string& label);
    void readGreeting(std::chrono::steady_clock::time_point deadline);
    std::chrono::steady_clock::time_point deadlineFromNow() const;

    std::string host_;
    std::uint16_t port_;
    Options options_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<TLSStream> connection_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    std::int64_t tagCounter_ = 0;
    bool isEstablished_ = false;
    bool linkFailed_ = false;         // a command timed out or the link broke
    bool closingFailedLink_ = false;  // LOGOUT after that: a short wait
};

}  // namespace orvel
