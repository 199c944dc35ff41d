#pragma once

#include <cstdint>
#include <string>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelCore/Vocabulary/SecretKey.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"
#include "OrvelIntelligence/Providers/EndpointRejection.h"

namespace orvel {

// A chat-completions server the owner added: a model runner on this
// computer or a server elsewhere. Built only through `make`, which checks
// it; everything else is derived from the four stored fields.
class ModelEndpoint {
public:
    static constexpr std::int64_t minimumContextWindow = 1024;
    static constexpr std::int64_t defaultContextWindow = 8192;

    // Throws EndpointRejection: a blank model name first, then the address.
    static ModelEndpoint make(Uuid id, std::string model, std::string baseURL,
                              std::int64_t contextWindowTokens = defaultContextWindow);

    const Uuid& id() const { return id_; }
    const std::string& model() const { return model_; }
    const std::string& baseURL() const { return baseURL_; }
    std::int64_t contextWindowTokens() const { return contextWindowTokens_; }

    std::string host() const;
    bool isOnThisMachine() const;
    // On device when on this machine; otherwise cloud with the host (an
    // endpoint is never local-network).
    DataResidency dataResidency() const;
    Sensitivity sensitivityCeiling() const;
    ModelProviderID providerID() const;
    std::string displayName() const;
    SecretKey secretKey() const;
    std::string completionsURL() const;

    friend bool operator==(const ModelEndpoint&, const ModelEndpoint&) = default;

private:
    ModelEndpoint() = default;
    Uuid id_{};
    std::string model_;
    std::string baseURL_;
    std::int64_t contextWindowTokens_ = defaultContextWindow;
};

// Decoding applies the same checks as `make` and throws the same rejection.
template <>
struct Codec<ModelEndpoint> {
    static Json encode(const ModelEndpoint& endpoint);
    static ModelEndpoint decode(const Decoder& decoder);
};

}  // namespace orvel
