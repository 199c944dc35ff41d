/*
 * Makes, reads and prints 16-byte identifiers. Random bytes come from the kernel, or from the
 * standard library's device if that call fails, and are then stamped with version and variant
 * bits. Parsing and printing share one layout, so printed text parses back to the same bytes,
 * while lower-case input prints in upper case.
 */
#include "OrvelCore/Support/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace orvel {

namespace {
void fillRandom(std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        // One call may deliver fewer bytes than asked, so the loop resumes at `got`; an
        // interrupted call is simply repeated.
        ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            // No kernel entropy interface: fall back to the library's device.
            std::random_device device;
            for (; got < n; ++got) out[got] = static_cast<std::uint8_t>(device());
            return;
        }
        got += static_cast<std::size_t>(r);
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Uuid Uuid::random() {
    std::array<std::uint8_t, 16> b{};
    fillRandom(b.data(), b.size());
    // The high half of byte 6 becomes 4 (0xAB turns into 0x4B), and the top two bits of byte 8
    // become 10 (0xFF turns into 0xBF).
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return Uuid(b);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Each group has an even number of digits, so a pair never straddles a hyphen and the last
        // one reads indexes 34 and 35.
        int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return Uuid(b);
}

std::string Uuid::uuidString() const {
    char buf[37];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes_[0],
                  bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7], bytes_[8], bytes_[9],
                  bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14], bytes_[15]);
    return buf;
}

std::string newUUIDString() { return Uuid::random().uuidString(); }

}  // namespace orvel
