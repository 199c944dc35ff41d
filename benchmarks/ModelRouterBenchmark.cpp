// What the model router adds to a streamed answer: the time from asking for
// a stream to holding its first piece of text, through the router (spend
// check, context store, eligibility, availability, job, routed event, its own
// producer thread) against reading the same provider's stream directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "NullStores.h"
#include "OrvelIntelligence/ModelRouter/ModelRouter.h"

namespace {

using namespace orvel;

// A provider whose answer is ready at once: the floor of any provider.
class ReadyProvider final : public ModelProvider {
public:
    ModelProviderID identifier() const override { return ModelProviderID("bench.ready"); }
    std::string displayName() const override { return "Ready"; }
    ModelCapabilities capabilities() const override { return {200'000}; }
    DataResidency dataResidency() const override { return DataResidency::cloud("Bench"); }
    // The router has to choose this provider for the figure to mean anything, so it reports itself
    // available and accepts restricted material, while the sample's items are marked internal.
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::restricted; }
    ProviderAvailability availability(std::stop_token) const override { return ProviderAvailability::available(); }
    ModelResponse complete(const ModelRequest& request, std::stop_token) const override {
        // The latency is a number carried in the reply, not a wait: nothing here sleeps. The
        // bundle id is copied from the request, so the reply names the context it answers.
        return ModelResponse{.text = "The answer.",
                             .usage = Usage{.latency = 0.01, .estimatedCostMinorUnits = 1},
                             .finishReason = FinishReason::complete,
                             .providerID = identifier(),
                             .contextBundle = request.context.id};
    }
    // Builds the whole reply first, then hands it over as one delta followed by the finishing
    // chunk. Read directly, the first event is therefore already text. The empty braces pass a
    // stop token that can never ask for a stop.
    ModelStream stream(const ModelRequest& request) const override {
        auto response = complete(request, {});
        return ModelStream::of({ModelStreamChunk::delta(response.text), ModelStreamChunk::finished(response)});
    }
};

// Stores that keep nothing, so the figure is the router's own work.
using bench::NullJournal;
class NullContexts final : public ContextRepository {
public:
    void save(const AssembledContext&) override {}
    // Finds nothing even for a bundle that was just saved, as does the job store below, so no
    // state builds up from one iteration to the next.
    std::optional<AssembledContext> context(const ContextBundleID&) override { return std::nullopt; }
    std::vector<AssembledContext> recentContexts(std::int64_t) override { return {}; }
};
class NullJobs final : public JobRepository {
public:
    std::vector<AgentJob> jobs() override { return {}; }
    std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
    void save(const AgentJob&) override {}
};

// A bundle of 24 items over four stages, as an answer's context might be.
ModelRequest sampleRequest() {
    // A fixed time instead of the clock gives both benchmarks the same request on each run.
    const auto now = Instant::fromSeconds(1'800'000'000);
    std::vector<ContextSection> sections;
    for (auto stage : {ContextStage::systemCore, ContextStage::liveState, ContextStage::recentEvents,
                       ContextStage::relevantFacts}) {
        // Item names start again at item0 in each section, and each item is given 200 characters:
        // 4 x 6 x 200 = 4,800 in the bundle.
        ContextSection section{stage, {}};
        for (int i = 0; i < 6; ++i)
            section.items.emplace_back("item" + std::to_string(i), std::string(200, 'x'), std::nullopt, Office::chiefOfStaff(),
                                       Provenance::sample(now), Sensitivity::internal, Confidence::high());
        sections.push_back(std::move(section));
    }
    ContextRequest request{.task = "What needs me today?", .office = Office::chiefOfStaff(), .tokenBudget = 2'500, .now = now};
    return ModelRequest{.context = AssembledContext(ContextBundleID(), request, std::move(sections), {}, {}, now),
                        .instruction = "Answer.",
                        .budget = CallBudget{.maxOutputTokens = 500, .timeout = 60, .maxRetries = 1}};
}

// Start is any callable that opens a stream, so the routed and the direct stream go through one
// timing loop. The loop times itself and reports seconds by hand, which lets it leave the clean-up
// out of the figure.
template <class Start>
void timeToFirstDelta(benchmark::State& state, Start start) {
    for (auto _ : state) {
        // The clock starts before the stream is asked for, so whatever work happens in opening it
        // is counted. A steady clock cannot jump when the system time is set.
        const auto began = std::chrono::steady_clock::now();
        auto stream = start();
        bool delta = false;
        while (!delta) {
            auto event = stream.next();
            // No event means the stream ended. The flag is then still false, and the check after
            // the timing reports an error.
            if (!event) break;
            // The two streams yield different event types, and the branch is settled at compile
            // time so that each needs just its own accessor. The decay matters: dereferencing
            // gives a reference type, which would never compare equal to ModelStreamEvent. Events
            // ahead of the first delta are read and passed over, their time included.
            if constexpr (std::is_same_v<std::decay_t<decltype(*event)>, ModelStreamEvent>)
                delta = event->kind() == ModelStreamEvent::Case::delta;
            else
                delta = event->isDelta();
        }
        const auto took = std::chrono::steady_clock::now() - began;
        // Manual timing needs this once per iteration, in seconds. It comes before the error check
        // and the draining, so neither adds to the time.
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        if (!delta) state.SkipWithError("no text arrived");
        // Draining and dropping the stream fall outside the figure.
        stream.drain();
    }
}

void throughRouter(benchmark::State& state) {
    auto provider = std::make_shared<ReadyProvider>();
    // The router is built once, outside the loop, and given its job store before the first stream,
    // so the figure holds the cost per request and not the set-up.
    ModelRouter router({provider}, std::make_shared<NullJournal>(), std::make_shared<NullContexts>());
    router.attach(std::make_shared<NullJobs>());
    const auto request = sampleRequest();
    // Capturing by reference is sound because the whole loop finishes before these locals go out
    // of scope.
    timeToFirstDelta(state, [&] { return router.stream(request); });
}

// Uses the same kind of provider and an equal request, so what throughRouter takes beyond this is
// the router's share.
void providerDirectly(benchmark::State& state) {
    auto provider = std::make_shared<ReadyProvider>();
    const auto request = sampleRequest();
    timeToFirstDelta(state, [&] { return provider->stream(request); });
}

void registerAll() {
    const std::string figure = "ModelRouter/stream to first delta";
    // Without manual time the library would use its own clock and count the draining too. Figure
    // and baseline both need the setting, or they could not be compared.
    benchmark::RegisterBenchmark(figure.c_str(), throughRouter)->UseManualTime();
    benchmark::RegisterBenchmark(bench::baselineName(figure, "the provider's stream directly").c_str(), providerDirectly)
        ->UseManualTime();
}

}  // namespace

// Nothing is registered until registerAll runs, so it must come before the run.
int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
