#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// What went wrong talking to the mail server. The summary is what the owner
// reads and what failure records keep; it never holds a credential. There is
// no recovery sentence: the mail connector adds its own.
class IMAPFailure : public OwnerFacingError {
public:
    enum class Case { connectionFailed, rejected, timedOut, malformed, unsendableCredential };

    static IMAPFailure connectionFailed(std::string detail);
    // The server answered `command` with something other than OK; `response`
    // is its completion line.
    static IMAPFailure rejected(std::string command, std::string response);
    // No complete reply to `command` within the deadline.
    static IMAPFailure timedOut(std::string command);
    static IMAPFailure malformed(std::string detail);
    // `field` holds a line break or control character; nothing was sent.
    static IMAPFailure unsendableCredential(std::string field);

    Case kind() const noexcept { return case_; }
    // The detail of connectionFailed and malformed, the command of rejected
    // and timedOut, the field of unsendableCredential.
    const std::string& detail() const noexcept { return first_; }
    const std::string& command() const noexcept { return first_; }
    const std::string& field() const noexcept { return first_; }
    // The completion line of rejected; empty otherwise.
    const std::string& response() const noexcept { return second_; }

    std::string summary() const override;

    friend bool operator==(const IMAPFailure& a, const IMAPFailure& b) {
        return a.case_ == b.case_ && a.first_ == b.first_ && a.second_ == b.second_;
    }

private:
    IMAPFailure(Case c, std::string first, std::string second);
    Case case_;
    std::string first_;
    std::string second_;
};

}  // namespace orvel
