/*
 * Pulls one named member out of a ZIP archive held in memory. The end record is found by searching
 * backwards from the last bytes; it gives the place and entry count of the central directory,
 * which is read whole into a list. The first entry with a matching name leads to its local header,
 * and the data behind that header is copied or inflated. Offsets taken from the archive are
 * checked against its length before the bytes there are read, and a failed check ends the
 * extraction with a Failure.
 */
#include "OrvelConnectors/OmniFocus/MiniZip.h"

#include <zlib.h>

#include <climits>
#include <optional>
#include <vector>

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

constexpr std::uint32_t endOfDirectorySignature = 0x06054B50;
constexpr std::uint32_t directoryHeaderSignature = 0x02014B50;
constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::uint64_t endRecordSize = 22;
constexpr std::uint64_t largestComment = 65535;
constexpr std::uint64_t directoryHeaderSize = 46;
constexpr std::uint64_t localHeaderSize = 30;
// No DEFLATE stream yields more than 258 bytes per two bits of input.
constexpr std::uint64_t deflateMaximumRatio = 1032;

struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
};

// Little-endian readers; the caller has checked that the bytes are there.
std::uint16_t read16(std::string_view bytes, std::uint64_t at) {
    // Read as unsigned char, since a plain char above 127 may be negative and would spoil the
    // higher bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read32(std::string_view bytes, std::uint64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    // Each byte is widened before its shift, as a promoted byte is a signed int and shifting it by
    // 24 could reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool sameName(std::string_view stored, std::string_view wanted) {
    return stored == wanted || text::canonicallyEqual(stored, wanted);
}

std::vector<Entry> readEntries(std::string_view archive) {
    const std::uint64_t length = archive.size();
    // Also keeps the unsigned subtractions below from wrapping.
    if (length < endRecordSize) throw MiniZip::Failure::notAZipArchive();

    // A comment of up to 65,535 bytes may follow the end record, so the search has to reach that
    // far back. In an archive of 100,000 bytes it runs from 99,978 down to 34,443; one of 65,557
    // bytes or fewer is searched down to 0.
    const std::uint64_t floor = length > endRecordSize + largestComment ? length - endRecordSize - largestComment : 0;
    std::optional<std::uint64_t> end;
    for (std::uint64_t at = length - endRecordSize;; --at) {
        if (read32(archive, at) == endOfDirectorySignature) {
            end = at;
            break;
        }
        // Tested here and not in the loop's head: `floor` can be 0, and an unsigned `at` stepped
        // below it would wrap.
        if (at == floor) break;
    }
    if (!end) throw MiniZip::Failure::notAZipArchive();

    const std::uint64_t directory = read32(archive, *end + 16);
    const std::uint16_t count = read16(archive, *end + 10);
    // A field with all bits set says that the real value is in a ZIP64 record.
    if (directory == 0xFFFFFFFF || count == 0xFFFF) throw MiniZip::Failure::unsupported("ZIP64");
    if (directory >= length) throw MiniZip::Failure::corrupt("the directory points past the end of the file");

    std::vector<Entry> entries;
    entries.reserve(count);
    std::uint64_t p = directory;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The sums are made in 64 bits from fields of at most 32, so they cannot wrap past the
        // check.
        if (p + directoryHeaderSize > length || read32(archive, p) != directoryHeaderSignature)
            throw MiniZip::Failure::corrupt("a directory entry is malformed");
        // Bit 0 of the flags marks an encrypted member. One such entry refuses the whole archive,
        // even when another member is wanted.
        if (read16(archive, p + 8) & 1) throw MiniZip::Failure::unsupported("encryption");
        // The lengths of the name, the extra field and the comment. All three count towards the
        // next header: with a name of 9 bytes and nothing else it lies 46 + 9 = 55 bytes on.
        const std::uint64_t n = read16(archive, p + 28);
        const std::uint64_t m = read16(archive, p + 30);
        const std::uint64_t k = read16(archive, p + 32);
        if (p + directoryHeaderSize + n > length)
            throw MiniZip::Failure::corrupt("a file name runs past the end of the file");
        Entry e;
        e.name = text::toUtf8(text::toUtf32(archive.substr(p + directoryHeaderSize, n)));
        e.method = read16(archive, p + 10);
        e.compressedSize = read32(archive, p + 20);
        e.uncompressedSize = read32(archive, p + 24);
        e.localHeaderOffset = read32(archive, p + 42);
        entries.push_back(std::move(e));
        p += directoryHeaderSize + n + m + k;
    }
    return entries;
}

// Raw DEFLATE into a buffer of exactly `expectedSize` bytes. A stream that
// would give more stops when the buffer is full; a damaged one counts as
// having produced nothing.
std::string inflate(std::string_view compressed, std::uint64_t expectedSize, const std::string& name) {
    if (expectedSize < 1) return {};
    std::string out(expectedSize, '\0');

    z_stream stream{};
    std::uint64_t produced = 0;
    // Negative window bits make zlib expect raw DEFLATE, without the zlib header and checksum,
    // which is how ZIP holds it.
    if (inflateInit2(&stream, -MAX_WBITS) == Z_OK) {
        // zlib moves both pointers on by itself, so the refills in the loop set only the counts.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        std::uint64_t inLeft = compressed.size();
        std::uint64_t outLeft = expectedSize;
        int status = Z_OK;
        while (status == Z_OK) {
            // zlib counts in 32 bits; feed it in slices.
            if (stream.avail_in == 0 && inLeft > 0) {
                stream.avail_in = static_cast<uInt>(std::min<std::uint64_t>(inLeft, UINT_MAX));
                inLeft -= stream.avail_in;
            }
            if (stream.avail_out == 0 && outLeft > 0) {
                stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(outLeft, UINT_MAX));
                outLeft -= stream.avail_out;
            }
            if (stream.avail_out == 0) break;  // full: the rest is not wanted
            status = ::inflate(&stream, Z_NO_FLUSH);
            if (status == Z_BUF_ERROR && stream.avail_in == 0 && inLeft == 0) break;  // input ran out
        }
        // A buffer error is not damage in itself: the bytes made so far count, and the size
        // comparison below catches a stream that stopped short.
        const bool failed = status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR;
        produced = failed ? 0 : stream.total_out;
        inflateEnd(&stream);
    }
    if (produced != expectedSize)
        throw MiniZip::Failure::corrupt(name + " decompressed to " + std::to_string(produced) + " bytes where " +
                                        std::to_string(expectedSize) + " were declared");
    return out;
}

std::string contents(const Entry& e, std::string_view archive) {
    const std::uint64_t length = archive.size();
    const std::uint64_t h = e.localHeaderOffset;
    if (h + localHeaderSize > length || read32(archive, h) != localHeaderSignature)
        throw MiniZip::Failure::corrupt("the local header for " + e.name + " is malformed");
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. The data size comes from the directory.
    const std::uint64_t start = h + localHeaderSize + read16(archive, h + 26) + read16(archive, h + 28);
    const std::uint64_t end = start + e.compressedSize;
    if (end > length) throw MiniZip::Failure::corrupt(e.name + " runs past the end of the file");
    const auto data = archive.substr(start, e.compressedSize);

    // Method 0 is stored data and 8 is DEFLATE.
    switch (e.method) {
        case 0: return std::string(data);
        case 8:
            if (e.uncompressedSize > 0) {
                // Both limits come before inflate, which allocates the declared size in one go.
                if (e.uncompressedSize > MiniZip::maximumMemberSize)
                    throw MiniZip::Failure::unsupported("a member larger than 256 MB");
                // Ten compressed bytes, for example, may declare at most 10 * 1032 + 258 = 10,578
                // bytes.
                if (e.uncompressedSize > e.compressedSize * deflateMaximumRatio + 258)
                    throw MiniZip::Failure::corrupt(e.name + " declares " + std::to_string(e.uncompressedSize) +
                                                    " bytes, more than its " + std::to_string(e.compressedSize) +
                                                    " compressed bytes can hold");
            }
            return inflate(data, e.uncompressedSize, e.name);
        default: throw MiniZip::Failure::unsupported("compression method " + std::to_string(e.method));
    }
}

}  // namespace

// The directory is read to its end before names are compared, so a malformed entry fails the
// extraction even when the wanted member comes before it.
std::string MiniZip::extract(std::string_view name, std::string_view archive) {
    for (const auto& entry : readEntries(archive))
        if (sameName(entry.name, name)) return contents(entry, archive);
    throw Failure::entryNotFound(std::string(name));
}

namespace {

// `text` differs by case: the member's name, the feature or the detail of the damage. It is not
// used for notAZipArchive.
std::string summaryOf(MiniZip::Failure::Case c, const std::string& text) {
    using Case = MiniZip::Failure::Case;
    switch (c) {
        case Case::entryNotFound: return "The archive has no " + text + ".";
        case Case::unsupported: return "This archive uses " + text + ", which Orvel cannot read.";
        case Case::corrupt: return "The archive is damaged: " + text;
        case Case::notAZipArchive: return "That file is not a ZIP archive.";
    }
    return {};
}

}  // namespace

// The base is initialised before the members, so the summary is made while `text` is still whole;
// only then is it moved.
MiniZip::Failure::Failure(Case c, std::string text)
    : OwnerFacingError(summaryOf(c, text)), case_(c), text_(std::move(text)) {}

MiniZip::Failure MiniZip::Failure::entryNotFound(std::string name) {
    return Failure(Case::entryNotFound, std::move(name));
}
MiniZip::Failure MiniZip::Failure::unsupported(std::string feature) {
    return Failure(Case::unsupported, std::move(feature));
}
MiniZip::Failure MiniZip::Failure::corrupt(std::string detail) { return Failure(Case::corrupt, std::move(detail)); }
MiniZip::Failure MiniZip::Failure::notAZipArchive() { return Failure(Case::notAZipArchive, {}); }

// Built anew from the kept case and text, giving the same sentence the base received.
std::string MiniZip::Failure::summary() const { return summaryOf(case_, text_); }

}  // namespace orvel
