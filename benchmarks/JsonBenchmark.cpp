// Writing and reading journal events as JSON text, each against the JSON
// library's own floor for the same bytes: reading against a bare parse,
// writing against a bare dump of the parsed value.
#include <benchmark/benchmark.h>

#include <string>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"

namespace {

using namespace orvel;

// Parsed before main runs and dereferenced without a test, so the literal has to stay valid ISO
// 8601. Both events and the nested failure share it, which keeps the encoded text the same from
// run to run.
const Instant at = *Instant::parseISO8601("2026-12-16T09:30:00.250000Z");

// The smallest entry: a user action with no office, subject or details.
OrvelEvent bareEvent() {
    // Fields not named here keep their defaults. Designated initialisers must follow the order in
    // which the members are declared, so a reordered struct breaks this build.
    return OrvelEvent{.id = OrvelEventID("3F2504E0-4F89-11D3-9A0C-0305E82C3301"),
                      .kind = OrvelEventKind::userAction,
                      .summary = "Completed \u201cSend the deck\u201d",
                      .occurredAt = at,
                      .actor = OrvelActor::user()};
}

// A model call with every detail: audit, accounting and context-window use,
// and a failure that was retried.
OrvelEvent fullEvent() {
    // Starting from the small event keeps the same id and time, so the gap between the "bare" and
    // "full" figures comes from the fields set below.
    auto e = bareEvent();
    e.kind = OrvelEventKind::modelCall;
    e.summary = "Answered \u201cWhat is left for the board pack?\u201d";
    e.actor = OrvelActor::model(ModelProviderID("anthropic.claude"));
    e.office = Office::kivara();
    e.subject = OrvelReference(OrvelReference::Kind::agentJob, "J-1042", "Answer a question");
    e.audit = AuditDetails{.action = "model.stream",
                           .toolOrModel = "anthropic.claude",
                           .destination = "cloud",
                           .contextBundle = ContextBundleID("bundle-77"),
                           .policy = AuthorityPolicyID("policy.model.cloud"),
                           .authorityTier = AuthorityTier::prepare,
                           .confirmedVia = ConfirmationChannel::inApp,
                           .result = "completed",
                           .rollback = "Nothing to undo.",
                           .accounting = ModelCallAccounting{.costMinorUnits = 12,
                                                             .inputTokens = 2140,
                                                             .outputTokens = 388,
                                                             .window = ContextWindowUse{.estimatedTokens = 2300,
                                                                                        .tokenBudget = 2500,
                                                                                        .windowTokens = 200000,
                                                                                        .itemsDroppedForBudget = 3}}};
    e.failure = OrvelFailure{.id = FailureID("F-9"),
                             .kind = FailureKind::model,
                             .severity = FailureSeverity::notice,
                             .summary = "The first try timed out.",
                             .detail = "No reply within 60 seconds",
                             .occurredAt = at,
                             .actor = OrvelActor::system(),
                             .attemptCount = 1,
                             .willRetry = true};
    return e;
}

// The text is encoded once, ahead of the timed loop, so the figure holds decoding alone and the
// input is exactly what the encoder writes.
void decodeFigure(benchmark::State& state, const OrvelEvent& event) {
    const auto text = encodeJson(event);
    for (auto _ : state) benchmark::DoNotOptimize(decodeJson<OrvelEvent>(text));
    // Turns the time into a rate: 1,000 iterations over a 500-byte text count as 500,000 bytes.
    // The cast keeps the product signed, as the library expects.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Parses the same text as decodeFigure and stops at the Json value, so the difference between the
// two is the cost of making an OrvelEvent from it. Change the input in one and the other must
// follow.
void bareParse(benchmark::State& state, const OrvelEvent& event) {
    const auto text = encodeJson(event);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Each pass goes from the event to finished text. No byte count is set, so this figure and its
// baseline compare by time.
void encodeFigure(benchmark::State& state, const OrvelEvent& event) {
    for (auto _ : state) benchmark::DoNotOptimize(encodeJson(event));
}

void bareDump(benchmark::State& state, const OrvelEvent& event) {
    // The value to dump is got by parsing the encoder's own output. Both steps stay outside the
    // loop, leaving the dump as the timed work.
    const auto json = Json::parse(encodeJson(event));
    for (auto _ : state) benchmark::DoNotOptimize(json.dump());
}

void registerAll() {
    using bench::baselineName;
    // Both pairs must deduce to the same type for the braced list to compile. Each pass registers
    // four benchmarks, eight in all.
    for (const auto& [label, event] : {std::pair{"bare", bareEvent()}, std::pair{"full", fullEvent()}}) {
        const std::string decode = std::string("Json/decode event, ") + label;
        const std::string encode = std::string("Json/encode event, ") + label;
        // The library keeps its own copy of the event and the name, so the benchmark can run after
        // this loop's values are gone.
        benchmark::RegisterBenchmark(decode.c_str(), decodeFigure, event);
        // The baseline's name is built from the figure's own string, so renaming the figure
        // carries over to both.
        benchmark::RegisterBenchmark(baselineName(decode, "bare parse").c_str(), bareParse, event);
        benchmark::RegisterBenchmark(encode.c_str(), encodeFigure, event);
        benchmark::RegisterBenchmark(baselineName(encode, "bare dump").c_str(), bareDump, event);
    }
}

}  // namespace

// Registration has to come first, since no macro in the file registers a benchmark.
int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
