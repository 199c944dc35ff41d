// What one poll of the office page and of the spend model costs on a busy
// Vault: 1,000,000 journal events over the year (a tenth of them model
// calls, some with trimmed context) and 10,000 jobs on the board. Each poll
// is split into the read off the screen thread and the part the screen
// thread does with the answer (storing it, and for the board the page's
// presenter); the screen thread's part is what could stutter the window.
// Baselines: the store's own read, which the poll cannot do without.
//
// The Vault is written once into $ORVEL_BENCH_DATA and reused.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaselineReporter.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelIntelligence/ModelRouter/SpendHistory.h"
#include "OrvelUI/Companies/OfficeBoardPresenter.h"

namespace {

using namespace orvel;
namespace fs = std::filesystem;

constexpr std::int64_t bigJournal = 1'000'000;
constexpr int boardJobs = 10'000;
const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
const Calendar utc("UTC", "en_US");

fs::path dataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data";
    fs::create_directories(directory);
    return directory;
}

OrvelEvent officeBenchEvent(std::int64_t n, Instant at) {
    OrvelEvent e;
    e.id = OrvelEventID("office-bench-" + std::to_string(n));
    e.occurredAt = at;
    e.office = n % 3 == 0 ? Office::kivara() : Office::chiefOfStaff();
    if (n % 10 == 0) {
        e.kind = OrvelEventKind::modelCall;
        e.summary = "Answered a question about the board pack";
        e.actor = OrvelActor::system();
        ModelCallAccounting accounting{.costMinorUnits = 3 + n % 40, .inputTokens = 1800, .outputTokens = 300};
        if (n % 70 == 0)
            accounting.window = ContextWindowUse{.estimatedTokens = 2400, .tokenBudget = 2500, .itemsDroppedForBudget = 2};
        e.audit = AuditDetails{.action = "model.stream", .toolOrModel = "anthropic.claude", .destination = "cloud",
                               .result = "completed", .accounting = accounting};
    } else {
        e.kind = OrvelEventKind::userAction;
        e.summary = "Updated note \u201cWeekly plan " + std::to_string(n % 97) + "\u201d";
        e.actor = OrvelActor::user();
        e.audit = AuditDetails{.action = "note.update", .result = "saved"};
    }
    return e;
}

AgentJob benchJob(int n) {
    static const JobState states[] = {JobState::succeeded, JobState::succeeded, JobState::succeeded,
                                      JobState::failed,    JobState::running,   JobState::queued};
    AgentJob j;
    j.id = AgentJobID("office-bench-job-" + std::to_string(n));
    j.label = "Answer a question about the board pack " + std::to_string(n);
    j.state = states[n % 6];
    j.office = Office::chiefOfStaff();
    j.zone = static_cast<OfficeZone>(n % 7);
    j.modelOrTool = "anthropic.claude";
    j.reason = "You asked from the Today screen.";
    j.createdAt = now - static_cast<double>(boardJobs - n);
    if (n % 2) j.estimatedCostMinorUnits = 12;
    return j;
}

std::shared_ptr<VaultStore> busyVault() {
    static std::shared_ptr<VaultStore> store = [] {
        const auto file = dataDirectory() / "office-poll-1m.store";
        if (fs::exists(file)) {
            auto existing = VaultStore::open(file);
            if (existing->journal()->eventCount() == bigJournal &&
                existing->jobs()->jobs().size() == static_cast<std::size_t>(boardJobs))
                return existing;
            existing.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
        }
        std::fprintf(stderr, "Writing %lld events and %d jobs to %s (once)...\n", static_cast<long long>(bigJournal),
                     boardJobs, file.c_str());
        auto fresh = VaultStore::open(file, SqliteDatabase::Mode::create);
        const double span = 365.0 * 86400;
        std::vector<OrvelEvent> batch;
        for (std::int64_t n = 0; n < bigJournal; ++n) {
            batch.push_back(officeBenchEvent(n, now - span + span * static_cast<double>(n) / bigJournal));
            if (batch.size() == 10'000) {
                fresh->journal()->appendContentsOf(batch);
                batch.clear();
            }
        }
        fresh->journal()->appendContentsOf(batch);
        for (int n = 0; n < boardJobs; ++n) fresh->jobs()->save(benchJob(n));
        return fresh;
    }();
    return store;
}

// Runs the job and its continuation at once, so a poll is measured whole.
class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        job();
        continuation();
    }
    void post(Work work) override { work(); }
};

class NoScheduler final : public Scheduler {
public:
    std::shared_ptr<ScheduledAction> after(TimeInterval, Action) override { return nullptr; }
    std::shared_ptr<ScheduledAction> every(TimeInterval, Action) override { return nullptr; }
};

class FixedBenchClock final : public Clock {
public:
    Instant now() const override { return ::now; }
};

// A board whose read hands over a list made beforehand, so the figure is
// the screen thread's part of a poll.
class ReadyJobs final : public JobRepository {
public:
    std::vector<AgentJob> jobs() override { return std::move(next); }
    std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
    void save(const AgentJob&) override {}
    std::vector<AgentJob> next;
};

void officePoll(benchmark::State& state) {
    OfficeModel board(std::make_shared<InlineExecutor>(), std::make_shared<NoScheduler>(),
                      std::make_shared<FixedBenchClock>());
    board.attach(busyVault()->jobs());
    Instant at = now;
    for (auto _ : state) {
        at = at + 2.0;  // a fresh time each poll, so every answer is stored
        board.refresh(at);
        benchmark::DoNotOptimize(board.state());
    }
    if (board.activeJobs().size() != boardJobs) state.SkipWithError("expected the whole board");
}

void officeRead(benchmark::State& state) {
    auto jobs = busyVault()->jobs();
    for (auto _ : state) {
        auto all = jobs->jobs();
        benchmark::DoNotOptimize(all);
    }
}

// The screen thread's part: the answer stored (equal answers are compared,
// changed ones copied in) and the page presented.
void officeScreenPart(benchmark::State& state) {
    OfficeModel board(std::make_shared<InlineExecutor>(), std::make_shared<NoScheduler>(),
                      std::make_shared<FixedBenchClock>());
    const auto jobs = busyVault()->jobs()->jobs();
    auto store = std::make_shared<ReadyJobs>();
    board.attach(store);
    SpendModelState spend;
    Instant at = now;
    for (auto _ : state) {
        state.PauseTiming();
        store->next = jobs;  // the read itself is off the screen thread
        state.ResumeTiming();
        at = at + 2.0;
        board.refresh(at);
        auto page = presentOfficeBoard(board.state(), std::nullopt, OfficeDirectory::builtInsOnly(), spend, utc);
        benchmark::DoNotOptimize(page);
    }
}

void spendPoll(benchmark::State& state) {
    SpendModel spend([] { return SpendFigures{.spentTodayMinorUnits = 420, .dailyCapMinorUnits = 1000}; },
                     std::make_shared<InlineExecutor>(), std::make_shared<NoScheduler>(),
                     std::make_shared<FixedBenchClock>());
    spend.attach(busyVault()->journal());
    for (auto _ : state) {
        spend.refresh(now);
        benchmark::DoNotOptimize(spend.trimmedCalls());
    }
    if (spend.state().reading != SpendReading::read) state.SkipWithError("expected a report");
}

void spendRead(benchmark::State& state) {
    auto journal = busyVault()->journal();
    for (auto _ : state) {
        auto events = SpendHistory::modelCalls(*journal, now, utc);
        benchmark::DoNotOptimize(events);
    }
}

// The screen thread's part: the report stored and the trimmed calls picked.
void spendScreenPart(benchmark::State& state) {
    auto report = SpendHistory::report(SpendHistory::modelCalls(*busyVault()->journal(), now, utc),
                                       OfficeDirectory::builtInsOnly(), now, utc);
    SpendModelState s;
    for (auto _ : state) {
        SpendModelState next = s;
        next.reading = SpendReading::read;
        next.report = report;
        ++next.readings;
        benchmark::DoNotOptimize(next == s);
        s = std::move(next);
        benchmark::DoNotOptimize(s.trimmedCalls());
    }
}

void registerAll() {
    using bench::baselineName;
    using Body = std::function<void(benchmark::State&)>;
    auto pair = [](const std::string& name, Body figure, const std::string& what, Body baseline) {
        benchmark::RegisterBenchmark(name.c_str(), figure)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(baselineName(name, what).c_str(), baseline)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    };
    pair("OfficePoll/board 10k jobs, whole poll", officePoll, "the job store's read", officeRead);
    pair("OfficePoll/board 10k jobs, screen thread", officeScreenPart, "the job store's read", officeRead);
    pair("OfficePoll/spend 1M events, whole poll", spendPoll, "the month's model calls read", spendRead);
    pair("OfficePoll/spend 1M events, screen thread", spendScreenPart, "the month's model calls read", spendRead);
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return orvel::bench::runWithBaselines(argc, argv);
}
