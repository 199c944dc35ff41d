/*
 * Picks out the messages that still need the owner's reply, and converts messages to and from
 * JSON. The reply check goes over the list twice: first to find when the owner last wrote in each
 * conversation, then to compare other people's messages with that time.
 */
#include "OrvelCore/Records/SlackMessage.h"

#include <algorithm>
#include <map>

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::vector<SlackMessage> SlackMessage::awaitingReply(const std::vector<SlackMessage>& messages,
                                                      const std::string& yourID) {
    std::map<std::string, Instant> lastWord;
    for (const auto& m : messages) {
        if (m.authorID != yourID) continue;
        auto [it, inserted] = lastWord.try_emplace(m.conversationID, m.sentAt);
        // The input may be in any order, so the latest time is kept, not the last one met.
        if (!inserted) it->second = std::max(it->second, m.sentAt);
    }

    std::vector<SlackMessage> waiting;
    for (const auto& m : messages) {
        if (m.authorID == yourID || !(m.isDirectMessage || m.mentionsYou)) continue;
        auto answered = lastWord.find(m.conversationID);
        // With the owner's last word at 100, messages at 90 and 100 count as answered and one at
        // 120 waits.
        if (answered == lastWord.end() || m.sentAt > answered->second) waiting.push_back(m);
    }
    // Stable, so messages sent at the same instant keep their input order.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const SlackMessage& a, const SlackMessage& b) { return a.sentAt < b.sentAt; });
    return waiting;
}

Json Codec<SlackMessage>::encode(const SlackMessage& v) {
    Json j = Json::object();
    // Qualified because the member encode hides the namespace's overloads here.
    j["id"] = orvel::encode(v.id);
    j["conversationID"] = v.conversationID;
    j["conversationName"] = v.conversationName;
    j["isDirectMessage"] = v.isDirectMessage;
    j["authorID"] = v.authorID;
    j["authorName"] = v.authorName;
    j["text"] = v.text;
    j["sentAt"] = orvel::encode(v.sentAt);
    j["mentionsYou"] = v.mentionsYou;
    j["office"] = orvel::encode(v.office);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

// Reads the same keys encode writes, so a renamed key must change in both.
SlackMessage Codec<SlackMessage>::decode(const Decoder& d) {
    return SlackMessage{
        .id = d.required<CommunicationID>("id"),
        .conversationID = d.required<std::string>("conversationID"),
        .conversationName = d.required<std::string>("conversationName"),
        .isDirectMessage = d.required<bool>("isDirectMessage"),
        .authorID = d.required<std::string>("authorID"),
        .authorName = d.required<std::string>("authorName"),
        .text = d.required<std::string>("text"),
        .sentAt = d.required<Instant>("sentAt"),
        .mentionsYou = d.required<bool>("mentionsYou"),
        .office = d.required<Office>("office"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
