#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/TypedID.h"
#include "OrvelIntelligence/Models/FinishReason.h"
#include "OrvelIntelligence/Models/Usage.h"

namespace orvel {

// One whole answer, with what it cost, why it ended, who gave it and the
// context bundle it was made from.
struct ModelResponse {
    std::string text{};
    Usage usage{};
    FinishReason finishReason = FinishReason::complete;
    ModelProviderID providerID{};
    ContextBundleID contextBundle{};

    friend bool operator==(const ModelResponse&, const ModelResponse&) = default;
};

// All five keys are required when read back.
template <>
struct Codec<ModelResponse> {
    static Json encode(const ModelResponse& value);
    static ModelResponse decode(const Decoder& decoder);
};

}  // namespace orvel
