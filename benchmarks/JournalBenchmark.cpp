// The journal in the Vault's SQLite store: appending one event at a time and
// in batches of 100, and the reads the assistant makes of a journal of
// 1,000,000 events (the last seven days for context, the month's model calls
// for spending, the count). Each figure has a baseline in raw SQLite: the
// same statements on the same table, with the JSON already written or left
// unread, so the ratio is what Orvel's own coding and layering add.
//
// The 1,000,000-event Vault takes a while to write; it is kept in
// $ORVEL_BENCH_DATA (scripts/bench.sh sets build/bench/data) and reused.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/VaultStore.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

constexpr std::int64_t bigJournal = 1'000'000;
// The benchmark's "now": the reads look back from here.
const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
const Instant monthStart = *Instant::parseISO8601("2026-12-01T00:00:00Z");

fs::path dataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data";
    fs::create_directories(directory);
    return directory;
}

// A scratch store, removed when the benchmark is done with it.
struct ScratchStore {
    fs::path file;
    std::shared_ptr<VaultStore> store;

    explicit ScratchStore(const std::string& name) : file(dataDirectory() / (name + ".store")) {
        remove();
        store = VaultStore::open(file, SqliteDatabase::Mode::create);
    }
    ~ScratchStore() {
        store.reset();
        remove();
    }
    void remove() {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    }
};

// The events of a busy owner: mostly user actions and system notes, a tenth
// of them model calls with their accounting, some with a subject.
OrvelEvent sampleEvent(std::int64_t n, Instant at) {
    static const Office offices[] = {Office::chiefOfStaff(), Office::kivara(), Office::homeOffice(),
                                     Office::kpvOperations()};
    OrvelEvent e;
    e.id = OrvelEventID("bench-" + std::to_string(n));
    e.occurredAt = at;
    e.office = offices[n % 4];
    switch (n % 10) {
        case 0:
            e.kind = OrvelEventKind::modelCall;
            e.summary = "Answered a question about the board pack";
            e.actor = OrvelActor::model(ModelProviderID("anthropic.claude"));
            e.audit = AuditDetails{.action = "model.stream",
                                   .toolOrModel = "anthropic.claude",
                                   .destination = "cloud",
                                   .contextBundle = ContextBundleID("bundle-" + std::to_string(n)),
                                   .authorityTier = AuthorityTier::prepare,
                                   .result = "completed",
                                   .accounting = ModelCallAccounting{.costMinorUnits = 3 + n % 40,
                                                                     .inputTokens = 1800 + n % 700,
                                                                     .outputTokens = 300 + n % 200}};
            break;
        case 1:
        case 2:
            e.kind = OrvelEventKind::system;
            e.summary = "Calendar refreshed";
            e.actor = OrvelActor::connector(ConnectorID("apple.calendar"));
            break;
        default:
            e.kind = OrvelEventKind::userAction;
            e.summary = "Updated note \u201cWeekly plan " + std::to_string(n % 97) + "\u201d";
            e.actor = OrvelActor::user();
            e.subject = OrvelReference(OrvelReference::Kind::task, "task-" + std::to_string(n % 5000), "Send the deck");
            e.audit = AuditDetails{.action = "note.update", .result = "saved"};
            break;
    }
    return e;
}

// ---- raw SQLite: the baselines ------------------------------------------

class RawDatabase {
public:
    explicit RawDatabase(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }
    ~RawDatabase() {
        for (auto* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        statements_.push_back(s);
        return s;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// The row of one event as the store writes it, the JSON already encoded.
struct Row {
    std::string id, kind, office, subjectKind, subjectID, body;
    std::int64_t occurredAt = 0;
    bool hasSubject = false;
};

Row row(const OrvelEvent& e) {
    Row r{e.id.rawValue, std::string(rawValue(e.kind)), e.office ? e.office->rawValue : "", "", "", encodeJson(e),
          e.occurredAt.microseconds(), e.subject.has_value()};
    if (e.subject) {
        r.subjectKind = std::string(rawValue(e.subject->kind));
        r.subjectID = e.subject->id;
    }
    return r;
}

void insert(sqlite3_stmt* s, const Row& r) {
    sqlite3_bind_text(s, 1, r.id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, r.kind.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 3, r.office.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(s, 4, r.occurredAt);
    if (r.hasSubject) {
        sqlite3_bind_text(s, 5, r.subjectKind.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 6, r.subjectID.c_str(), -1, SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, 5);
        sqlite3_bind_null(s, 6);
    }
    sqlite3_bind_text(s, 7, r.body.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error("insert failed");
    sqlite3_reset(s);
}

constexpr const char* insertSQL =
    "INSERT INTO journal (id, kind, office, occurred_at, subject_kind, subject_id, body) VALUES (?, ?, ?, ?, ?, ?, ?)";

// ---- appends ------------------------------------------------------------------

// Every appended event is a model call, a system note or a note update,
// dated one second after the one before. Making the events (and, for the
// baselines, writing their JSON) is left out of the timing.
std::vector<OrvelEvent> nextEvents(std::int64_t& n, int count) {
    std::vector<OrvelEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k, ++n) events.push_back(sampleEvent(n, now + static_cast<double>(n)));
    return events;
}

// One event through `append`, more through `appendContentsOf`.
void append(benchmark::State& state, int count) {
    ScratchStore scratch("append-" + std::to_string(count));
    auto journal = scratch.store->journal();
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto events = nextEvents(n, count);
        state.ResumeTiming();
        if (count == 1)
            journal->append(events.front());
        else
            journal->appendContentsOf(events);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The same rows in one transaction of raw inserts.
void appendRaw(benchmark::State& state, int count) {
    ScratchStore scratch("append-raw-" + std::to_string(count));
    RawDatabase raw(scratch.file);
    auto* begin = raw.prepare("BEGIN IMMEDIATE");
    auto* commit = raw.prepare("COMMIT");
    auto* add = raw.prepare(insertSQL);
    std::int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Row> rows;
        for (const auto& e : nextEvents(n, count)) rows.push_back(row(e));
        state.ResumeTiming();
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (const auto& r : rows) insert(add, r);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- reads of a big journal -------------------------------------------------

// 1,000,000 events spread evenly over the year before `now`.
std::shared_ptr<VaultStore> bigStore() {
    static std::shared_ptr<VaultStore> store = [] {
        const auto file = dataDirectory() / "journal-1m.store";
        if (fs::exists(file)) {
            auto existing = VaultStore::open(file);
            if (existing->journal()->eventCount() == bigJournal) return existing;
            existing.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        }
        std::fprintf(stderr, "Writing a journal of %lld events to %s (once)...\n", static_cast<long long>(bigJournal),
                     file.c_str());
        auto fresh = VaultStore::open(file, SqliteDatabase::Mode::create);
        const double span = 365.0 * 86400;
        std::vector<OrvelEvent> batch;
        for (std::int64_t n = 0; n < bigJournal; ++n) {
            batch.push_back(sampleEvent(n, now - span + span * static_cast<double>(n) / bigJournal));
            if (batch.size() == 10'000) {
                fresh->journal()->appendContentsOf(batch);
                batch.clear();
            }
        }
        fresh->journal()->appendContentsOf(batch);
        return fresh;
    }();
    return store;
}

void lastSevenDays(benchmark::State& state) {
    auto journal = bigStore()->journal();
    for (auto _ : state) {
        auto events = journal->events(std::nullopt, std::nullopt, now - 7 * 86400.0, 40);
        benchmark::DoNotOptimize(events);
        if (events.size() != 40) state.SkipWithError("expected 40 events");
    }
}

void monthsModelCalls(benchmark::State& state) {
    auto journal = bigStore()->journal();
    for (auto _ : state) {
        auto events = journal->events(std::set{OrvelEventKind::modelCall}, std::nullopt, monthStart, 2000);
        benchmark::DoNotOptimize(events);
        if (events.size() != 2000) state.SkipWithError("expected 2,000 events");
    }
}

void eventCount(benchmark::State& state) {
    auto journal = bigStore()->journal();
    for (auto _ : state) benchmark::DoNotOptimize(journal->eventCount());
}

// The same query through raw SQLite, reading each body's text but not
// decoding it.
void rawQuery(benchmark::State& state, const char* sql, std::vector<std::variant<std::int64_t, std::string>> bound) {
    bigStore();
    RawDatabase raw(dataDirectory() / "journal-1m.store");
    auto* s = raw.prepare(sql);
    for (auto _ : state) {
        int i = 1;
        for (const auto& value : bound) {
            if (auto* n = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(s, i++, *n);
            else
                sqlite3_bind_text(s, i++, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
        }
        std::vector<std::string> bodies;
        while (sqlite3_step(s) == SQLITE_ROW)
            bodies.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_reset(s);
        benchmark::DoNotOptimize(bodies);
    }
}

void lastSevenDaysRaw(benchmark::State& state) {
    rawQuery(state, "SELECT body FROM journal WHERE occurred_at >= ? ORDER BY occurred_at DESC, seq DESC LIMIT ?",
             {(now - 7 * 86400.0).microseconds(), std::int64_t{40}});
}

void monthsModelCallsRaw(benchmark::State& state) {
    rawQuery(state,
             "SELECT body FROM journal WHERE kind IN (?) AND occurred_at >= ?"
             " ORDER BY occurred_at DESC, seq DESC LIMIT ?",
             {std::string("modelCall"), monthStart.microseconds(), std::int64_t{2000}});
}

void eventCountRaw(benchmark::State& state) { rawQuery(state, "SELECT count(*) FROM journal", {}); }

void registerAll() {
    using bench::baselineName;
    using Body = std::function<void(benchmark::State&)>;
    auto pair = [](const std::string& name, Body figure, const std::string& what, Body baseline) {
        benchmark::RegisterBenchmark(name.c_str(), figure)->UseRealTime();
        benchmark::RegisterBenchmark(baselineName(name, what).c_str(), baseline)->UseRealTime();
    };
    auto appending = [](int count) { return [count](benchmark::State& s) { append(s, count); }; };
    auto appendingRaw = [](int count) { return [count](benchmark::State& s) { appendRaw(s, count); }; };
    pair("Journal/append one", appending(1), "raw SQLite insert", appendingRaw(1));
    pair("Journal/append batch of 100", appending(100), "raw SQLite inserts", appendingRaw(100));
    pair("Journal 1M/last 7 days, limit 40", lastSevenDays, "raw SQLite query", lastSevenDaysRaw);
    pair("Journal 1M/month's model calls, limit 2000", monthsModelCalls, "raw SQLite query", monthsModelCallsRaw);
    pair("Journal 1M/eventCount", eventCount, "raw SQLite count", eventCountRaw);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
