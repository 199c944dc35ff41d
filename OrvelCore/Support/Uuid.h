#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// A universally unique identifier. Its text is upper-case hexadecimal in
// groups of 8-4-4-4-12 joined by hyphens, 36 characters.
class Uuid {
public:
    Uuid() = default;  // all zeros
    explicit Uuid(std::array<std::uint8_t, 16> bytes) : bytes_(bytes) {}

    // A fresh random (version 4) identifier.
    static Uuid random();
    // Accepts either case; nothing else around the 36 characters.
    static std::optional<Uuid> parse(std::string_view text);

    std::string uuidString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

// Text of a fresh random identifier.
std::string newUUIDString();

}  // namespace orvel
