// The Vault search over snapshots of 12,000 records (5,000 notes, 5,000
// memory records, 2,000 journal events) and of 100,000 in the same
// proportions, for a common word, a phrase of three words and a word found
// nowhere. The baseline is the floor of any search that reads every record
// once: a plain byte-for-byte find of the query in each title and body, with
// no folding, grading, scoring or snippets. A search keeps each record's
// folded texts with the snapshot, so the figures are of searches after the
// first; the first search over 12,000 records, which folds them all, is
// measured on its own.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Records/VaultSearch.h"

namespace {

using namespace orvel;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// Sentences of everyday words, with the words the queries look for among them.
class Prose {
public:
    std::string words(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += (i % 12 == 0) ? ".\n" : " ";
            out += vocabulary[pick(random)];
        }
        return out;
    }

private:
    static constexpr const char* vocabulary[] = {
        "the",      "board",    "pack",     "quarterly", "review",  "send",    "deck",     "café",      "Kivara",
        "budget",   "hiring",   "plan",     "call",      "with",    "Ada",     "about",    "numbers",   "draft",
        "offsite",  "agenda",   "follow",   "up",        "on",      "vendor",  "contract", "renewal",   "week",
        "Monday",   "notes",    "from",     "meeting",   "team",    "launch",  "pricing",  "customers", "legal",
        "question", "decision", "approved", "pending",   "summary", "details", "travel",   "London",    "school",
        "family",   "dinner",   "Friday",   "invoice",   "report",  "growth",  "risk",     "investor",  "update"};
    std::mt19937 random{2026};
    std::uniform_int_distribution<std::size_t> pick{0, std::size(vocabulary) - 1};
};

VaultContents snapshot(int scale) {
    Prose prose;
    VaultContents c;
    for (int i = 0; i < 5000 * scale / 12; ++i) {
        Note note;
        note.id = NoteID("note-" + std::to_string(i));
        note.title = prose.words(4);
        note.body = prose.words(80);
        note.createdAt = note.updatedAt = now - 3600.0 * i;
        c.notes.push_back(std::move(note));
    }
    for (int i = 0; i < 5000 * scale / 12; ++i) {
        MemoryRecord record{.id = MemoryRecordID("memory-" + std::to_string(i)),
                            .title = prose.words(5),
                            .payload = MemoryPayload::fact({prose.words(30), std::nullopt}),
                            .provenance = {},
                            .createdAt = now - 5400.0 * i,
                            .updatedAt = now - 5400.0 * i,
                            .lastVerifiedAt = std::nullopt,
                            .confidence = {},
                            .sensitivity = Sensitivity::internal,
                            .owningOffice = Office::chiefOfStaff(),
                            .dataClasses = {},
                            .relatedObjects = {},
                            .retention = RetentionPolicy::permanent,
                            .externalModelPolicy = ExternalModelPolicy::denied,
                            .supersedes = std::nullopt,
                            .supersededBy = std::nullopt};
        if (i % 10 == 0) record.supersededBy = MemoryRecordID("memory-" + std::to_string(i + 1));
        c.memory.push_back(std::move(record));
    }
    for (int i = 0; i < 2000 * scale / 12; ++i) {
        OrvelEvent e;
        e.id = OrvelEventID("event-" + std::to_string(i));
        e.kind = OrvelEventKind::userAction;
        e.summary = prose.words(6);
        e.occurredAt = now - 600.0 * i;
        e.actor = OrvelActor::user();
        e.audit = AuditDetails{.action = "note.update", .result = prose.words(3)};
        c.events.push_back(std::move(e));
    }
    return c;
}

// Snapshots of 12,000 and 100,000 records, made once.
const VaultContents& contents(int thousands) {
    static const VaultContents small = snapshot(12);
    static const VaultContents large = snapshot(100);
    return thousands == 12 ? small : large;
}

void search(benchmark::State& state, int thousands, std::string query) {
    const auto& c = contents(thousands);
    const VaultSearch::Similarities none;
    std::size_t hits = 0;
    // The first search folds every record; the figure is of those after it.
    benchmark::DoNotOptimize(
        VaultSearch::run(query, c, none, VaultSearch::defaultMeaningFloor, false, now, VaultSearch::defaultLimit));
    for (auto _ : state) {
        auto found = VaultSearch::run(query, c, none, VaultSearch::defaultMeaningFloor, false, now,
                                      VaultSearch::defaultLimit);
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.count()));
}

void byteScan(benchmark::State& state, int thousands, std::string query) {
    const auto& c = contents(thousands);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& n : c.notes) found += n.title.find(query) != std::string::npos || n.body.find(query) != std::string::npos;
        for (const auto& m : c.memory) {
            const auto& fact = m.payload.asFact()->value;
            found += m.title.find(query) != std::string::npos || fact.find(query) != std::string::npos;
        }
        for (const auto& e : c.events)
            found += e.summary.find(query) != std::string::npos || e.audit->result->find(query) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.count()));
}

// The first search over a snapshot just read: every record is folded.
constexpr int firstSearches = 5;
void firstSearch(benchmark::State& state) {
    const VaultSearch::Similarities none;
    // Copies start without folded texts.
    std::vector<VaultContents> fresh(firstSearches, contents(12));
    std::size_t next = 0;
    for (auto _ : state) {
        auto found = VaultSearch::run("board", fresh.at(next++), none, VaultSearch::defaultMeaningFloor, false, now,
                                      VaultSearch::defaultLimit);
        benchmark::DoNotOptimize(found);
    }
}

void registerAll() {
    using bench::baselineName;
    for (int thousands : {12, 100}) {
        for (const char* query : {"board", "quarterly board pack", "xylophone"}) {
            const std::string name = "VaultSearch " + std::to_string(thousands) + "k/\"" + query + "\"";
            benchmark::RegisterBenchmark(name.c_str(), search, thousands, std::string(query))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(baselineName(name, "byte scan").c_str(), byteScan, thousands,
                                         std::string(query))
                ->Unit(benchmark::kMillisecond);
        }
    }
    const std::string first = "VaultSearch 12k first search/\"board\"";
    benchmark::RegisterBenchmark(first.c_str(), firstSearch)->Unit(benchmark::kMillisecond)->Iterations(firstSearches);
    benchmark::RegisterBenchmark(baselineName(first, "byte scan").c_str(), byteScan, 12, std::string("board"))
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
