/*
 * Checks the built-in catalogue of mail providers and the lookup that turns a typed host into one
 * of its entries. The expected values pin the order, the port and text shown to the user. Later
 * tests pick entries by their position, so reordering the catalogue breaks them as well.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/Mail/MailProvider.h"

namespace orvel {
namespace {

TEST(MailProvider, CatalogueHasSixEntriesOnPort993AndOnlyTheLastIsManual) {
    const auto& known = MailProvider::known();
    std::vector<std::string> ids;
    for (const auto& entry : known) {
        ids.push_back(entry.id);
        EXPECT_EQ(entry.port, 993) << entry.id;
        // Compares addresses, so the loop must bind by reference; a copy would never be the last
        // element.
        EXPECT_EQ(entry.isManual(), &entry == &known.back()) << entry.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"icloud", "gmail", "zoho", "fastmail", "outlook", "other"}));
    EXPECT_EQ(known[3].caveat, "");
    EXPECT_EQ(known[1].passwordInstruction,
              "Create an App Password in your Google Account under Security. It requires 2-Step Verification to be "
              "on. Your ordinary Google password will be refused.");
}

TEST(MailProvider, MatchingComparesWholeTrimmedHostsIgnoringCase) {
    const auto gmailHost = *MailProvider::known()[1].host;
    struct Case {
        std::string host;
        std::string expected;
    };
    // An added port or prefix makes a different host, so those rows fall back to the manual entry,
    // as do an empty host and an unlisted regional one.
    for (const auto& c : std::vector<Case>{
             {"  " + std::string("IMAP.GMAIL.COM") + "\n", "gmail"},
             {"imap.fastmail.com", "fastmail"},
             {"", "other"},
             {"imap.zoho.eu", "other"},
             {gmailHost + ":993", "other"},
             {"mail." + gmailHost, "other"},
         }) {
        const auto& entry = MailProvider::matching(c.host);
        EXPECT_EQ(entry.id, c.expected) << c.host;
        EXPECT_EQ(entry.isManual(), c.expected == "other");
    }
}

TEST(MailProvider, EqualOnlyWhenEveryFieldIsEqual) {
    auto a = MailProvider::known()[0];
    auto b = a;
    EXPECT_EQ(a, b);
    b.caveat += ".";
    EXPECT_NE(a, b);
    b = a;
    b.port = 143;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace orvel
