#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace orvel {

// The system's built-in language model, as the on-device provider needs it:
// whether it can run, a whole answer, and an answer as growing snapshots.
// This build has no such model: `NoOnDeviceLanguageModel` reports the
// device as not eligible, and the host registers the on-device provider
// only where a real model is available.
class OnDeviceLanguageModel {
public:
    enum class Unavailable { deviceNotEligible, notEnabled, modelNotReady, other };

    struct Options {
        std::optional<double> temperature;
        std::int64_t maximumResponseTokens = 0;
    };

    // Each snapshot is the whole answer so far; false stops the answer.
    using Snapshot = std::function<bool(const std::string& answerSoFar)>;

    virtual ~OnDeviceLanguageModel() = default;
    // Nothing while the model can run.
    virtual std::optional<Unavailable> unavailableReason() const = 0;
    // Throw OnDeviceGenerationError or any other error.
    virtual std::string respond(const std::string& instructions, const std::string& prompt, const Options& options,
                                std::stop_token stop) const = 0;
    virtual void streamResponse(const std::string& instructions, const std::string& prompt, const Options& options,
                                const Snapshot& snapshot, std::stop_token stop) const = 0;
};

// A generation the model itself refused or could not finish.
class OnDeviceGenerationError : public std::runtime_error {
public:
    enum class Kind { exceededContextWindowSize, assetsUnavailable, refusal, other };
    OnDeviceGenerationError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class NoOnDeviceLanguageModel final : public OnDeviceLanguageModel {
public:
    std::optional<Unavailable> unavailableReason() const override { return Unavailable::deviceNotEligible; }
    std::string respond(const std::string&, const std::string&, const Options&, std::stop_token) const override;
    void streamResponse(const std::string&, const std::string&, const Options&, const Snapshot&,
                        std::stop_token) const override;
};

}  // namespace orvel
