#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// The three header fields read of one INBOX message.
struct IMAPMessageHeader {
    std::int64_t uid = 0;
    // The sender's display name, or the bare address when the From field
    // has none; may be empty.
    std::string from{};
    // The Subject field, trimmed, its encoded words decoded.
    std::string subject{};
    // The Date field; absent when missing or unreadable.
    std::optional<Instant> date{};
    // The address of the From field's first mailbox, lower-cased; empty when
    // it has none. This, not the display name, says who sent the message.
    std::string address{};
    // The addresses of every mailbox of the From field (several authors).
    std::vector<std::string> addresses{};

    friend bool operator==(const IMAPMessageHeader&, const IMAPMessageHeader&) = default;
};

}  // namespace orvel
