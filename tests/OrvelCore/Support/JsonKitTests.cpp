/*
 * Pins down how JSON text becomes values and back, and which error kind each sort of bad input
 * gives. Most cases parse a small literal, wrap it in a Decoder and ask for a type; decodeFailure
 * then hands back the error so that its kind and path can be compared. The later tests put
 * instants and intervals through the same encode and decode calls, and also check their text form
 * and their arithmetic at the limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/Json.h"
#include "Support/DecodeFailure.h"

namespace orvel {
namespace {

enum class Shade { light, dark };

}  // namespace

// A specialisation has to stand in the namespace of its template, so the unnamed namespace closes
// before it and opens again after. The order of the cases here is the order allCases returns.
template <>
struct EnumTraits<Shade> {
    static constexpr std::string_view name = "Shade";
    static constexpr std::array cases{std::pair{Shade::light, std::string_view{"light"}},
                                      std::pair{Shade::dark, std::string_view{"dark"}}};
};

namespace {

using testing::decodeFailure;

TEST(JsonKit, RequiredOptionalAndUnknownKeys) {
    auto j = parseJson(R"({"a": "x", "b": null, "extra": 1})");
    Decoder d(j);
    EXPECT_EQ(d.required<std::string>("a"), "x");
    EXPECT_FALSE(d.optional<std::string>("b"));
    EXPECT_FALSE(d.optional<std::string>("missing"));

    // An optional read treats an absent key and a null alike, but a required read tells them
    // apart: keyNotFound for the first, valueNotFound for the second.
    auto missing = decodeFailure([&] { d.required<std::string>("missing"); });
    EXPECT_EQ(missing.kind(), DecodeErrorKind::keyNotFound);
    EXPECT_EQ(missing.codingPath(), std::vector<std::string>{"missing"});
    EXPECT_EQ(decodeFailure([&] { d.required<std::string>("b"); }).kind(), DecodeErrorKind::valueNotFound);
    EXPECT_EQ(decodeFailure([&] { d.required<bool>("a"); }).kind(), DecodeErrorKind::typeMismatch);
}

TEST(JsonKit, NestedPathsNameEveryStep) {
    auto j = parseJson(R"({"list": [{"n": 1}, {"n": "two"}]})");
    auto e = decodeFailure([&] {
        auto list = Decoder(j)["list"];
        for (std::size_t i = 0; i < list.size(); ++i) list.element(i).required<std::int64_t>("n");
    });
    // Element 0 decodes, so the error comes from the second pass. An array step appears in the
    // path as the word Index and its zero-based position.
    EXPECT_EQ(e.codingPath(), (std::vector<std::string>{"list", "Index 1", "n"}));
}

TEST(JsonKit, RawEnumsMatchExactly) {
    EXPECT_EQ(decode<Shade>(Json("dark")), Shade::dark);
    EXPECT_EQ(encode(Shade::light), Json("light"));
    // Raw values are matched without trimming or case folding, so a near miss is corrupt data just
    // as an unknown word is.
    for (const char* bad : {"Dark", " dark", "", "grey"}) {
        auto e = decodeFailure([&] { decode<Shade>(Json(bad)); });
        EXPECT_EQ(e.kind(), DecodeErrorKind::dataCorrupted) << bad;
    }
    EXPECT_EQ(allCases<Shade>(), (std::vector<Shade>{Shade::light, Shade::dark}));
}

TEST(JsonKit, TaggedVariantsNeedExactlyOneRecognisedKey) {
    auto ok = parseJson(R"({"model": {"_0": "x"}, "unknown": 1})");
    auto c = decodeTagged(Decoder(ok), {"user", "model"});
    EXPECT_EQ(c.key, "model");
    EXPECT_EQ(c.payload.required<std::string>("_0"), "x");

    // Keys outside the given list are ignored before counting. That is why the object above passes
    // with its extra key, while these have none, two and none that count.
    for (const char* bad : {R"({})", R"({"user": {}, "model": {"_0": "x"}})", R"({"other": {}})"}) {
        auto j = parseJson(bad);
        auto e = decodeFailure([&] { decodeTagged(Decoder(j), {"user", "model"}); });
        EXPECT_EQ(e.kind(), DecodeErrorKind::typeMismatch) << bad;
        EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
    // The key count is right here, but the payload is null where an object is needed.
    auto notObject = parseJson(R"({"user": null})");
    EXPECT_THROW(decodeTagged(Decoder(notObject), {"user"}), DecodeError);
    EXPECT_EQ(taggedCase("user"), parseJson(R"({"user": {}})"));
}

TEST(JsonKit, NonStringKeyedMapsAlternate) {
    std::vector<std::pair<Shade, std::int64_t>> pairs{{Shade::dark, 2}, {Shade::light, 1}};
    auto j = encodePairs(pairs);
    EXPECT_EQ(j, parseJson(R"(["dark", 2, "light", 1])"));
    EXPECT_EQ((decodePairs<Shade, std::int64_t>(Decoder(j))), pairs);
    // Five elements leave the last key without a value.
    auto odd = parseJson(R"(["dark", 2, "light"])");
    EXPECT_EQ(decodeFailure([&] { decodePairs<Shade, std::int64_t>(Decoder(odd)); }).kind(),
              DecodeErrorKind::dataCorrupted);
}

TEST(JsonKit, NumbersThatJsonCannotHoldAreNeverWritten) {
    EXPECT_THROW(encode(std::numeric_limits<double>::quiet_NaN()), EncodeError);
    EXPECT_THROW(encode(std::numeric_limits<double>::infinity()), EncodeError);
    // A number written with a fraction is accepted as an integer when the fraction is zero; 3.5 is
    // refused, not rounded.
    EXPECT_EQ(decode<std::int64_t>(parseJson("3.0")), 3);
    EXPECT_THROW(decode<std::int64_t>(parseJson("3.5")), DecodeError);
    EXPECT_THROW(decode<std::int64_t>(parseJson("1e300")), DecodeError);
    // This is 2 to the power 32: it fits 64 bits but not 32, and must fail instead of wrapping to
    // 0.
    EXPECT_THROW(decode<std::int32_t>(parseJson("4294967296")), DecodeError);
}

TEST(JsonKit, HostileTextFailsAsDecodeError) {
    EXPECT_THROW(parseJson("{"), DecodeError);
    // Very deep nesting has to end in a DecodeError, not in an exhausted stack, while a hundred
    // balanced levels must still parse.
    EXPECT_THROW(parseJson(std::string(100000, '[')), DecodeError);
    EXPECT_NO_THROW(parseJson(std::string(100, '[') + std::string(100, ']')));
}

TEST(Instant, Iso8601RoundTripsToTheMicrosecond) {
    // The samples take in a moment just before 1970, where the count of seconds is negative, the
    // first and last four-digit years and a leap day. All carry six fraction digits because that
    // is the form written back.
    for (const char* text : {"2026-12-16T09:30:00.000000Z", "1969-12-31T23:59:59.999999Z",
                             "0001-01-01T00:00:00.000000Z", "9999-12-31T23:59:59.999999Z",
                             "2024-02-29T12:00:00.123456Z"}) {
        auto t = Instant::parseISO8601(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(t->iso8601(), text);
        EXPECT_EQ(decode<Instant>(encode(*t)), *t);
    }
}

TEST(Instant, ParsesOffsetsAndShortFractionsRejectsNonsense) {
    // 10:30 at an offset of +01:00 is 09:30 in UTC, and the output is in UTC whatever offset came
    // in.
    EXPECT_EQ(Instant::parseISO8601("2026-12-16T10:30:00+01:00")->iso8601(), "2026-12-16T09:30:00.000000Z");
    EXPECT_EQ(Instant::parseISO8601("2026-12-16T09:30:00.5Z")->iso8601(), "2026-12-16T09:30:00.500000Z");
    // In turn: empty text, a day February lacks, hour 24, a space for the T, no zone, a point
    // without digits, and text after the end.
    for (const char* bad : {"", "2026-02-30T00:00:00Z", "2026-12-16T24:00:00Z", "2026-12-16 09:30:00Z",
                            "2026-12-16T09:30:00", "2026-12-16T09:30:00.Z", "2026-12-16T09:30:00Zjunk"})
        EXPECT_FALSE(Instant::parseISO8601(bad)) << bad;
    EXPECT_THROW(decode<Instant>(Json(12)), DecodeError);
}

TEST(Instant, ArithmeticSaturatesInsteadOfOverflowing) {
    auto t = Instant::parseISO8601("2026-12-16T09:30:00Z").value();
    // 90.5 has an exact binary form, so the difference can be compared without a tolerance.
    EXPECT_EQ((t + 90.5) - t, 90.5);
    EXPECT_EQ(t.adding(1e300), Instant::distantFuture());
    EXPECT_EQ(t.adding(-1e300), Instant::distantPast());
    EXPECT_EQ(Instant::fromSeconds(std::numeric_limits<double>::infinity()), Instant::distantFuture());
}

TEST(DateInterval, NegativeLengthFailsToDecodeAndNeverCrashes) {
    auto start = Instant::parseISO8601("2026-12-16T09:00:00Z").value();
    DateInterval hour(start, 3600);
    EXPECT_EQ(decode<DateInterval>(encode(hour)), hour);
    // The end belongs to the interval: 10:00 is inside the hour that starts at 09:00.
    EXPECT_TRUE(hour.contains(start + 3600));
    auto bad = parseJson(R"({"start": "2026-12-16T09:00:00.000000Z", "duration": -1})");
    // The same negative length is reported in two ways: as corrupt data when it arrives in JSON,
    // and as an invalid argument when code passes it to the constructor.
    EXPECT_EQ(decodeFailure([&] { decode<DateInterval>(bad); }).kind(), DecodeErrorKind::dataCorrupted);
    EXPECT_THROW(DateInterval(start, -1), std::invalid_argument);
}

}  // namespace
}  // namespace orvel
