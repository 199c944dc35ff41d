#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelIntelligence/Models/FinishReason.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/ModelProvider.h"
#include "OrvelIntelligence/Providers/ClaudeModel.h"
#include "OrvelIntelligence/Providers/ProviderWire.h"

namespace orvel {

// What a streamed Messages answer has told so far: the text, the four token
// counts and the stop reason. `read` takes one line of the event stream.
struct AnthropicStreamState {
    std::string text;
    std::optional<std::int64_t> inputTokens, outputTokens, cacheCreationInputTokens, cacheReadInputTokens;
    std::optional<std::string> stopReason;
    wire::SurrogateJoiner surrogates;

    // The text to hand on, if the line carried some. Lines that are not
    // events, or do not read, are skipped; an "error" event throws
    // ModelError::failed for `provider`.
    std::optional<std::string> read(std::string_view line, const std::string& provider);
    // At the end of the body: the text still held back (a lone half of a
    // surrogate pair, as U+FFFD), if any.
    std::optional<std::string> finish();
};

// The cloud provider over the Messages API. Reads its key from the secret
// store on every call, prices each call from the reported token counts, and
// turns every failure into a ModelError written for the owner. Restricted
// material never reaches it.
class AnthropicProvider final : public ModelProvider {
public:
    static constexpr const char* defaultEndpoint = "https://api.anthropic.com/v1/messages";
    static constexpr const char* apiVersion = "2023-06-01";

    AnthropicProvider(ClaudeModel model, std::shared_ptr<SecretStore> secrets, std::shared_ptr<HttpTransport> session,
                      std::string endpoint = defaultEndpoint);

    ModelProviderID identifier() const override { return ModelProviderID("anthropic.claude"); }
    std::string displayName() const override;
    ModelCapabilities capabilities() const override;
    DataResidency dataResidency() const override { return DataResidency::cloud("Anthropic"); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::confidential; }
    ClaudeModel model() const { return model_; }

    ProviderAvailability availability(std::stop_token stop) const override;
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override;
    ModelStream stream(const ModelRequest& request) const override;

    // The request body, exactly as sent.
    std::string requestBody(const ModelRequest& request, bool stream) const;
    ModelError errorFor(int status, const HttpHeaders& headers, const std::string& body,
                        std::int64_t estimatedTokens) const;
    static FinishReason finishReason(const std::optional<std::string>& stopReason);
    // Cents for the counts, each part rounded up; cache tokens at the input price.
    std::int64_t cost(const AnthropicStreamState& counts) const;

private:
    HttpRequest httpRequest(const ModelRequest& request, bool stream) const;
    ModelResponse response(const ModelRequest& request, std::string text, const AnthropicStreamState& counts,
                           double latency) const;

    ClaudeModel model_;
    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<HttpTransport> session_;
    std::string endpoint_;
};

}  // namespace orvel
