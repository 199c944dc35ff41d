/*
 * Collects members in memory and serialises them as a ZIP byte string: local headers with data,
 * then the central directory, then the end record. The chained adders only append to a list, and
 * build() does the layout, so it can be called repeatedly. Sizes, flags and methods are written as
 * given, without checking them against the data, which lets a test describe a member falsely.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::testing {

// Writes small ZIP archives for tests, with knobs to break them on purpose.
// Header-only so that only executables that link zlib compile it.
class ZipBuilder {
public:
    struct Member {
        std::string name;
        std::string data;  // as written: already compressed for method 8
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint32_t uncompressedSize = 0;
    };

    // Raw DEFLATE (no zlib or gzip wrapper) of `plain`.
    static std::string deflated(std::string_view plain) {
        z_stream s{};
        // Negative window bits make zlib emit raw DEFLATE, the form ZIP method 8 holds.
        if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        // With deflateBound bytes of room, a single Z_FINISH call can complete the stream;
        // total_out then trims the unused tail.
        std::string out(deflateBound(&s, static_cast<uLong>(plain.size())), '\0');
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
        s.avail_in = static_cast<uInt>(plain.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FINISH);
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    }

    ZipBuilder& stored(std::string name, std::string data) {
        // Taken first, because data is moved from in the next statement.
        const auto size = static_cast<std::uint32_t>(data.size());
        members.push_back({std::move(name), std::move(data), 0, 0, size});
        return *this;
    }
    ZipBuilder& compressed(std::string name, std::string_view plain) {
        members.push_back({std::move(name), deflated(plain), 8, 0, static_cast<std::uint32_t>(plain.size())});
        return *this;
    }
    ZipBuilder& member(Member m) {
        members.push_back(std::move(m));
        return *this;
    }

    std::vector<Member> members;
    std::string comment;
    // Overrides of the end record's fields, when set.
    std::int64_t countOverride = -1;
    // Any negative value means unset, so 0 is a real override.
    std::int64_t directoryOffsetOverride = -1;

    std::string build() const {
        std::string out;
        std::vector<std::uint32_t> offsets;
        for (const auto& m : members) {
            // Position of this member's local header, which the directory entry with the same
            // index points back to.
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, m.flags);
            put16(out, m.method);
            put32(out, 0);  // time, date
            put32(out, 0);  // crc
            put32(out, static_cast<std::uint32_t>(m.data.size()));
            put32(out, m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, 0);
            out += m.name;
            out += m.data;
        }
        const auto directory = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto& m = members[i];
            put32(out, 0x02014B50);
            put16(out, 20);
            put16(out, 20);
            put16(out, m.flags);
            put16(out, m.method);
            put32(out, 0);
            put32(out, 0);
            put32(out, static_cast<std::uint32_t>(m.data.size()));
            put32(out, m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, 0);  // extra
            put16(out, 0);  // comment
            put16(out, 0);  // disk
            put16(out, 0);  // internal attributes
            put32(out, 0);  // external attributes
            put32(out, offsets[i]);
            out += m.name;
        }
        // Narrowed to 16 bits: an override of 65537 is written as 1.
        const auto count =
            countOverride >= 0 ? static_cast<std::uint16_t>(countOverride) : static_cast<std::uint16_t>(members.size());
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, count);
        put16(out, count);
        // The directory's size, leaving out the 12 end-record bytes already written. One stored
        // member "a" holding "hi" takes 33 bytes, its entry 47: 92 - 12 - 33 = 47.
        put32(out, static_cast<std::uint32_t>(out.size() - 12 - directory));
        put32(out, directoryOffsetOverride >= 0 ? static_cast<std::uint32_t>(directoryOffsetOverride) : directory);
        put16(out, static_cast<std::uint16_t>(comment.size()));
        out += comment;
        return out;
    }

    static void put16(std::string& out, std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    // Low half first, and put16 puts the low byte first, so 0x04034B50 comes out as 50 4B 03 04,
    // the little-endian order ZIP requires.
    static void put32(std::string& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
};

}  // namespace orvel::testing
