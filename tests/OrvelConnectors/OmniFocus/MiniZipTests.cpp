/*
 * Exercises the extraction of one named member from a ZIP archive held in memory. ZipBuilder makes
 * the archives and can declare false sizes, flags, counts and offsets; a few finished archives are
 * also patched at byte positions, so that each refusal is provoked by its own defect. failureOf
 * turns the thrown failure into a value that can be compared with the expected one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "OrvelConnectors/OmniFocus/MiniZip.h"
#include "Support/ThrownError.h"
#include "Support/ZipBuilder.h"

namespace orvel::testing {
namespace {

using Failure = MiniZip::Failure;

std::optional<Failure> failureOf(std::string_view name, const std::string& archive) {
    return thrownError<Failure>([&] { MiniZip::extract(name, archive); });
}

// The 22-byte end record alone: no members, directory at `offset`.
std::string emptyArchive(std::uint32_t offset = 0) {
    ZipBuilder z;
    z.directoryOffsetOverride = offset;
    return z.build();
}

TEST(MiniZip, ReadsStoredAndDeflatedMembers) {
    const std::string xml(5000, 'x');
    const auto archive = ZipBuilder().stored("a.txt", "hello").compressed("contents.xml", xml).build();
    EXPECT_EQ(MiniZip::extract("a.txt", archive), "hello");
    EXPECT_EQ(MiniZip::extract("contents.xml", archive), xml);
}

TEST(MiniZip, PicksTheFirstOfTwoMembersWithOneName) {
    const auto archive = ZipBuilder().stored("n", "first").stored("n", "second").build();
    EXPECT_EQ(MiniZip::extract("n", archive), "first");
}

TEST(MiniZip, MatchesNamesCanonicallyAndRepairsBadUtf8) {
    // "é" precomposed in the archive, decomposed in the request.
    const auto accented = ZipBuilder().stored("caf\xC3\xA9", "1").build();
    EXPECT_EQ(MiniZip::extract("cafe\xCC\x81", accented), "1");
    // The byte FF cannot occur in UTF-8, so the name is read with U+FFFD in its place, which is EF
    // BF BD in the request below.
    const auto broken = ZipBuilder().stored("a\xFFz", "2").build();
    EXPECT_EQ(MiniZip::extract("a\xEF\xBF\xBDz", broken), "2");
}

TEST(MiniZip, FindsTheEndRecordBehindAComment) {
    ZipBuilder z;
    z.stored("m", "data");
    // The longest comment its 16-bit length field allows, which puts the end record as far from
    // the end of the file as it can be.
    z.comment = std::string(65535, 'c');
    EXPECT_EQ(MiniZip::extract("m", z.build()), "data");

    // A comment holding the signature: the copy nearest the end is taken,
    // here an end record pointing at an empty directory.
    ZipBuilder tricked;
    tricked.stored("m", "data");
    tricked.comment = emptyArchive();
    EXPECT_EQ(failureOf("m", tricked.build()), Failure::entryNotFound("m"));

    // Too far from the end: not found.
    auto far = ZipBuilder().stored("m", "data").build() + std::string(65536, 'c');
    // With 65,536 bytes behind it, one more than a comment can have, the record lies just outside
    // the range searched.
    EXPECT_EQ(failureOf("m", far), Failure::notAZipArchive());
}

TEST(MiniZip, StoredMembersIgnoreTheDeclaredSize) {
    ZipBuilder z;
    // The braces give name, raw bytes, method, flags and declared size. Method 0 is stored, so the
    // three bytes present count and the 99 does not.
    z.member({"s", "abc", 0, 0, 99});
    EXPECT_EQ(MiniZip::extract("s", z.build()), "abc");
}

TEST(MiniZip, DeflateDeclaredEmptyIsEmptyAndLongerStreamsAreCut) {
    ZipBuilder z;
    // These bytes are no valid DEFLATE stream, so the empty result shows that a declared size of 0
    // settles the matter without decoding. The next member declares 4 of its 8 bytes and yields
    // just those.
    z.member({"zero", "garbage", 8, 0, 0});
    z.member({"cut", ZipBuilder::deflated("abcdefgh"), 8, 0, 4});
    const auto archive = z.build();
    EXPECT_EQ(MiniZip::extract("zero", archive), "");
    EXPECT_EQ(MiniZip::extract("cut", archive), "abcd");
}

TEST(MiniZip, RefusalsCarryTheirSentences) {
    const auto sound = [] { return ZipBuilder().stored("m", "data"); };
    const auto withMember = [](ZipBuilder::Member m) { return ZipBuilder().member(std::move(m)).build(); };
    // Overwrites bytes in place, so the length and all other offsets stay as they were.
    const auto cutAt = [](std::string s, std::size_t at, std::string_view by) { return s.replace(at, by.size(), by); };
    std::string archive = sound().build();
    // Counted back from the end: the 22-byte end record, then the single directory entry. Within
    // that entry, offset 20 holds the compressed size and offset 28 the name length, both
    // little-endian. The patches below make them 65,535 and 32,767, far more than this small
    // archive holds.
    const auto directory = archive.size() - 22 - 47;  // one 46-byte record and a 1-byte name

    struct Case {
        std::string label;
        std::string archive;
        std::string sentence;
    };
    // The last two rows separate two limits. DEFLATE expands at most about 1,032 to 1, so 5 bytes
    // can give some 5,160 and never 100,000. The final row declares 4,294,967,280 bytes, beyond
    // that ratio for its 300,000 and beyond the cap as well; the cap's sentence is the one
    // expected.
    const std::vector<Case> cases{
        {"21 bytes", std::string(21, '\0'), "That file is not a ZIP archive."},
        {"empty directory", emptyArchive(), "The archive has no m."},
        {"no end record", std::string(100, 'x'), "That file is not a ZIP archive."},
        {"entry count 0xFFFF",
         [&] {
             // All ones in this field is the ZIP64 sign that the real count is kept elsewhere. The
             // 32-bit directory offset below works the same way.
             auto z = sound();
             z.countOverride = 0xFFFF;
             return z.build();
         }(),
         "This archive uses ZIP64, which Orvel cannot read."},
        {"directory offset 0xFFFFFFFF",
         [&] {
             auto z = sound();
             z.directoryOffsetOverride = 0xFFFFFFFF;
             return z.build();
         }(),
         "This archive uses ZIP64, which Orvel cannot read."},
        {"directory at the very end", emptyArchive(22),
         "The archive is damaged: the directory points past the end of the file"},
        {"directory signature wrong", cutAt(archive, directory, "PK\x09\x09"),
         "The archive is damaged: a directory entry is malformed"},
        {"directory runs out",
         [&] {
             // Two entries are promised and one is written, so where the second should start there
             // is no directory signature.
             auto z = sound();
             z.countOverride = 2;
             return z.build();
         }(),
         "The archive is damaged: a directory entry is malformed"},
        {"name past the end", cutAt(archive, directory + 28, "\xFF\x7F"),
         "The archive is damaged: a file name runs past the end of the file"},
        {"local header signature wrong", cutAt(archive, 0, "PK\x07\x07"),
         "The archive is damaged: the local header for m is malformed"},
        {"data past the end", cutAt(archive, directory + 20, std::string("\xFF\xFF\x00\x00", 4)),
         "The archive is damaged: m runs past the end of the file"},
        {"encrypted neighbour",
         [&] {
             // Flag bit 0 marks encryption. It is set on the other member only, so one encrypted
             // member refuses the whole archive, even when `m` itself is readable.
             auto z = sound();
             z.member({"other", "x", 0, 1, 1});
             return z.build();
         }(),
         "This archive uses encryption, which Orvel cannot read."},
        {"method 12", withMember({"m", "data", 12, 0, 4}),
         "This archive uses compression method 12, which Orvel cannot read."},
        {"damaged DEFLATE", withMember({"m", std::string("\xFF\xFF\xFF\xFF", 4), 8, 0, 10}),
         "The archive is damaged: m decompressed to 0 bytes where 10 were declared"},
        {"DEFLATE shorter than declared", withMember({"m", ZipBuilder::deflated("abc"), 8, 0, 5}),
         "The archive is damaged: m decompressed to 3 bytes where 5 were declared"},
        {"declared beyond any DEFLATE ratio", withMember({"m", ZipBuilder::deflated("abc"), 8, 0, 100000}),
         "The archive is damaged: m declares 100000 bytes, more than its 5 compressed bytes can hold"},
        {"declared beyond the cap", withMember({"m", std::string(300000, '\0'), 8, 0, 0xFFFFFFF0}),
         "This archive uses a member larger than 256 MB, which Orvel cannot read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failureOf("m", c.archive).value_or(Failure::notAZipArchive()).summary(), c.sentence);
    }
}

TEST(MiniZip, FailuresCompareByCaseAndText) {
    EXPECT_EQ(failureOf("x", emptyArchive()), Failure::entryNotFound("x"));
    // The text is the same in both, so only the case can tell them apart.
    EXPECT_NE(Failure::entryNotFound("x"), Failure::corrupt("x"));
    EXPECT_STREQ(Failure::notAZipArchive().what(), "That file is not a ZIP archive.");
}

}  // namespace
}  // namespace orvel::testing
