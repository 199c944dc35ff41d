/*
 * Carries the size of a model's context window as a plain value that compares by content and has a
 * JSON codec.
 */
#pragma once

#include <cstdint>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What a provider's model can take.
struct ModelCapabilities {
    // Stays 0 until a provider or the decoder fills it in.
    std::int64_t contextWindowTokens = 0;

    friend bool operator==(const ModelCapabilities&, const ModelCapabilities&) = default;
};

template <>
struct Codec<ModelCapabilities> {
    static Json encode(const ModelCapabilities& value);
    static ModelCapabilities decode(const Decoder& decoder);
};

}  // namespace orvel
