#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/HttpLineReader.h"

namespace orvel {
namespace {

std::vector<std::string> readAll(const std::vector<std::string>& pieces, bool finish = true, std::size_t cap = 64) {
    HttpLineReader reader(cap);
    std::vector<std::string> lines;
    for (const auto& piece : pieces) {
        reader.feed(piece);
        while (auto line = reader.next()) lines.push_back(*line);
    }
    if (finish) reader.finish();
    while (auto line = reader.next()) lines.push_back(*line);
    return lines;
}

TEST(HttpLineReader, SplitsAtEveryLineEndingWhereverThePiecesBreak) {
    using Lines = std::vector<std::string>;
    const struct {
        std::vector<std::string> pieces;
        Lines lines;
    } cases[] = {
        {{"a\nb\r\nc\rd"}, {"a", "b", "c", "d"}},
        {{"a\r", "\nb\n"}, {"a", "b"}},          // CRLF split across pieces is one ending
        {{"a\r", "\r\n"}, {"a", ""}},            // CR then CRLF: two endings
        {{"\n\r\n\r"}, {"", "", ""}},             // empty lines count
        {{"da", "ta: x", "\n"}, {"data: x"}},
        {{"tail without ending"}, {"tail without ending"}},
        {{"a\r", ""}, {"a"}},
        {{""}, {}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(readAll(example.pieces), example.lines) << ::testing::PrintToString(example.pieces);
    }
}

TEST(HttpLineReader, HandsOutALineAsSoonAsItsEndingArrives) {
    HttpLineReader reader(64);
    reader.feed("first\r");
    EXPECT_EQ(reader.next(), "first");  // a lone CR ends the line without waiting for a possible LF
    reader.feed("\nsecond");
    EXPECT_FALSE(reader.next());        // the LF belonged to the CR; "second" is unfinished
    reader.finish();
    EXPECT_EQ(reader.next(), "second");
}

TEST(HttpLineReader, RefusesALineLongerThanTheCapEvenWhenItComesInPieces) {
    EXPECT_EQ(readAll({"12345678\n"}, true, 8), std::vector<std::string>{"12345678"});
    HttpLineReader reader(8);
    reader.feed("ok\n1234");
    reader.feed("5678");
    reader.feed("9\nlater\n");
    reader.finish();
    EXPECT_EQ(reader.next(), "ok");  // lines before the long one still come out
    try {
        reader.next();
        FAIL() << "a nine-byte line passed an eight-byte cap";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::lineTooLong);
    }
}

}  // namespace
}  // namespace orvel
