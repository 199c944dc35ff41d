#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// One entry of the mailbox picker: a large mail provider with the IMAP
// server to fill in, where to make the app-specific password it insists on,
// and the one trap worth knowing. The last entry, "other", has no server:
// the owner types their own.
struct MailProvider {
    std::string id{};
    std::string displayName{};
    std::optional<std::string> host{};
    std::uint16_t port = 993;
    std::string passwordInstruction{};
    std::string caveat{};

    bool isManual() const { return !host.has_value(); }

    // The catalogue, in picker order; built once.
    static const std::vector<MailProvider>& known();
    // The entry whose server equals `host` (trimmed, any case); "other" when
    // none does. Whole names only: a sub-domain or an appended port does
    // not match.
    static const MailProvider& matching(const std::string& host);

    friend bool operator==(const MailProvider&, const MailProvider&) = default;
};

}  // namespace orvel
