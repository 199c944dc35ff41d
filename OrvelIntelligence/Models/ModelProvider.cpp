/*
 * Gives providers a default stream made from one whole completion, and a parser for single event
 * lines that streaming providers can share.
 */
#include "OrvelIntelligence/Models/ModelProvider.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

ModelStream ModelProvider::stream(const ModelRequest& request) const {
    // Keeps the provider alive while the stream runs when it is shared.
    auto self = weak_from_this().lock();
    return ModelStream([this, self, request](StreamWriter<ModelStreamChunk>& out) {
        auto response = complete(request, out.stopToken());
        // The delta takes a copy of the text, so the finished response still holds it. A false
        // yield ends the work without a finished chunk.
        if (!response.text.empty() && !out.yield(ModelStreamChunk::delta(response.text))) return;
        out.yield(ModelStreamChunk::finished(std::move(response)));
    });
}

std::optional<std::string> ModelProvider::eventData(std::string_view line) {
    constexpr std::string_view prefix = "data:";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto payload = text::trimmedSpacesAndTabs(line.substr(prefix.size()));
    if (payload.empty() || payload == "[DONE]") return std::nullopt;
    return payload;
}

}  // namespace orvel
