#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/ModelProvider.h"

namespace orvel::testing {

// What a scripted provider does on one call (complete or stream).
struct ScriptedTurn {
    std::vector<std::string> deltas;    // streamed text pieces, in order; a completion answers them joined
    std::optional<Usage> finishedWith;  // the usage of the finished response; absent: the stream just ends
    FinishReason finishReason = FinishReason::complete;
    std::exception_ptr error;  // ends the turn with this error after the deltas
    bool hangs = false;        // after the deltas, waits until cancelled

    // A whole answer: one delta (none for empty text) and the finished response.
    static ScriptedTurn answer(std::string text, Usage usage = {});
    // Pieces, then the finished response.
    static ScriptedTurn pieces(std::vector<std::string> deltas, Usage usage = {});
    // The deltas, then the error (or a plain end without it).
    static ScriptedTurn cutOff(std::vector<std::string> deltas, std::exception_ptr error = nullptr);
    template <class E>
    static ScriptedTurn failing(E error) {
        return cutOff({}, std::make_exception_ptr(std::move(error)));
    }
    // The deltas, then nothing until the call is cancelled.
    static ScriptedTurn hanging(std::vector<std::string> deltas = {});
};

// A provider that plays scripted turns in order, one per call of complete()
// or stream(), repeating the last turn once the script runs out; it records
// every call. Thread-safe. Streams of turns that do not hang are ready at
// once, without a thread.
class ScriptedModelProvider : public ModelProvider {
public:
    struct Setup {
        std::string id = "scripted";
        std::string name = "Scripted";
        DataResidency residency = DataResidency::cloud("Test");
        Sensitivity ceiling = Sensitivity::restricted;
        std::int64_t window = 100'000;
    };

    explicit ScriptedModelProvider(Setup setup, std::vector<ScriptedTurn> turns = {ScriptedTurn::answer("Hello")});
    static std::shared_ptr<ScriptedModelProvider> make(Setup setup,
                                                       std::vector<ScriptedTurn> turns = {ScriptedTurn::answer("Hello")});

    ModelProviderID identifier() const override { return ModelProviderID(setup_.id); }
    std::string displayName() const override { return setup_.name; }
    ModelCapabilities capabilities() const override { return {setup_.window}; }
    DataResidency dataResidency() const override { return setup_.residency; }
    Sensitivity maxSensitivityAccepted() const override { return setup_.ceiling; }
    ProviderAvailability availability(std::stop_token stop) const override;
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override;
    ModelStream stream(const ModelRequest& request) const override;

    void setAvailability(ProviderAvailability availability);
    void setTurns(std::vector<ScriptedTurn> turns);
    // Streams through the contract's default (from complete()).
    void useDefaultStream(bool on) { defaultStream_ = on; }

    int completeCalls() const { return completeCalls_; }
    int streamCalls() const { return streamCalls_; }
    int availabilityCalls() const { return availabilityCalls_; }
    // Hanging turns that ended because they were cancelled.
    int cancellations() const { return cancellations_; }
    // The response a turn finishes with for this request.
    ModelResponse responseFor(const ScriptedTurn& turn, const ModelRequest& request) const;

private:
    ScriptedTurn nextTurn() const;
    void waitForStop(std::stop_token stop) const;

    Setup setup_;
    mutable std::mutex mutex_;
    mutable std::vector<ScriptedTurn> turns_;
    mutable std::size_t nextTurn_ = 0;
    ProviderAvailability availability_;
    std::atomic<bool> defaultStream_{false};
    mutable std::atomic<int> completeCalls_{0};
    mutable std::atomic<int> streamCalls_{0};
    mutable std::atomic<int> availabilityCalls_{0};
    mutable std::atomic<int> cancellations_{0};
};

}  // namespace orvel::testing
