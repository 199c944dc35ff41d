#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"
#include "OrvelIntelligence/Models/AsyncStream.h"
#include "OrvelIntelligence/Models/ModelCapabilities.h"
#include "OrvelIntelligence/Models/ModelRequest.h"
#include "OrvelIntelligence/Models/ModelResponse.h"
#include "OrvelIntelligence/Models/ModelStreamChunk.h"
#include "OrvelIntelligence/Models/ProviderAvailability.h"

namespace orvel {

using ModelStream = AsyncStream<ModelStreamChunk>;

// A language model Orvel can reach. Providers hold no shared mutable state:
// every method may be called from any thread, at the same time. A failure is
// reported by throwing ModelError; the router wraps any other error as a
// failure of the provider. Every call that may block takes a stop token and
// returns promptly once it is requested.
//
// Providers are held by shared pointer; a provider's streams keep it alive
// while they run.
class ModelProvider : public std::enable_shared_from_this<ModelProvider> {
public:
    virtual ~ModelProvider() = default;

    // Compared as its string: registering a provider replaces one with the
    // same identifier. Also the model actor of the journal entries.
    virtual ModelProviderID identifier() const = 0;
    virtual std::string displayName() const = 0;
    virtual ModelCapabilities capabilities() const = 0;
    virtual DataResidency dataResidency() const = 0;
    // The provider's ceiling: it serves only contexts at or below it.
    virtual Sensitivity maxSensitivityAccepted() const = 0;

    virtual ProviderAvailability availability(std::stop_token stop) const = 0;
    // One whole answer.
    virtual ModelResponse complete(const ModelRequest& request, std::stop_token stop) const = 0;
    // The answer piece by piece: calling it does not wait, reading does. By
    // default the whole answer from complete() as one delta (none for an
    // empty text), then the finished response; a failing completion ends the
    // stream with its error, and cancelling the stream cancels the completion.
    virtual ModelStream stream(const ModelRequest& request) const;

    // The JSON payload of one server-sent-events line: the text after
    // "data:" trimmed of spaces and tabs, or nothing for any other line, an
    // empty payload or "[DONE]". Each line is read on its own.
    static std::optional<std::string> eventData(std::string_view line);
};

}  // namespace orvel
