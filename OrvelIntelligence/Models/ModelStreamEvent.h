#pragma once

#include <string>
#include <variant>

#include "OrvelIntelligence/Models/ModelDestination.h"
#include "OrvelIntelligence/Models/ModelResponse.h"

namespace orvel {

// What the router's stream yields: where the call is going (again for each
// provider it moves on to), the next non-empty piece of text, and, last on
// success, the provider's whole response.
class ModelStreamEvent {
public:
    enum class Case { routed, delta, completed };

    static ModelStreamEvent routed(ModelDestination destination) {
        return ModelStreamEvent(Value(std::in_place_index<0>, std::move(destination)));
    }
    static ModelStreamEvent delta(std::string text) { return ModelStreamEvent(Value(std::in_place_index<1>, std::move(text))); }
    static ModelStreamEvent completed(ModelResponse response) {
        return ModelStreamEvent(Value(std::in_place_index<2>, std::move(response)));
    }

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The payload of the matching case; call only on that case.
    const ModelDestination& destination() const { return std::get<0>(value_); }
    const std::string& text() const { return std::get<1>(value_); }
    const ModelResponse& response() const { return std::get<2>(value_); }

    friend bool operator==(const ModelStreamEvent&, const ModelStreamEvent&) = default;

private:
    using Value = std::variant<ModelDestination, std::string, ModelResponse>;
    explicit ModelStreamEvent(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
