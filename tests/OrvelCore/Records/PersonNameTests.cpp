/*
 * Pins how a sender string becomes name tokens, a display name and an address, and how two names
 * are compared or found in free text. Each test is a table of literal cases run through one static
 * PersonName function, with the input streamed so a failing row identifies itself. The expected
 * tokens are lower case, free of accents and longer than one character, and the match and mentions
 * tables fit a comparison of such token sets.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/PersonName.h"

namespace orvel {
namespace {

using Tokens = std::vector<std::string>;

// The words before "<" win when there are some, so "Jane Doe <jane@x>" gives nothing from the
// address. With no name in front, the part of the address before "@" is split at its punctuation.
TEST(PersonName, Tokens) {
    struct Case {
        const char* name;
        Tokens tokens;
    };
    const Case cases[] = {
        {"", {}},
        {" \n\t ", {}},
        {"A B", {}},  // one-character tokens are dropped
        {"Jane Doe <jane@x>", {"jane", "doe"}},
        {"<jean-luc.picard@x>", {"jean", "luc", "picard"}},
        {"J. R. Smith", {"smith"}},
        {"O'Neil", {"neil"}},
        {"Anna-Lena Öberg", {"anna", "lena", "oberg"}},
        {"Ångström", {"angstrom"}},
        {"Jane Doe <jane@x", {"jane", "doe", "jane"}},  // no ">": whole text, cut at the "@"
        {"a > b < c", {}},                              // ">" may stand anywhere
        {"@@jane@@x", {"jane"}},
        {"Agent 007 Bond", {"agent", "007", "bond"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonName::tokens(c.name), c.tokens) << c.name;
}

// Words taken from an address are recased, so "JANE" becomes "Jane" and "mcdonald" becomes
// "Mcdonald". "...@x" holds no word to build a name from and comes back unchanged.
TEST(PersonName, Readable) {
    struct Case {
        const char* sender;
        const char* readable;
    };
    const Case cases[] = {
        {"  Jane Doe  <jane@x>", "Jane Doe"},
        {"jane.doe@x", "Jane Doe"},
        {"JANE.mcdonald@x", "Jane Mcdonald"},
        {"j_r-smith@x", "J R Smith"},
        {"Jane Doe", "Jane Doe"},
        {"jane doe", "jane doe"},  // no address: case kept
        {"...@x", "...@x"},
        {"   ", ""},
        {"<  Jane  >", "  Jane  "},  // the part after "<" is not trimmed
        {"<jane.doe@x>", "Jane Doe"},
        {"élise@x", "Élise"},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonName::readable(c.sender), c.readable) << c.sender;
}

// A result needs an "@"; it is then lowered and trimmed but not checked further, which is why
// "Jane Doe jane@x" passes whole.
TEST(PersonName, Address) {
    struct Case {
        const char* sender;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"Jane Doe <Jane.Doe@X>", "jane.doe@x"},
        {"Jane.Doe@X", "jane.doe@x"},
        {" Jane <  jane@x  > ", "jane@x"},
        {"Jane Doe", std::nullopt},
        {"<nobody>", std::nullopt},
        {"Jane Doe jane@x", "jane doe jane@x"},
        {"a> b <c", std::nullopt},        // "<" after the last ">": whole text, no "@"
        {"a> b <c@x", "a> b <c@x"},
        {"x <a@b> <c>", "a@b> <c"},       // first "<" to last ">"
    };
    for (const auto& c : cases) EXPECT_EQ(PersonName::address(c.sender), c.address) << c.sender;
}

// One token set has to contain the other. Equal sets, or two shared tokens, give fullName; a lone
// token inside a larger set gives firstNameOnly, even when it is the surname. No tokens on either
// side means no match, not even with itself.
TEST(PersonName, Match) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<NameMatch> match;
    };
    const Case cases[] = {
        {"Jane", "jane", NameMatch::fullName},
        {"Jane", "Jane Doe", NameMatch::firstNameOnly},
        {"Doe", "Jane Doe", NameMatch::firstNameOnly},
        {"J. Doe", "Jane Doe", NameMatch::firstNameOnly},  // the initial is not a token
        {"Jane Doe", "Jane Doe Smith", NameMatch::fullName},
        {"Jane Doe", "doe, jane", NameMatch::fullName},
        {"Jane Jane", "Jane", NameMatch::fullName},  // duplicates collapse
        {"Jane Doe", "Jane Smith", std::nullopt},
        {"", "Jane", std::nullopt},
        {"J. R.", "J. R.", std::nullopt},
        {"Jane", "John", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonName::match(c.a, c.b), c.match) << c.a << " / " << c.b;
        // Swapping the arguments must not change the answer, so the table lists a pair in one
        // order only.
        EXPECT_EQ(PersonName::match(c.b, c.a), c.match) << c.b << " / " << c.a;
    }
    EXPECT_EQ(fromRawValue<NameMatch>("firstNameOnly"), NameMatch::firstNameOnly);
    // Raw names are compared exactly, case included.
    EXPECT_FALSE(fromRawValue<NameMatch>("FullName"));
}

// The whole set of the person's tokens has to occur in the text, in whatever order; a person
// without tokens is not mentioned anywhere.
TEST(PersonName, Mentions) {
    struct Case {
        const char* text;
        const char* person;
        bool mentions;
    };
    const Case cases[] = {
        {"Doe said Jane would call", "Jane Doe", true},
        {"Jane will call", "Jane Doe", false},
        {"Call jane about it", "Jane", true},
        {"Anything at all", "J. R.", false},
        {"Send the deck to ann@x, then call Jane Doe", "Jane Doe", false},  // read only up to the "@"
        {"Send the deck, then call Jane Doe", "Jane Doe", true},
        {"@Jane Doe, please call", "Jane Doe", true},
        {"Agenda <memo> for Jane Doe", "Jane Doe", false},  // only «Agenda» is read
        {"<memo> for Jane Doe", "Jane Doe", false},         // «Doe» loses its last character
        {"<memo> for Jane Doe.", "Jane Doe", true},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonName::mentions(c.text, c.person), c.mentions) << c.text;
}

}  // namespace
}  // namespace orvel
