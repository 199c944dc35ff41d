#pragma once

#include <string>
#include <utility>
#include <variant>

#include "OrvelIntelligence/Answers/OrvelAnswer.h"
#include "OrvelIntelligence/Models/ModelDestination.h"

namespace orvel {

// What a streamed answer delivers: where the call went (again after each
// fallback to another provider), the next piece of text, and, last, the
// finished answer.
class AnswerStreamEvent {
public:
    enum class Case { routed, delta, answered };

    struct Routed {
        AssembledContext context;
        ModelDestination destination;
        friend bool operator==(const Routed&, const Routed&) = default;
    };

    static AnswerStreamEvent routed(AssembledContext context, ModelDestination to) {
        return AnswerStreamEvent(Value(std::in_place_index<0>, Routed{std::move(context), std::move(to)}));
    }
    static AnswerStreamEvent delta(std::string text) {
        return AnswerStreamEvent(Value(std::in_place_index<1>, std::move(text)));
    }
    static AnswerStreamEvent answered(OrvelAnswer answer) {
        return AnswerStreamEvent(Value(std::in_place_index<2>, std::move(answer)));
    }

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The payload of the matching case; call only on that case.
    const Routed& route() const { return std::get<0>(value_); }
    const std::string& text() const { return std::get<1>(value_); }
    const OrvelAnswer& answer() const { return std::get<2>(value_); }

    friend bool operator==(const AnswerStreamEvent&, const AnswerStreamEvent&) = default;

private:
    using Value = std::variant<Routed, std::string, OrvelAnswer>;
    explicit AnswerStreamEvent(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
