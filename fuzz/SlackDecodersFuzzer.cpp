#include <cstddef>
#include <cstdint>

#include "FuzzTarget.h"
#include "OrvelConnectors/Slack/SlackText.h"
#include "OrvelConnectors/Slack/SlackWireRecords.h"
#include "OrvelCore/Support/Text.h"
#include "RecordFuzzing.h"

// Any bytes as a Slack reply: every reply record either decodes or fails
// with a DecodeError, and every message text the replies can carry (any
// UTF-8, repaired as it would be on the way in) cleans up without failing,
// its result trimmed at both ends.

namespace {

using namespace orvel;

template <class T>
void decodes(const Json& json) {
    try {
        decode<T>(json);
    } catch (const DecodeError&) {
    }
}

void fuzzSlack(const std::uint8_t* data, std::size_t size) {
    const auto raw = fuzzing::bytes(data, size);
    const auto text = text::toUtf8(text::toUtf32(raw));
    const auto cleaned = cleanedText(text, {{"U1", "Ann"}, {"", "Nobody"}});
    if (cleaned != text::trimmed(cleaned)) fuzzing::fault("A cleaned text was not trimmed:", cleaned);

    const auto json = fuzzing::parsed(raw);
    if (!json) return;
    decodes<SlackEnvelope>(*json);
    decodes<AuthTestResponse>(*json);
    decodes<ConversationsResponse>(*json);
    decodes<HistoryResponse>(*json);
    decodes<UsersResponse>(*json);
}

const fuzzing::FuzzTarget slack("SlackDecodersFuzzer", fuzzSlack);

}  // namespace
