// The semantic index answering a question over 10,000 memory records whose
// vectors are cached (the usual case: a record is embedded once), against a
// brute-force cosine over the same cached vectors: the question embedded,
// then one plain dot product and two norms per record. Also the first
// question after a start, which embeds every record, against embedding the
// same texts directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelIntelligence/Context/HashedTextEmbedding.h"
#include "OrvelIntelligence/Context/SemanticIndex.h"

namespace {

using namespace orvel;

// A fixed moment rather than the clock's, so the records carry the same dates in every run. The
// result is dereferenced with no check, so the text must stay one that parses.
const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
// Shares words such as "quarterly", "board" and "investor" with the vocabulary below, so many
// records have something in common with it.
const std::string question = "When is the quarterly board review with the investor?";

// Phrases of the kind memory holds, drawn from a fixed vocabulary with a
// fixed seed, so every run scores the same records.
std::string phrase(std::mt19937& random, int count) {
    static constexpr const char* vocabulary[] = {
        "the",      "board",   "seat",     "quarterly", "review",   "investor", "deck",    "café",    "Kivara",
        "budget",   "hire",    "engineer", "call",      "with",     "Ada",      "about",   "numbers", "lawyer",
        "offsite",  "agenda",  "school",   "fees",      "on",       "vendor",   "lease",   "renewal", "week",
        "Thursday", "dentist", "from",     "meeting",   "family",   "launch",   "pricing", "bank",    "loan",
        "passport", "flight",  "approved", "declined",  "insurer",  "policy",   "travel",  "London",  "garden",
        "tax",      "dinner",  "Friday",   "invoice",   "report",   "growth",   "risk",    "doctor",  "car"};
    // Both ends of the range are included, hence the minus one: 54 words give 0 to 53. Adding or
    // removing a word changes the picks, and so the records being timed.
    std::uniform_int_distribution<std::size_t> pick{0, std::size(vocabulary) - 1};
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        // Each pick moves the caller's generator on, which is why it comes by reference: with a
        // copy, every phrase of the same length would be the same.
        out += vocabulary[pick(random)];
    }
    return out;
}

// Built on the first call and then shared by reference, so all four benchmarks work on the same
// 10,000 records.
const std::vector<MemoryRecord>& records() {
    static const std::vector<MemoryRecord> all = [] {
        std::mt19937 random{2026};
        std::vector<MemoryRecord> out;
        for (int i = 0; i < 10'000; ++i) {
            // The braces are evaluated in order, so each record takes five words for its title and
            // then thirty for its fact. Another order of drawing would change the text of the
            // records.
            out.push_back(MemoryRecord{.id = MemoryRecordID("memory-" + std::to_string(i)),
                                       .title = phrase(random, 5),
                                       .payload = MemoryPayload::fact({phrase(random, 30), std::nullopt}),
                                       .provenance = {},
                                       .createdAt = now,
                                       .updatedAt = now,
                                       .lastVerifiedAt = std::nullopt,
                                       .confidence = {},
                                       .sensitivity = Sensitivity::internal,
                                       .owningOffice = Office::chiefOfStaff(),
                                       .dataClasses = {},
                                       .relatedObjects = {},
                                       .retention = RetentionPolicy::permanent,
                                       .externalModelPolicy = ExternalModelPolicy::denied,
                                       .supersedes = std::nullopt,
                                       .supersededBy = std::nullopt});
        }
        return out;
    }();
    return all;
}

// Made for "en" like the indexes' own embedding, so both sides of a comparison do the same kind of
// embedding.
const HashedTextEmbedding& embedding() {
    static const HashedTextEmbedding english("en");
    return english;
}

void warmIndex(benchmark::State& state) {
    SemanticIndex index(std::make_shared<HashedTextEmbedding>("en"));
    // Asked once outside the timed loop, so the records' vectors are cached before the first
    // iteration. Without it that iteration would also pay for embedding them all.
    index.similarities(question, records());
    std::size_t scored = 0;
    for (auto _ : state) {
        auto scores = index.similarities(question, records());
        scored = scores.size();
        benchmark::DoNotOptimize(scores);
    }
    state.counters["scored"] = static_cast<double>(scored);
}

void bruteForce(benchmark::State& state) {
    std::vector<std::vector<double>> vectors;
    // Embedded before the timing starts; only the question is embedded anew in each iteration.
    for (const auto& r : records()) vectors.push_back(*embedding().vector(r.searchableText()));
    std::vector<double> scores(vectors.size());
    for (auto _ : state) {
        const auto q = *embedding().vector(question);
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            double dot = 0, a = 0, b = 0;
            for (std::size_t k = 0; k < q.size(); ++k) {
                // The question's length bounds the loop, so every record's vector must be at least
                // as long; one embedding makes both.
                dot += q[k] * vectors[i][k];
                a += q[k] * q[k];
                b += vectors[i][k] * vectors[i][k];
            }
            // With dot 3, a 9 and b 4 the score is 3 / (3 * 2) = 0.5; a negative cosine becomes 0.
            // A zero vector gives 0/0, and since std::max returns its first argument when the
            // comparison is false, that scores 0 too.
            scores[i] = std::max(0.0, dot / (std::sqrt(a) * std::sqrt(b)));
        }
        benchmark::DoNotOptimize(scores);
    }
}

void coldIndex(benchmark::State& state) {
    for (auto _ : state) {
        // A new index for each iteration, so every one starts without cached vectors; making and
        // destroying it is timed as well.
        SemanticIndex index(std::make_shared<HashedTextEmbedding>("en"));
        auto scores = index.similarities(question, records());
        benchmark::DoNotOptimize(scores);
    }
}

// Neither embeds the question nor scores anything: it times the embedding of the records alone.
void embedEvery(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : records()) {
            auto v = embedding().vector(r.searchableText());
            benchmark::DoNotOptimize(v);
        }
    }
}

void registerAll() {
    using bench::baselineName;
    const std::string warm = "SemanticIndex 10k/cached";
    benchmark::RegisterBenchmark(warm.c_str(), warmIndex)->Unit(benchmark::kMillisecond);
    // The baseline's name is made from the name of the benchmark it is set against, so both must
    // come from the same string.
    benchmark::RegisterBenchmark(baselineName(warm, "brute-force cosine").c_str(), bruteForce)
        ->Unit(benchmark::kMillisecond);
    const std::string cold = "SemanticIndex 10k/first question";
    benchmark::RegisterBenchmark(cold.c_str(), coldIndex)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(cold, "embedding every record").c_str(), embedEvery)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the run: nothing else here registers a benchmark.
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
