// The search screen's model over a Vault of 12,000 records (5,000 notes,
// 5,000 memory records, 2,000 journal events): how long the word pass takes
// from the end of the typing pause until its results are published, and how
// long the snapshot read takes from the Vault's SQLite store, its six reads
// at once. Baselines: the Vault search called directly over the same
// snapshot (what the model adds is the rest), and the six reads made one
// after another. A 1 MiB query (about 150,000 words, a few hundred of them
// different) is timed against a one-word one: the search is bounded, so it
// should cost about the same.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Knowledge/SearchModel.h"

namespace {

using namespace orvel;

const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// Runs each job and its continuation at once, on the calling thread.
class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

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
        "the",     "board",   "pack",     "quarterly", "review",   "send",     "deck",    "café",     "Kivara",
        "budget",  "hiring",  "plan",     "call",      "with",     "Ada",      "about",   "numbers",  "draft",
        "offsite", "agenda",  "follow",   "up",        "on",       "vendor",   "contract", "renewal", "week",
        "Monday",  "notes",   "from",     "meeting",   "team",     "launch",   "pricing", "customers", "legal",
        "question", "decision", "approved", "pending", "summary", "details", "travel", "London", "school"};
    std::mt19937 random{2026};
    std::uniform_int_distribution<std::size_t> pick{0, std::size(vocabulary) - 1};
};

// A Vault of 12,000 records in a temporary folder, written once.
struct BenchVault {
    std::filesystem::path folder;
    std::shared_ptr<VaultStore> store;

    BenchVault() {
        folder = std::filesystem::temp_directory_path() / ("orvel-search-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        store = openVault(VaultLocation(folder), *SystemClock::shared()).store;
        Prose prose;
        for (int i = 0; i < 5000; ++i) {
            Note note;
            note.id = NoteID("note-" + std::to_string(i));
            note.title = prose.words(4);
            note.body = prose.words(80);
            note.createdAt = note.updatedAt = now - 3600.0 * i;
            store->notes()->save(note);
        }
        for (int i = 0; i < 5000; ++i) {
            MemoryRecord record{.id = MemoryRecordID("memory-" + std::to_string(i)),
                                .title = prose.words(5),
                                .payload = MemoryPayload::fact({prose.words(30), std::nullopt}),
                                .createdAt = now - 5400.0 * i,
                                .updatedAt = now - 5400.0 * i,
                                .sensitivity = Sensitivity::internal,
                                .owningOffice = Office::chiefOfStaff(),
                                .retention = RetentionPolicy::permanent,
                                .externalModelPolicy = ExternalModelPolicy::denied};
            store->memory()->save(record);
        }
        std::vector<OrvelEvent> events;
        for (int i = 0; i < 2000; ++i) {
            OrvelEvent e;
            e.id = OrvelEventID("event-" + std::to_string(i));
            e.kind = OrvelEventKind::userAction;
            e.summary = prose.words(6);
            e.occurredAt = now - 600.0 * i;
            e.actor = OrvelActor::user();
            events.push_back(std::move(e));
        }
        store->journal()->appendContentsOf(events);
    }
    ~BenchVault() {
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

BenchVault& vault() {
    static BenchVault v;
    return v;
}

std::unique_ptr<SearchModel> readModel() {
    auto model = std::make_unique<SearchModel>(std::make_shared<InlineExecutor>());
    auto& v = *vault().store;
    model->attach(v.notes(), v.memory(), v.journal(), v.tasks(), nullptr);
    model->reload(now);
    return model;
}

// From the pause's end (`search`) to the results on the model, as the
// screen sees them; the first search, which folds every record, is left out.
void wordPass(benchmark::State& state, std::string query) {
    auto model = readModel();
    model->setQuery(query);
    model->search(now);
    for (auto _ : state) {
        model->search(now);
        benchmark::DoNotOptimize(model->state().hits.data());
    }
    state.counters["hits"] = static_cast<double>(model->state().hits.size());
}

void directSearch(benchmark::State& state, std::string query) {
    auto& v = *vault().store;
    VaultContents c;
    c.notes = v.notes()->notes(true);
    c.memory = v.memory()->records(std::nullopt, std::nullopt, false);
    c.events = v.journal()->events(std::nullopt, std::nullopt, std::nullopt, SearchModel::journalWindow);
    benchmark::DoNotOptimize(VaultSearch::run(query, c, {}, SearchModel::meaningFloor, false, now, 60));
    for (auto _ : state) benchmark::DoNotOptimize(VaultSearch::run(query, c, {}, SearchModel::meaningFloor, false, now, 60));
}

void snapshotRead(benchmark::State& state) {
    auto model = readModel();
    for (auto _ : state) model->reload(now);
    state.counters["records"] = static_cast<double>(model->state().coverage->searchedCount());
}

void readsInTurn(benchmark::State& state) {
    auto& v = *vault().store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.notes()->notes(true));
        benchmark::DoNotOptimize(v.memory()->records(std::nullopt, std::nullopt, false));
        benchmark::DoNotOptimize(v.journal()->events(std::nullopt, std::nullopt, std::nullopt, 2000));
        benchmark::DoNotOptimize(v.tasks()->projects(true));
        benchmark::DoNotOptimize(v.tasks()->actions(true));
        benchmark::DoNotOptimize(v.journal()->eventCount());
    }
}

// About 1 MiB of words, as a paste into the search field might be.
std::string mebibyteQuery() {
    Prose prose;
    std::string out;
    while (out.size() < 1024 * 1024) out += prose.words(100) + " w" + std::to_string(out.size() % 500) + " ";
    return out;
}

void registerAll() {
    using bench::baselineName;
    const std::string long_ = "SearchModel 12k word pass/1 MiB query";
    benchmark::RegisterBenchmark(long_.c_str(), wordPass, mebibyteQuery())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(baselineName(long_, "one word, \"board\"").c_str(), wordPass, std::string("board"))
        ->Unit(benchmark::kMillisecond);
    for (const char* query : {"board", "quarterly board pack", "xylophone"}) {
        const std::string name = std::string("SearchModel 12k word pass/\"") + query + "\"";
        benchmark::RegisterBenchmark(name.c_str(), wordPass, std::string(query))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, "the search alone").c_str(), directSearch, std::string(query))
            ->Unit(benchmark::kMillisecond);
    }
    const std::string read = "SearchModel 12k snapshot read";
    benchmark::RegisterBenchmark(read.c_str(), snapshotRead)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark(baselineName(read, "six reads in turn").c_str(), readsInTurn)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
