/*
 * Checks which Slack messages still wait for the user's answer, and that a message survives its
 * JSON form. A builder makes messages that differ only in what a case needs, and a second helper
 * reduces the awaiting list to its texts, so the table can compare content and order at once. The
 * JSON test then takes one encoded message and spoils it a key at a time.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// The conversation and author strings serve as both ID and name. The ID joins conversation and
// text, as in "D1/first", so two messages in one conversation need different texts to stay
// distinct.
SlackMessage message(const char* text, const char* conversation, const char* author, const char* hhmm,
                     bool direct = true, bool mentions = false) {
    // The day is fixed and hhmm must be two-digit hours and minutes, so messages differ in time by
    // the minute at least.
    auto sent = at((std::string("2026-12-16T") + hhmm + ":00Z").c_str());
    return SlackMessage{.id = CommunicationID(std::string(conversation) + "/" + text),
                        .conversationID = conversation,
                        .conversationName = conversation,
                        .isDirectMessage = direct,
                        .authorID = author,
                        .authorName = author,
                        .text = text,
                        .sentAt = sent,
                        .mentionsYou = mentions,
                        .office = Office::chiefOfStaff(),
                        .provenance = Provenance::sample(sent)};
}

// "UME" stands for the user: a message in a case counts as the user's own only with exactly this
// author.
std::vector<std::string> waitingTexts(const std::vector<SlackMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : SlackMessage::awaitingReply(messages, "UME")) out.push_back(m.text);
    return out;
}

TEST(SlackMessage, AwaitingReply) {
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<SlackMessage> messages;
        Texts waiting;
    };
    // Time decides, not list position. In "the latest of my messages counts", the 11:00 answer
    // settles the 10:00 question although the 09:00 one comes last in the list.
    const Case cases[] = {
        {"empty", {}, {}},
        {"only mine", {message("a", "D1", "UME", "09:00"), message("b", "C1", "UME", "09:10", false, true)}, {}},
        {"direct message answered in between",
         {message("first", "D1", "U1", "09:00"), message("mine", "D1", "UME", "09:05"),
          message("later", "D1", "U1", "09:10")},
         {"later"}},
        {"channel: only mentions wait",
         {message("mention", "C1", "U1", "10:00", false, true), message("chatter", "C1", "U2", "10:05", false, false)},
         {"mention"}},
        {"an answer settles only its own conversation",
         {message("other", "D2", "U2", "09:00"), message("mine", "D1", "UME", "09:30"),
          message("settled", "D1", "U1", "09:20")},
         {"other"}},
        {"same instant counts as answered",
         {message("same", "D1", "U1", "09:05"), message("mine", "D1", "UME", "09:05")}, {}},
        {"the latest of my messages counts",
         {message("mine late", "D1", "UME", "11:00"), message("q", "D1", "U1", "10:00"),
          message("mine early", "D1", "UME", "09:00")},
         {}},
        {"oldest first whatever the input order",
         {message("eight", "D1", "U1", "08:00"), message("seven", "D2", "U2", "07:00"),
          message("seven too", "D3", "U3", "07:00")},
         {"seven", "seven too", "eight"}},
        {"author ids compare with case", {message("shout", "D1", "ume", "09:00")}, {"shout"}},
    };
    for (const auto& c : cases) EXPECT_EQ(waitingTexts(c.messages), c.waiting) << c.name;
}

TEST(SlackMessage, JsonNeedsEveryKey) {
    auto m = message("Lunch?", "D1", "U1", "12:00", true, true);
    m.sensitivity = Sensitivity::internal;
    auto json = encode(m);
    // The eleven fields message() fills plus sensitivity; a key added to the encoding fails here
    // until the count is updated.
    EXPECT_EQ(json.size(), 12u);
    EXPECT_EQ(decode<SlackMessage>(json), m);
    for (const auto& [key, value] : json.items()) {
        // A fresh copy each round leaves exactly one key out and keeps the object being iterated
        // unchanged.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<SlackMessage>(missing), DecodeError) << key;
    }
    auto wrong = json;
    // Text in place of a boolean must be refused, not converted.
    wrong["mentionsYou"] = "true";
    EXPECT_THROW(decode<SlackMessage>(wrong), DecodeError);
}

}  // namespace
}  // namespace orvel
