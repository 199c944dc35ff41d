// The miss ledger's load on a Vault of 1,000,000 journal events spread over
// the year: the week's query (system events since the span's start, at most
// 2,000) and the ledger built from them, as the sheet does on opening.
// Three events in ten are system events; one system event in twenty is a
// withheld record. The Vault is kept in $ORVEL_BENCH_DATA and reused.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Today/MissLedgerModel.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

constexpr std::int64_t ledgerJournal = 1'000'000;
// A fixed time keeps the query lined up with the stored events on later runs. A kept store is
// matched by its event count alone, so after a change here or in ledgerSample the old file must be
// deleted by hand.
const Instant ledgerNow = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// An unset variable and an empty one both fall back to the temporary directory. Creating a
// directory that already exists does nothing.
fs::path ledgerDataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data";
    fs::create_directories(directory);
    return directory;
}

// Everything follows from n, so a rebuilt Vault holds the same events. Of n = 0 to 19, the system
// events are 0, 1, 2, 10, 11 and 12, and 0 alone carries a judgement.
OrvelEvent ledgerSample(std::int64_t n, Instant at) {
    OrvelEvent e;
    e.id = OrvelEventID("ledger-" + std::to_string(n));
    e.occurredAt = at;
    e.office = Office::chiefOfStaff();
    if (n % 10 < 3) {
        e.kind = OrvelEventKind::system;
        if (n % 20 == 0) {
            e.summary = "Newsletter " + std::to_string(n % 97);
            // Multiples of 40 are withheld for the hour and the other multiples of 20 for their
            // level: n = 40 takes the first branch, n = 60 the second.
            e.audit = MissLedger::auditDetails(n % 40 == 0 ? MissLedger::Judgment::Cause::outsideHours()
                                                           : MissLedger::Judgment::Cause::belowTheBar(
                                                                 InterruptionLevel::routine));
            // With n a multiple of 20, n % 500 takes 25 values, task-0 to task-480, so many
            // records share a subject.
            e.subject = OrvelReference(OrvelReference::Kind::task, "task-" + std::to_string(n % 500));
        } else {
            e.summary = "Calendar refreshed";
        }
    } else {
        e.kind = OrvelEventKind::userAction;
        e.summary = "Updated note " + std::to_string(n % 97);
        e.actor = OrvelActor::user();
        e.audit = AuditDetails{.action = "note.update", .result = "saved"};
    }
    return e;
}

std::shared_ptr<VaultStore> ledgerStore() {
    // The library may call the benchmark function several times to settle its iteration count; the
    // static opens or writes the store once per process.
    static std::shared_ptr<VaultStore> store = [] {
        const auto file = ledgerDataDirectory() / "miss-ledger-1m.store";
        if (fs::exists(file)) {
            auto existing = VaultStore::open(file);
            // An exact match is required, so a journal cut short by a stopped run is thrown away
            // and written again.
            if (existing->journal()->eventCount() == ledgerJournal) return existing;
            // Lets go of the store before its files are deleted. SQLite can keep "-wal" and "-shm"
            // files beside the database, and a leftover one must not meet the new file; removing a
            // missing file is no error.
            existing.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        }
        std::fprintf(stderr, "Writing a journal of %lld events to %s (once)...\n",
                     static_cast<long long>(ledgerJournal), file.c_str());
        auto fresh = VaultStore::open(file, SqliteDatabase::Mode::create);
        const double span = 365.0 * 86400;
        std::vector<OrvelEvent> batch;
        for (std::int64_t n = 0; n < ledgerJournal; ++n) {
            // Events run oldest first, 31,536,000 s / 1,000,000 = 31.536 s apart, the last falling
            // that far before ledgerNow. Seven days hold about 19,178, some 5,750 of them system
            // events.
            batch.push_back(ledgerSample(n, ledgerNow - span + span * static_cast<double>(n) / ledgerJournal));
            if (batch.size() == 10'000) {
                fresh->journal()->appendContentsOf(batch);
                batch.clear();
            }
        }
        // Appends what the last full batch left over. With 1,000,000 events in batches of 10,000
        // that is nothing, but another count may leave a remainder.
        fresh->journal()->appendContentsOf(batch);
        return fresh;
    }();
    return store;
}

void weekLedger(benchmark::State& state) {
    // Fetched before the loop, so writing the Vault on a first run stays out of the figure.
    auto journal = ledgerStore()->journal();
    const Calendar calendar("Europe/London", "en_GB");
    for (auto _ : state) {
        const auto span = missLedgerSpan(MissLedgerWindow::week, ledgerNow, calendar);
        auto events = journal->events(std::set<OrvelEventKind>{OrvelEventKind::system}, std::nullopt, span.start,
                                      MissLedgerModel::queryLimit);
        auto ledger = MissLedger::build(events, span);
        benchmark::DoNotOptimize(ledger);
        // An empty ledger would give a fast but meaningless time, so it is reported as an error
        // instead.
        if (ledger.judgmentCount() == 0) state.SkipWithError("expected judgements in the week");
    }
}

}  // namespace

// There is no baseline to pair with here, so the library's stock main is enough.
BENCHMARK(weekLedger)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
