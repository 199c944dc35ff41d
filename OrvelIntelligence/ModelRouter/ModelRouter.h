#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "OrvelCore/Context/ContextRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelIntelligence/Models/ModelProvider.h"
#include "OrvelIntelligence/Models/ModelStreamEvent.h"

namespace orvel {

using ModelEventStream = AsyncStream<ModelStreamEvent>;

// The one door every model call passes through. It checks the day's spend,
// stores the context, picks the registered providers whose ceiling admits the
// context (on device first, then the local network, then the cloud), asks
// them in turn with bounded retries of transient failures, records cost and
// tokens, journals the call and keeps an agent job for it.
//
// Thread-safe. The router guards its own state and never holds its lock
// while it calls a provider, a repository or pauses. Handles share one
// engine; a running stream keeps it alive.
class ModelRouter {
public:
    using ProviderPtr = std::shared_ptr<const ModelProvider>;
    // Pauses for the given time or until the token is stopped, whichever
    // comes first.
    using Sleeper = std::function<void(std::chrono::milliseconds, std::stop_token)>;

    explicit ModelRouter(std::vector<ProviderPtr> providers = {}, std::shared_ptr<JournalRepository> journal = nullptr,
                         std::shared_ptr<ContextRepository> contexts = nullptr,
                         std::shared_ptr<const Clock> clock = SystemClock::shared(), Sleeper sleeper = {});
    ~ModelRouter();

    // Absent: no cap.
    void setDailySpendLimit(std::optional<std::int64_t> minorUnits);
    // The ledger as it stands, not moved to a new day.
    std::int64_t spentToday() const;
    std::optional<std::int64_t> dailySpendLimit() const;
    std::int64_t unpricedCallsToday() const;
    // Absent while there is no daily limit, else 200.
    std::optional<std::int64_t> unpricedCallLimit() const;

    // Sets both and rebuilds today's spend from the journal's model calls of
    // today; a journal that cannot be read leaves the figures as they were.
    void attach(std::shared_ptr<JournalRepository> journal, std::shared_ptr<ContextRepository> contexts);
    void attach(std::shared_ptr<JobRepository> jobs);

    std::vector<ProviderPtr> registeredProviders() const;
    // Replaces any provider with the same identifier; the new one goes last.
    void registerProvider(ProviderPtr provider);
    void unregister(const ModelProviderID& id);

    // The providers whose ceiling admits the context, on device first, then
    // local network, then cloud, registration order within each.
    std::vector<ProviderPtr> eligibleProviders(const AssembledContext& context) const;

    // One whole answer. Throws ModelError.
    ModelResponse complete(const ModelRequest& request, std::stop_token stop = {});

    // The answer as events: `routed` for each provider asked, its text, and
    // `completed`; or the stream ends with a ModelError. Falls back to the
    // next provider only while no text has been delivered. Dropping the
    // stream cancels the call.
    ModelEventStream stream(ModelRequest request);

private:
    class Engine;
    std::shared_ptr<Engine> engine_;
};

}  // namespace orvel
