#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelIntelligence/Models/FinishReason.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/ModelProvider.h"
#include "OrvelIntelligence/Providers/EndpointCheck.h"
#include "OrvelIntelligence/Providers/ModelEndpoint.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"

namespace orvel {

// What a streamed chat completion has told so far. `read` takes one line.
struct ChatCompletionStreamState {
    // An error the server sent inside the stream, after its 200.
    struct Failure {
        int status = 500;  // the status the same error would have come with
        std::string message;
    };

    std::string text;
    std::optional<std::int64_t> promptTokens, completionTokens;
    std::optional<std::string> finishReason;
    std::optional<Failure> failure;
    wire::SurrogateJoiner surrogates;

    // The text to hand on, if the line carried some; lines that are not
    // frames, or do not read, change nothing. An error frame sets `failure`.
    std::optional<std::string> read(std::string_view line);
    // At the end of the body: the text still held back (a lone half of a
    // surrogate pair, as U+FFFD), if any.
    std::optional<std::string> finish();
};

// One owner-added chat-completions endpoint. Availability is always yes:
// a missing key or a stopped server shows only when a call is made. The key,
// when one is stored, goes only in the authorization header.
class OpenAICompatibleProvider final : public ModelProvider {
public:
    OpenAICompatibleProvider(ModelEndpoint endpoint, std::shared_ptr<SecretStore> secrets,
                             std::shared_ptr<HttpTransport> session);

    ModelProviderID identifier() const override { return endpoint_.providerID(); }
    std::string displayName() const override { return endpoint_.displayName(); }
    ModelCapabilities capabilities() const override { return ModelCapabilities{endpoint_.contextWindowTokens()}; }
    DataResidency dataResidency() const override { return dataResidency_; }
    Sensitivity maxSensitivityAccepted() const override { return maxSensitivityAccepted_; }
    const ModelEndpoint& endpoint() const { return endpoint_; }

    ProviderAvailability availability(std::stop_token stop) const override;
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override;
    ModelStream stream(const ModelRequest& request) const override;
    // A one-word test for the settings screen; never throws.
    EndpointCheck check(std::stop_token stop = {}) const;

    std::string requestBody(const ModelRequest& request, bool stream) const;
    ModelError errorFor(int status, const std::string& body, std::int64_t estimatedTokens) const;
    // The same, with the detail text already read from the answer.
    ModelError errorWithDetail(int status, const std::string& detail, std::int64_t estimatedTokens) const;
    static FinishReason finishReason(const std::optional<std::string>& reason);

private:
    struct Decoded {
        std::optional<std::string> model;
        std::string text;
        std::optional<std::int64_t> promptTokens, completionTokens;
        std::optional<std::string> firstFinishReason;
    };

    HttpRequest httpRequest(std::string body, double timeoutSeconds) const;
    Decoded send(const HttpRequest& http, std::int64_t estimatedTokens, std::stop_token stop) const;
    ModelResponse response(const ModelRequest& request, std::string text, std::optional<std::int64_t> prompt,
                           std::optional<std::int64_t> completion, const std::optional<std::string>& finish,
                           double latency) const;

    ModelEndpoint endpoint_;
    DataResidency dataResidency_;
    Sensitivity maxSensitivityAccepted_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<HttpTransport> session_;
};

}  // namespace orvel
