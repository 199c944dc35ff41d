#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

// One property of a card, decoded: folded lines joined, quoted-printable
// and base64 undone, the declared charset turned to UTF-8 (invalid UTF-8
// replaced by U+FFFD) and text escapes (\n, \, \; \\) resolved.
struct VCardProperty {
    std::optional<std::string> group;  // "item1" of "item1.EMAIL"
    std::string name;                  // upper-case
    std::vector<std::pair<std::string, std::string>> parameters;  // name upper-case; "TYPE" for bare 2.1 types
    std::string value;

    friend bool operator==(const VCardProperty&, const VCardProperty&) = default;
};

// One card. Its properties are kept packed, one after another in a single
// buffer, since a card may hold a great many small ones: a property in a
// vector of its own would take a hundred bytes or more however short it is.
class VCard {
public:
    // How many properties the card holds.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Every property, in the order read.
    std::vector<VCardProperty> properties() const;
    // The values of every property of that name (upper-case), in order.
    std::vector<std::string> values(std::string_view name) const;

    void append(const VCardProperty& property);

    friend bool operator==(const VCard&, const VCard&) = default;

private:
    std::string packed_;
    std::size_t count_ = 0;
};

// Reads vCard 2.1, 3.0 and 4.0 text holding any number of cards. Lenient:
// a line it cannot read, or a card left open at the end, is counted in
// `damagedLines` and passed over; the rest is kept. Lines outside a card
// and cards nested in a card are ignored. Never throws.
struct VCardParser {
    VCardParser() = delete;

    // A line passed over: where, and the card it was in (its FN, else its
    // first EMAIL; empty when it has neither). Only the first
    // `damageListed` are listed; `damagedLines` counts them all.
    struct Damage {
        int line = 0;  // counted from 1
        std::string card;
        friend bool operator==(const Damage&, const Damage&) = default;
    };

    static constexpr std::size_t damageListed = 100;

    struct Result {
        std::vector<VCard> cards;
        int damagedLines = 0;
        std::vector<Damage> damage;
    };

    // With `only`, the properties of other names (upper-case) are passed
    // over unread, which keeps a large file's cards small.
    static Result parse(std::string_view text, const std::vector<std::string>& only = {});

    // The pieces of the decoding, for the parser and its tests.
    static std::string decodeQuotedPrintable(std::string_view text);
    static std::optional<std::string> decodeBase64(std::string_view text);
    // Bytes in `charset` as UTF-8; unknown charsets are read as UTF-8.
    static std::string toUtf8(std::string_view bytes, std::string_view charset);
    static std::string unescapeText(std::string_view text);
};

}  // namespace orvel
