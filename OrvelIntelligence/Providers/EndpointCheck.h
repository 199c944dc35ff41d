#pragma once

#include <optional>
#include <string>

namespace orvel {

// The result of testing an endpoint from the settings: it answered (with
// what, how fast, and the model it says answered), or it was refused.
struct EndpointCheck {
    enum class Case { answered, refused };

    Case kind = Case::refused;
    std::string reply{};  // answered
    double latency = 0;   // answered, seconds
    std::optional<std::string> model{};
    std::string reason{};    // refused
    std::string recovery{};  // refused

    static EndpointCheck answered(std::string reply, double latency, std::optional<std::string> model) {
        return EndpointCheck{Case::answered, std::move(reply), latency, std::move(model), {}, {}};
    }
    static EndpointCheck refused(std::string reason, std::string recovery) {
        return EndpointCheck{Case::refused, {}, 0, std::nullopt, std::move(reason), std::move(recovery)};
    }

    friend bool operator==(const EndpointCheck&, const EndpointCheck&) = default;
};

}  // namespace orvel
