/*
 * Pins the exact text a capability statement gives as an instruction, and its JSON form. A
 * statement is a list of capabilities with read, write and connection flags; the built-in list
 * takes the names of the connected sources, and instruction() sorts the entries into a CAN and a
 * CANNOT line. Whole strings are compared, so a changed separator, order or closing sentence
 * breaks the tests.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/CapabilityStatement.h"

namespace orvel {
namespace {

using Capability = CapabilityStatement::Capability;

// These two closing lines follow the CANNOT line in each statement tested here, so the tests spell
// out only the lines that vary.
const std::string kLine3 =
    "\"Remind me\", \"add a task\", \"don't let me forget\" all mean a task \u2014 you CAN do those.";
const std::string kLine4 =
    "If asked for something in CANNOT: say so in one sentence, then offer a task instead. Never say \"I don't "
    "know\".";

TEST(CapabilityStatement, BuiltInWithNothingConnected) {
    auto statement = CapabilityStatement::orvel({"calendar", "Mail"});  // no exact match
    EXPECT_EQ(statement.instruction(),
              "CAN: Tasks and projects (read and write); Memory (read and write).\n"
              "CANNOT: change or cancel calendar events; send email; post to Slack; calendar, slack, email, "
              "messages, files, payments.\n" +
                  kLine3 + "\n" + kLine4);

    // Messages, files and payments also stand in the CANNOT line but are not reported here, so
    // unavailable() is narrower than that line.
    std::vector<std::string> unavailable;
    for (const auto& c : statement.unavailable()) unavailable.push_back(c.name);
    EXPECT_EQ(unavailable, (std::vector<std::string>{"Calendar", "Slack", "Email"}));
    EXPECT_EQ(statement.capabilities[3].note,
              "Orvel CAN add a task or a reminder. It writes it up and you confirm \u2014 that confirmation is one "
              "click.");
}

TEST(CapabilityStatement, BuiltInWithSourcesConnected) {
    auto statement = CapabilityStatement::orvel({"Calendar", "Slack", "Email"});
    EXPECT_EQ(statement.instruction(),
              "CAN: Calendar (read only); Slack (read only); Email (read only); Tasks and projects (read and write); "
              "Memory (read and write).\n"
              "CANNOT: change or cancel calendar events; send email; post to Slack; messages, files, payments.\n" +
                  kLine3 + "\n" + kLine4);
    EXPECT_TRUE(statement.unavailable().empty());
}

// The flags are canRead, canWrite and isConnected, in that order. A connected entry with a right
// goes to CAN, and an unconnected one goes to CANNOT in lower case.
TEST(CapabilityStatement, RightsDecideTheLines) {
    CapabilityStatement statement{{
        {"Inert", false, false, true, std::nullopt},      // connected, no rights: in neither line
        {"Drop box", false, true, true, std::nullopt},    // write-only: bare name
        {"Archive", true, false, false, std::nullopt},    // readable, not connected
        {"Nowhere", false, false, false, std::nullopt},   // line 2 only
    }};
    EXPECT_EQ(statement.instruction(),
              "CAN: Drop box.\n"
              "CANNOT: change or cancel calendar events; send email; post to Slack; archive, nowhere.\n" +
                  kLine3 + "\n" + kLine4);
    // Nowhere is unconnected too, but it has no right that a connection would bring into use, so
    // it is not listed.
    ASSERT_EQ(statement.unavailable().size(), 1u);
    EXPECT_EQ(statement.unavailable()[0].name, "Archive");
}

TEST(CapabilityStatement, NothingUsable) {
    // With no capabilities an extra first line appears, CAN keeps its bare full stop, and CANNOT
    // holds just the three fixed refusals.
    EXPECT_EQ(CapabilityStatement{}.instruction(),
              "Nothing is connected yet.\nCAN: .\nCANNOT: change or cancel calendar events; send email; post to "
              "Slack.\n" +
                  kLine3 + "\n" + kLine4);
}

TEST(CapabilityStatement, JsonForm) {
    auto statement = CapabilityStatement::orvel({"Slack"});
    statement.capabilities.push_back({"Plain", true, false, false, std::nullopt});
    auto json = encode(statement);
    EXPECT_FALSE(json["capabilities"].back().contains("note"));
    EXPECT_EQ(decode<CapabilityStatement>(json), statement);

    // A null note reads as an absent one and unknown keys are ignored, but a missing isConnected
    // throws instead of reading as false.
    auto tolerant = decodeJson<CapabilityStatement>(
        R"({"capabilities": [{"name": "A", "canRead": true, "canWrite": false, "isConnected": true, "note": null,
            "extra": 1}]})");
    EXPECT_EQ(tolerant.capabilities, (std::vector<Capability>{{"A", true, false, true, std::nullopt}}));
    EXPECT_THROW(decodeJson<CapabilityStatement>(R"({"capabilities": [{"name": "A", "canRead": true,
        "canWrite": false}]})"),
                 DecodeError);
}

}  // namespace
}  // namespace orvel
