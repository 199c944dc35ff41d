/*
 * Carries one IMAP exchange over a TLS stream, one tagged command at a time. The calls build a
 * command line and hand it to run, which sends it, collects bytes until the tagged completion line
 * or a deadline, and throws unless that line says OK; the reply reader then turns the raw text
 * into values. They share buffer_, the tag counter and linkFailed_ under one recursive lock. The
 * expected order is connect, login, examine, then searches and fetches, with logout last; logout
 * skips run because the server's answer no longer matters.
 */
#include "OrvelConnectors/Mail/IMAPConnection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <set>

#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Mail/IMAPReplyReader.h"
#include "OrvelConnectors/Mail/TLSStream.h"

namespace orvel {
namespace {

constexpr std::uint16_t defaultPort = 993;

std::string secondsText(std::chrono::milliseconds timeout) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// The failure names the field and not its value, so a refused password stays out of the error
// text.
void refuseUnsendable(std::string_view value, const char* field) {
    if (holdsControlCharacter(value)) throw IMAPFailure::unsendableCredential(field);
}

}  // namespace

IMAPConnection::IMAPConnection(std::string host, std::uint16_t port, Options options)
    : host_(std::move(host)), port_(port == 0 ? defaultPort : port), options_(std::move(options)) {}

IMAPConnection::~IMAPConnection() = default;

bool IMAPConnection::isEstablished() const {
    std::lock_guard lock(mutex_);
    return isEstablished_;
}

// send takes one deadline for writing and readUntilTagged a new one for the reply. For LOGOUT on a
// failed link, a 20 s timeout gives min(2 s, 5 s) = 2 s and a 4 s timeout gives 1 s.
std::chrono::steady_clock::time_point IMAPConnection::deadlineFromNow() const {
    // Once the link has failed, LOGOUT is a courtesy: it gets a short wait.
    if (closingFailedLink_)
        return std::chrono::steady_clock::now() +
               std::min<std::chrono::milliseconds>(std::chrono::seconds(2), options_.timeout / 4);
    return std::chrono::steady_clock::now() + options_.timeout;
}

void IMAPConnection::connect() {
    std::lock_guard lock(mutex_);
    const auto deadline = deadlineFromNow();
    try {
        connection_ = TLSStream::open(host_, port_, TLSStream::Trust{options_.trustAnchorsPEM}, deadline);
        readGreeting(deadline);
    } catch (const StreamTimeout&) {
        throw IMAPFailure::connectionFailed("The server did not answer within " + secondsText(options_.timeout) + ".");
    } catch (const StreamError& error) {
        throw IMAPFailure::connectionFailed(error.what());
    }
    // Set last, so after a failed connect logout closes the stream without sending LOGOUT.
    isEstablished_ = true;
}

// Drops the first line without looking at its content and leaves later bytes in buffer_ for the
// next reply. The size check comes before each read, so a line that does not end cannot grow the
// buffer without limit.
void IMAPConnection::readGreeting(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            buffer_.erase(0, end + 2);
            return;
        }
        if (buffer_.size() > imap::maximumReplyBytes) throw IMAPFailure::malformed("The greeting is too long.");
        buffer_ += connection_->readSome(deadline);
    }
}

void IMAPConnection::logout() noexcept {
    std::lock_guard lock(mutex_);
    if (isEstablished_) {
        // deadlineFromNow reads this flag, so it must be set before send and cleared after it.
        closingFailedLink_ = linkFailed_;
        try {
            send("LOGOUT");
        } catch (...) {
            // Saying goodbye is a courtesy: the link is closed below either way.
        }
        closingFailedLink_ = false;
    }
    isEstablished_ = false;
    connection_.reset();
}

std::string IMAPConnection::send(const std::string& line) {
    if (!connection_) throw IMAPFailure::connectionFailed("Not connected.");
    // The last guard: nothing that could end the line early ever goes out.
    if (holdsControlCharacter(line)) throw IMAPFailure::unsendableCredential("command");
    ++tagCounter_;
    const auto tag = "a" + std::to_string(tagCounter_);
    // The label ends up in failure texts, and a LOGIN line carries the password, so just the word
    // LOGIN is kept of it.
    const auto label = line.starts_with("LOGIN ") ? std::string("LOGIN") : line;
    try {
        connection_->write(tag + " " + line + "\r\n", deadlineFromNow());
    } catch (const StreamTimeout&) {
        linkFailed_ = true;
        throw IMAPFailure::timedOut(label);
    } catch (const StreamError& error) {
        linkFailed_ = true;
        throw IMAPFailure::connectionFailed(error.what());
    }
    return readUntilTagged(tag, label);
}

std::string IMAPConnection::readUntilTagged(const std::string& tag, const std::string& label) {
    const auto deadline = deadlineFromNow();
    scanned_ = 0;
    // scanned_ is the start of the first unfinished line; segment and searched say where inside it
    // the scan may resume. Passing them back in spares rescanning a long reply whenever a few more
    // bytes arrive.
    std::size_t segment = 0, searched = 0;
    for (;;) {
        // Tested on each round, so a server that keeps sending other lines cannot hold the call
        // past its deadline.
        if (std::chrono::steady_clock::now() >= deadline) {
            linkFailed_ = true;
            throw IMAPFailure::timedOut(label);
        }
        auto scan = imap::scanReply(buffer_, tag, scanned_, segment, searched);
        if (scan.state == imap::ReplyScan::State::complete) {
            std::string reply = buffer_.substr(0, scan.end);
            buffer_.clear();
            scanned_ = 0;
            return reply;
        }
        if (scan.state == imap::ReplyScan::State::tooLarge || buffer_.size() > imap::maximumReplyBytes) {
            throw IMAPFailure::malformed("The reply to " + label + " is larger than Orvel accepts.");
        }
        scanned_ = scan.end;
        segment = scan.segment;
        searched = scan.searched;
        try {
            buffer_ += connection_->readSome(deadline);
        } catch (const StreamTimeout&) {
            linkFailed_ = true;
            throw IMAPFailure::timedOut(label);
        } catch (const StreamError& error) {
            linkFailed_ = true;
            throw IMAPFailure::connectionFailed(error.what());
        }
    }
}

std::string IMAPConnection::run(const std::string& line, const std::string& name) {
    // send raises the counter by one before building its tag, so this predicts the same tag: with
    // tagCounter_ at 4 both have a5. It holds because the callers keep the lock across both steps.
    const auto tag = "a" + std::to_string(tagCounter_ + 1);
    auto reply = send(line);
    auto scan = imap::scanReply(reply, tag);
    if (!imap::isTaggedOK(scan.taggedLine, tag)) throw IMAPFailure::rejected(name, scan.taggedLine);
    return reply;
}

// Turns a"b\c into "a\"b\\c", outer quotes included. Control characters are not handled here;
// callers refuse them first.
std::string IMAPConnection::quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string IMAPConnection::searchDate(Instant date) {
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    using namespace std::chrono;
    // floor keeps instants before 1970 on their own day: one microsecond before the epoch gives
    // 31-Dec-1969, where truncating would give 01-Jan-1970.
    year_month_day day{floor<days>(sys_time<microseconds>{microseconds{date.microseconds()}})};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%s-%04d", static_cast<unsigned>(day.day()),
                  months[static_cast<unsigned>(day.month()) - 1], static_cast<int>(day.year()));
    return text;
}

void IMAPConnection::login(const std::string& username, const std::string& password) {
    std::lock_guard lock(mutex_);
    refuseUnsendable(password, "password");
    refuseUnsendable(username, "username");
    run("LOGIN " + quoted(username) + " " + quoted(password), "LOGIN");
}

void IMAPConnection::examine(const std::string& mailbox) {
    std::lock_guard lock(mutex_);
    refuseUnsendable(mailbox, "mailbox name");
    run("EXAMINE " + quoted(mailbox), "EXAMINE");
}

std::vector<std::int64_t> IMAPConnection::search(Instant since, const std::vector<std::string>& from) {
    std::lock_guard lock(mutex_);
    // All senders are checked before the first search goes out, so one bad entry stops the call
    // before anything is sent.
    for (const auto& sender : from) refuseUnsendable(sender, "sender address");
    const auto date = searchDate(since);
    // Merges the separate searches: results 4 9 and 9 2 come back as 2 4 9, although message 9
    // matched two senders.
    std::set<std::int64_t> found;
    if (from.empty()) {
        auto uids = uidSearch("UID SEARCH SINCE " + date);
        found.insert(uids.begin(), uids.end());
    }
    for (const auto& sender : from) {
        auto uids = uidSearch("UID SEARCH SINCE " + date + " FROM " + quoted(sender));
        found.insert(uids.begin(), uids.end());
    }
    return {found.begin(), found.end()};
}

std::vector<std::int64_t> IMAPConnection::uidSearch(const std::string& line) {
    // search already holds the lock when it comes here, which is why mutex_ is recursive.
    std::lock_guard lock(mutex_);
    return imap::searchResults(run(line, "SEARCH"));
}

std::vector<IMAPMessageHeader> IMAPConnection::fetchHeaders(const std::vector<std::int64_t>& uids) {
    std::lock_guard lock(mutex_);
    // Servers refuse long command lines (some past 8 KiB), so many UIDs go
    // in several commands, each line well under that.
    std::vector<IMAPMessageHeader> headers;
    std::size_t next = 0;
    while (next < uids.size()) {
        std::string list;
        while (next < uids.size() && list.size() < maximumUIDListBytes) {
            if (!list.empty()) list.push_back(',');
            list += std::to_string(uids[next++]);
        }
        auto some = imap::parseHeaders(
            run("UID FETCH " + list + " (UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])", "FETCH"));
        std::move(some.begin(), some.end(), std::back_inserter(headers));
    }
    return headers;
}

}  // namespace orvel
