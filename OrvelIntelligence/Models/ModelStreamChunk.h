#pragma once

#include <string>
#include <variant>

#include "OrvelIntelligence/Models/ModelResponse.h"

namespace orvel {

// What a provider's stream yields: the next piece of answer text, or, once
// and last, the whole response.
class ModelStreamChunk {
public:
    static ModelStreamChunk delta(std::string text) { return ModelStreamChunk(Value(std::in_place_index<0>, std::move(text))); }
    static ModelStreamChunk finished(ModelResponse response) {
        return ModelStreamChunk(Value(std::in_place_index<1>, std::move(response)));
    }

    bool isDelta() const { return value_.index() == 0; }
    bool isFinished() const { return value_.index() == 1; }
    // The delta's text; call only on a delta.
    const std::string& text() const { return std::get<0>(value_); }
    // The finished response; call only on a finished chunk.
    const ModelResponse& response() const { return std::get<1>(value_); }

    friend bool operator==(const ModelStreamChunk&, const ModelStreamChunk&) = default;

private:
    using Value = std::variant<std::string, ModelResponse>;
    explicit ModelStreamChunk(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
