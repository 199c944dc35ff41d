/*
 * Checks the two pure steps between a Slack reply and a message: decoding JSON into typed records,
 * and turning Slack's markup into readable text. Neither needs a server, so both are tested as
 * tables of input and expected result.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/Slack/SlackText.h"
#include "OrvelConnectors/Slack/SlackWireRecords.h"
#include "OrvelCore/Support/Json.h"

namespace orvel::testing {
namespace {

TEST(SlackText, CleansMarkup) {
    // The odd key "x" serves only the case "<@|x>", where the part before the bar is empty and the
    // part after it is taken as the id.
    const SlackUserNames names{{"U1", "Ann"}, {"x", "Ex"}};
    // Text between "<" and the next ">" is an element, and its first character tells the kind.
    // Bars split it and empty parts are skipped, so "<a|b|>" gives its last part "b". An unclosed
    // "<" or a lone ">" stays, outer white space is trimmed, and entities such as "&lt;" are left
    // encoded.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<@U1|ann>", "@Ann"},
        {"<@U2|bob>", "@U2"},  // the label after the bar is never used for users
        {"<@|x>", "@Ex"},
        {"<@>", "@"},
        {"<#C1|general>", "#general"},
        {"<#C1>", "#C1"},
        {"<#C1|#ops>", "#ops"},
        {"<!here>", "@here"},
        {"<!subteam^S1|@team>", "@team"},
        {"<!date^1392734382^{date_pretty}|Feb 18>", "@Feb 18"},
        {"<!>", ""},
        {"see <https://example.com/a|the page> now", "see the page now"},
        {"<https://example.com/a>", "https://example.com/a"},
        {"a<>b", "ab"},
        {"a < b and more", "a < b and more"},
        {"a > b", "a > b"},
        {"x< a >y", "x a y"},
        {" \n <!here>\t\n", "@here"},
        {"&lt;tag&gt; &amp;", "&lt;tag&gt; &amp;"},
        {"<@U1> and <@U1|ann>", "@Ann and @Ann"},
        // A "<" carrying a combining mark is another character: no element.
        {"<\xCC\x81@U1>", "<\xCC\x81@U1>"},
        {"<a|b|>", "b"},
        {"<|>", "|"},
    };
    for (const auto& [raw, clean] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(cleanedText(raw, names), clean);
    }
}

TEST(SlackWireRecords, DecodeByTheirRules) {
    // A null optional key reads as absent, an unknown key such as "other" is ignored, and the
    // cursor keeps its "+" and "=" untouched.
    const auto users = decodeJson<UsersResponse>(R"({"ok": true, "members": [
        {"id": "U1", "name": "ann", "real_name": null, "profile": {"display_name": "Annie", "other": 1}},
        {"id": "U2"}], "response_metadata": {"next_cursor": "dXNlcjpVMDYx+A=="}})");
    ASSERT_EQ(users.members.size(), 2u);
    EXPECT_EQ(users.members[0].real_name, std::nullopt);
    EXPECT_EQ(users.members[0].profile->display_name, "Annie");
    EXPECT_EQ(users.response_metadata->next_cursor, "dXNlcjpVMDYx+A==");

    // No "ok" is needed here: that key belongs to SlackEnvelope, which the source checks before it
    // decodes the record.
    const auto history = decodeJson<HistoryResponse>(R"({"messages": [{"ts": "1.5", "subtype": "bot_message"}]})");
    EXPECT_EQ(history.messages[0].subtype, "bot_message");
    EXPECT_EQ(history.messages[0].user, std::nullopt);

    // A missing, null or mistyped required key, a mistyped optional key, or
    // one bad element refuses the whole reply.
    for (const auto* bad : {R"({"members": [{"id": "U1"}, {"name": "no id"}]})", R"({"members": null})",
                            R"({"members": [{"id": 7}]})", R"({"members": [{"id": "U1", "name": 3}]})",
                            R"({"members": [], "response_metadata": {"next_cursor": false}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decodeJson<UsersResponse>(bad), DecodeError);
    }
    EXPECT_THROW(decodeJson<ConversationsResponse>(R"({"ok": true})"), DecodeError);
    EXPECT_THROW(decodeJson<RawChannel>(R"({"id": "C1", "is_im": "yes"})"), DecodeError);
    // "ok" is the one key the envelope requires. The others may be absent or null, but not of the
    // wrong type.
    EXPECT_THROW(decodeJson<SlackEnvelope>(R"({"error": "x"})"), DecodeError);
    EXPECT_THROW(decodeJson<SlackEnvelope>(R"({"ok": true, "needed": 5})"), DecodeError);
    const auto envelope = decodeJson<SlackEnvelope>(R"({"ok": false, "error": "missing_scope", "needed": null})");
    EXPECT_FALSE(envelope.ok);
    EXPECT_EQ(envelope.error, "missing_scope");
    EXPECT_EQ(envelope.needed, std::nullopt);
}

}  // namespace
}  // namespace orvel::testing
