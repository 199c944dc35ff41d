/*
 * Checks how vCard text is split into cards, how property values are decoded and how damage is
 * counted and named. Most tests feed a small text to VCardParser::parse and compare the cards,
 * values and damage it returns. The last one measures memory instead: the program replaces the
 * global operator new and delete with counting ones, and peakHeap reads their shared counters
 * around a single parse.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "OrvelConnectors/Contacts/VCardParser.h"

// The heap this test program holds, counted through operator new, so a
// test can see the most a call held at once.
namespace {
// Bytes asked for and not yet freed, and the highest that sum has been. The headers are not
// counted. Both start from constants, so they are ready before any allocation made while other
// globals are being set up.
std::atomic<std::size_t> heapNow{0}, heapPeak{0};
// Room in front of each block for its size. It is one full alignment unit rather than
// sizeof(std::size_t), so the pointer handed out stays as well aligned as the one from malloc.
constexpr std::size_t heapHeader = alignof(std::max_align_t);
}  // namespace

// Replaces the allocation function for the whole program, and the library's array form calls it
// too. Every block that comes from here must go back through the delete below, because the pointer
// handed out is not the one malloc returned.
void* operator new(std::size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + heapHeader));
    if (!block) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    // The atomic add returns the new total, so each thread compares the peak with a sum that
    // really occurred.
    const auto now = heapNow += size;
    // Raises the peak without a lock. When the exchange fails, peak is reloaded: with now at 150
    // and a peak of 100, another thread storing 170 makes the exchange fail, and the loop ends
    // because 150 is no longer larger.
    for (auto peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return block + heapHeader;
}
void operator delete(void* p) noexcept {
    // Deleting null is allowed and must do nothing. Stepping back to a header from null would read
    // a bad address.
    if (!p) return;
    // Steps back to the start of the malloc block, where the size was stored. The size has to be
    // read before the block is freed.
    auto* block = static_cast<char*>(p) - heapHeader;
    heapNow -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
// The sized form may be chosen by the compiler. It ignores the size it is given, since the header
// already holds it, and so both forms keep the count the same way.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace orvel {
namespace {

// The most heap `run` held at once beyond what was held before it.
template <typename Run>
std::size_t peakHeap(Run&& run) {
    // Memory already held, such as the input text, is taken off the result. Allocations by other
    // threads during the run would be counted as well.
    const auto before = heapNow.load();
    // Without this reset a higher peak from earlier in the program would be reported. It also
    // keeps the subtraction below from going under zero, since the peak can only rise from here.
    heapPeak = before;
    run();
    return heapPeak.load() - before;
}

TEST(VCardParserTest, PropertiesAreUnfoldedDecodedAndUnescaped) {
    struct Case {
        const char* name;
        std::string text;
        // The name to look up, in upper case even where the text writes it in lower case.
        std::string property;
        std::vector<std::string> values;
    };
    // Unfolding removes the line end and one space or tab, so the second space before "two"
    // survives while "three" joins directly. A quoted-printable line ending in "=" continues on
    // the next with nothing removed, and FC, E9 and F4 are ü, é and ô in Latin-1.
    for (const auto& c : std::vector<Case>{
             {"folded with a space and a tab", "BEGIN:VCARD\r\nNOTE:one\r\n  two\r\n\tthree\r\nEND:VCARD\r\n", "NOTE",
              {"one twothree"}},
             {"grouped, lower-case and LF ends", "begin:vcard\nitem1.email;type=INTERNET:a@x.org\nend:vcard\n", "EMAIL",
              {"a@x.org"}},
             {"text escapes", "BEGIN:VCARD\nNOTE:a\\, b\\; c\\\\d\\ne\nEND:VCARD\n", "NOTE", {"a, b; c\\d\ne"}},
             {"quoted-printable in Latin-1 over a soft break",
              "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller=\n;J=E9r=F4me\nEND:VCARD\n",
              "N", {"M\xC3\xBCller;J\xC3\xA9r\xC3\xB4me"}},
             {"bare 2.1 parameters", "BEGIN:VCARD\nEMAIL;WORK;QUOTED-PRINTABLE:a=40x.org\nEND:VCARD\n", "EMAIL",
              {"a@x.org"}},
             {"base64", "BEGIN:VCARD\nNOTE;ENCODING=b:SGVsbG8=\nEND:VCARD\n", "NOTE", {"Hello"}},
             {"a colon inside a quoted parameter",
              "BEGIN:VCARD\nEMAIL;X-LABEL=\"a:b\";TYPE=home:c@x.org\nEND:VCARD\n", "EMAIL", {"c@x.org"}},
             {"invalid UTF-8 replaced", "BEGIN:VCARD\nNOTE:a\xFF" "b\nEND:VCARD\n", "NOTE", {"a\xEF\xBF\xBD" "b"}},
             {"a nested card ignored",
              "BEGIN:VCARD\nEMAIL:a@x.org\nAGENT:BEGIN:VCARD\nBEGIN:VCARD\nEMAIL:agent@x.org\nEND:VCARD\nEMAIL:b@x.org\nEND:VCARD\n",
              "EMAIL", {"a@x.org", "b@x.org"}},
         }) {
        SCOPED_TRACE(c.name);
        const auto result = VCardParser::parse(c.text);
        ASSERT_EQ(result.cards.size(), 1u);
        EXPECT_EQ(result.cards[0].values(c.property), c.values);
        // None of these forms is damage, not even the invalid byte that is replaced or the nested
        // card that is ignored.
        EXPECT_EQ(result.damagedLines, 0);
    }
}

TEST(VCardParserTest, GroupsAndParametersAreKept) {
    // Quotes keep "work,pref" together as one value and are dropped themselves. The bare word WORK
    // has no name, so it is filed as a second TYPE.
    const auto result = VCardParser::parse("BEGIN:VCARD\nitem1.EMAIL;TYPE=\"work,pref\";WORK:a@x.org\nEND:VCARD\n");
    ASSERT_EQ(result.cards.size(), 1u);
    const auto p = result.cards[0].properties().at(0);
    EXPECT_EQ(p.group, "item1");
    EXPECT_EQ(p.name, "EMAIL");
    EXPECT_EQ(p.parameters, (std::vector<std::pair<std::string, std::string>>{{"TYPE", "work,pref"}, {"TYPE", "WORK"}}));
}

TEST(VCardParserTest, ManyCardsDamageAndAnOpenEndAreToldNotFatal) {
    // The line before the first BEGIN belongs to no card and is not counted as damage. Each of the
    // three cards then has one fault and keeps its good address.
    const auto result = VCardParser::parse(
        "junk before\n"
        "BEGIN:VCARD\nEMAIL:a@x.org\nthis line has no colon\nEND:VCARD\n"
        "BEGIN:VCARD\nEMAIL;ENCODING=BASE64:***\nEMAIL:b@x.org\nEND:VCARD\n"
        "BEGIN:VCARD\nEMAIL:c@x.org\n");
    ASSERT_EQ(result.cards.size(), 3u);
    EXPECT_EQ(result.cards[0].values("EMAIL"), (std::vector<std::string>{"a@x.org"}));
    EXPECT_EQ(result.cards[1].values("EMAIL"), (std::vector<std::string>{"b@x.org"}));
    EXPECT_EQ(result.cards[2].values("EMAIL"), (std::vector<std::string>{"c@x.org"}));
    EXPECT_EQ(result.damagedLines, 3);  // no colon, bad base64, left open
}

TEST(VCardParserTest, DamageNamesTheCardAndTheLine) {
    const auto result = VCardParser::parse(
        "BEGIN:VCARD\nEMAIL:a@x.org\nno colon here\nFN:Ann Doe\nEND:VCARD\n"  // lines 1-5
        "BEGIN:VCARD\nEMAIL:b@x.org\n"                                        // never closed
        "BEGIN:VCARD\nNOTE;ENCODING=BASE64:***\nEND:VCARD\n");               // lines 8-10
    ASSERT_EQ(result.cards.size(), 3u);
    EXPECT_EQ(result.damage, (std::vector<VCardParser::Damage>{{3, "Ann Doe"}, {8, "b@x.org"}, {9, ""}}));
}

TEST(VCardParserTest, ExportsAsClientsWriteThemKeepEveryCard) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> emails;  // of each card, in order
        int damagedLines;
    };
    // A BEGIN inside an open card has two meanings. After an AGENT line it opens a nested card, as
    // tested above; without one it ends the open card, counts one damaged line and starts the
    // next, as here.
    for (const auto& c : std::vector<Case>{
             {"a byte-order mark before the only card", "\xEF\xBB\xBF" "BEGIN:VCARD\r\nEMAIL:a@x.org\r\nEND:VCARD\r\n",
              {"a@x.org"}, 0},
             {"a card never closed ends at the next one",
              "BEGIN:VCARD\nEMAIL:a@x.org\nBEGIN:VCARD\nEMAIL:b@x.org\nEND:VCARD\nBEGIN:VCARD\nEMAIL:c@x.org\nEND:VCARD\n",
              {"a@x.org", "b@x.org", "c@x.org"}, 1},
         }) {
        SCOPED_TRACE(c.name);
        const auto result = VCardParser::parse(c.text);
        std::vector<std::string> emails;
        for (const auto& card : result.cards)
            for (const auto& e : card.values("EMAIL")) emails.push_back(e);
        EXPECT_EQ(emails, c.emails);
        // Each card in the table has one address, so this catches a card that was lost, split or
        // merged even if the addresses still match.
        EXPECT_EQ(result.cards.size(), c.emails.size());
        EXPECT_EQ(result.damagedLines, c.damagedLines);
    }
}

// A large card holds a small multiple of its text at any moment, whatever
// its lines are like: many short properties, addresses, damaged lines, one
// long value to convert, a photo.
TEST(VCardParserTest, ALargeCardTakesASmallMultipleOfItsText) {
    // One mebibyte, large enough that fixed costs hardly matter and the ratio of heap to text
    // shows the cost of each line.
    const std::size_t size = 1 << 20;
    // Many small lines in one card, the costly case for anything stored per property. "X:1" with
    // its line end is 5 bytes, so the limit below leaves 30 bytes of heap for each of about
    // 210,000 properties.
    auto repeated = [&](const std::string& line) {
        std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
        while (text.size() < size) text += line;
        return text + "END:VCARD\r\n";
    };
    // One value spread over many folded lines. Each continuation starts with a single space, which
    // unfolding removes, so the card ends up with one value close to the whole text.
    auto folded = [&](const std::string& head, char fill) {
        std::string text = "BEGIN:VCARD\r\nFN:Ann\r\n" + head + std::string(60, fill) + "\r\n";
        while (text.size() < size) text += " " + std::string(74, fill) + "\r\n";
        return text + "END:VCARD\r\n";
    };
    struct Case {
        const char* name;
        std::string text;
        const char* property;  // of which the card holds one value
    };
    // The two Latin-1 notes test values that can grow: the byte E9 becomes two bytes of UTF-8 when
    // converted, and a replacement character would take three. The first three rows ask for FN
    // because their repeated lines would give many values or none.
    for (const auto& c : std::vector<Case>{
             {"short properties", repeated("X:1\r\n"), "FN"},
             {"addresses", repeated("EMAIL;TYPE=work:someone@example.org\r\n"), "FN"},
             {"damaged lines", repeated("no colon\r\n"), "FN"},
             {"a Latin-1 note", folded("NOTE;CHARSET=ISO-8859-1:", '\xE9'), "NOTE"},
             {"an undeclared Latin-1 note", folded("NOTE:", '\xE9'), "NOTE"},
             {"a photo", folded("PHOTO;ENCODING=b;TYPE=JPEG:", 'Q'), "PHOTO"},
         }) {
        SCOPED_TRACE(c.name);
        // Declared outside the measured call so the cards can still be checked afterwards. What it
        // holds is part of the peak.
        VCardParser::Result result;
        const auto peak = peakHeap([&] { result = VCardParser::parse(c.text); });
        // Shows that the card was really kept. A parser that threw the content away would
        // otherwise pass the memory limit with ease.
        ASSERT_EQ(result.cards.size(), 1u);
        EXPECT_EQ(result.cards[0].values(c.property).size(), 1u);
        EXPECT_LT(peak, 6 * c.text.size()) << static_cast<double>(peak) / static_cast<double>(c.text.size()) << " bytes a byte";
    }
}

}  // namespace
}  // namespace orvel
