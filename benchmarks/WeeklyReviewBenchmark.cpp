// The week in review over the SQLite Vault in a busy week: 5,000 journal
// events, 2,000 tasks (in 100 projects) and 500 people, read and
// assembled as the weekly review screen does it. The baseline is the three
// store reads alone, which every build must make. The Vault is written once
// into $ORVEL_BENCH_DATA and reused.
//
// "weekly review screen thread, busy week": the week's model over the same
// Vault, as the screen thread pays for it: a reading begun, its review
// landing (the build on the worker left out), a focus block proposed, its
// write landing (the store's work left out) and the note of it dismissed.
// With ORVEL_BENCH_YEAR_VAULT set to a copy of the year's Vault (written by
// SectionsBenchmark --year; the figure writes a proposal into it), the same
// over that Vault.
//
// `--load N` starts N busy processes first and keeps them spinning to the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "BaselineReporter.h"
#include "BusyLoad.h"
#include "HeldExecutor.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Reviews/WeeklyReviewBuilder.h"
#include "OrvelUI/Reviews/WeeklyReviewModel.h"

namespace {

using namespace orvel;
using bench::HeldExecutor;
namespace fs = std::filesystem;

// A fixed moment that the generated dates and both models' builds are measured from, so a Vault
// written once still falls in the reviewed week on a later day.
const Instant benchNow = *Instant::parseISO8601("2026-12-16T12:00:00Z");

// An unset and an empty ORVEL_BENCH_DATA both fall back to the system's temporary directory. The
// directory exists on return.
fs::path weeklyDataDirectory() {
    const char* set = std::getenv("ORVEL_BENCH_DATA");
    fs::path directory = set && *set ? fs::path(set) : fs::temp_directory_path() / "orvel-bench-data";
    fs::create_directories(directory);
    return directory;
}

// 500 distinct names, as an address book holds them.
std::string benchName(int n) {
    static const char* first[] = {"Ana", "Ben", "Carla", "Dmitri", "Elif", "Farah", "Goran", "Hana", "Ivo", "Jonas",
                                  "Kemal", "Lena", "Marta", "Nils", "Oona", "Pavel", "Rosa", "Sami", "Tomas", "Una",
                                  "Vera", "Wim", "Xenia", "Yusuf", "Zora"};
    static const char* last[] = {"Abbott", "Brandt", "Castillo", "Dahl", "Eriksen", "Fischer", "Garcia", "Horvat",
                                 "Ilic", "Jansen", "Kowalski", "Lindqvist", "Moreau", "Novak", "Okafor", "Petrov",
                                 "Quinn", "Rossi", "Schmidt", "Tanaka"};
    // 25 first names times 20 last names give 500 different pairs for n from 0 to 499; 500 would
    // repeat 0. For n = 27, 27 % 25 = 2 and 27 / 25 = 1 give "Carla Brandt".
    return std::string(first[n % 25]) + " " + last[(n / 25) % 20];
}

// The busy week's Vault, made once.
OpenedVault busyWeek() {
    const auto directory = weeklyDataDirectory() / "weekly-review-vault-2";
    const auto done = directory / ".complete";
    // The mark alone decides reuse; the contents are not compared. After a change to the data
    // below, a Vault already marked complete is still opened as it was written.
    if (fs::exists(done)) return openVault(VaultLocation(directory), *SystemClock::shared());
    // Without the mark, whatever a broken-off run left is dropped, so the records below are not
    // added to half a Vault.
    fs::remove_all(directory);
    auto vault = openVault(VaultLocation(directory), *SystemClock::shared());
    const Instant weekStart = benchNow - 6.5 * 86400;

    std::vector<OrvelEvent> events;
    for (int n = 0; n < 5000; ++n) {
        OrvelEvent e;
        e.id = OrvelEventID("weekly-" + std::to_string(n));
        e.kind = n % 10 == 0 ? OrvelEventKind::modelCall : OrvelEventKind::userAction;
        e.summary = "Updated note \u201cPlan " + std::to_string(n % 97) + "\u201d";
        // The step is 561,600 / 5000 = 112.32 seconds, so event 0 falls 6.5 days before benchNow
        // and event 4999 falls 112.32 seconds before it.
        e.occurredAt = weekStart + n * (6.5 * 86400 / 5000);
        e.actor = OrvelActor::user();
        e.office = Office::chiefOfStaff();
        e.audit = AuditDetails{.action = n % 10 == 0 ? "model.complete" : "note.update", .result = "saved"};
        // Every tenth event is a model call, 500 in all, and only those carry accounting.
        if (n % 10 == 0)
            e.audit->accounting = ModelCallAccounting{};
        events.push_back(std::move(e));
    }
    vault.store->journal()->appendContentsOf(events);

    std::vector<Project> projects;
    std::vector<NextAction> actions;
    for (int p = 0; p < 100; ++p)
        projects.push_back(Project{.id = ProjectID("project-" + std::to_string(p)),
                                   .name = "Project " + std::to_string(p),
                                   .office = p % 2 ? Office::kivara() : Office::chiefOfStaff(),
                                   .lastMeaningfulActivity = benchNow - (p % 30) * 86400.0});
    for (int a = 0; a < 2000; ++a) {
        // Every fifth action has no project, 400 in all. The other 1,600 fall on the 80 projects
        // whose number is not a multiple of five, 20 on each, which leaves the remaining 20
        // projects without actions.
        NextAction action{.id = TaskID("action-" + std::to_string(a)),
                          .title = "Send the draft to " + benchName(a % 500) + " (" + std::to_string(a) + ")",
                          .project = a % 5 ? std::optional(ProjectID("project-" + std::to_string(a % 100))) : std::nullopt,
                          .office = Office::chiefOfStaff()};
        // Due dates run from benchNow back to 19 days before it, never ahead: action 21 is due one
        // day earlier, action 39 is due 19 days earlier.
        if (a % 3 == 0) action.dueBy = benchNow - (a % 20) * 86400.0;
        // Completions lie zero to five days back, so each falls inside the week.
        if (a % 7 == 0) action.completedAt = benchNow - (a % 6) * 86400.0;
        // The blocker is the same person the title names.
        if (a % 11 == 0) action.blockedBy = benchName(a % 500);
        actions.push_back(std::move(action));
    }
    vault.store->tasks()->save(projects, actions);

    std::vector<Person> people;
    for (int n = 0; n < 500; ++n) {
        // Person n bears benchName(n), the name that actions n, n + 500, n + 1000 and n + 1500
        // carry in their titles.
        Person person(PersonID("person-" + std::to_string(n)), PersonChannel::email,
                      "person" + std::to_string(n) + "@example.com", benchName(n), {}, {},
                      Sensitivity::internal, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {},
                      benchNow - 30 * 86400.0, benchNow, Provenance{});
        people.push_back(std::move(person));
    }
    vault.store->people()->upsert(people);

    // Written last, after the journal, tasks and people are saved. If the file can't be opened,
    // this run goes on and the next one builds the Vault again.
    if (std::FILE* mark = std::fopen(done.c_str(), "w")) std::fclose(mark);
    return vault;
}

void weeklyReviewBusyWeek(benchmark::State& state) {
    const auto vault = busyWeek();
    WeeklyReviewBuilder builder{.cal = Calendar("UTC", "en_US")};
    // The waiting pairs come back empty, so the review is built from the three stores alone. This
    // setup stands before the loop and is not timed.
    builder.attach(vault.store->tasks(), vault.store->people(), vault.store->journal(),
                   [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    for (auto _ : state) {
        auto review = builder.build(benchNow);
        benchmark::DoNotOptimize(review);
    }
}

// Gives the model the same fixed time that the review is asked for.
class BenchNow final : public Clock {
public:
    Instant now() const override { return benchNow; }
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times only the screen thread's share and reports it by hand, so the benchmarks using this must
// be registered with UseManualTime. The Vault is borrowed and must outlive the model.
void weeklyScreenThreadOver(benchmark::State& state, const OpenedVault& vault) {
    auto executor = std::make_shared<HeldExecutor>();
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = Calendar("UTC", "en_US")},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = std::make_shared<BenchNow>()});
    model.attach(vault.store->tasks(), vault.store->people(), vault.store->journal(), vault.store->proposals(),
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    // One full reading before the loop, so the first timed round already starts from a loaded
    // review.
    model.reload(benchNow);
    executor->drain();
    for (auto _ : state) {
        double screen = secondsOf([&] { model.reload(benchNow); });
        // The seconds that drain() returns are added to the sum, rather than the time the call
        // takes, which would bring in the held work.
        screen += executor->drain();
        screen += secondsOf([&] { model.writeFocusBlock(benchNow); });
        screen += executor->drain();
        // Dismissed inside the round, so the next one does not begin with this round's note still
        // up.
        screen += secondsOf([&] { model.dismissWrite(); });
        state.SetIterationTime(screen);
    }
    const auto& review = model.state().review;
    // Shows how many stalled and unkept rows the last review held, so that times can be read
    // against its size.
    state.counters["rows"] = static_cast<double>(review.stalled.size() + review.unkept.size());
}

void weeklyScreenThreadBusyWeek(benchmark::State& state) { weeklyScreenThreadOver(state, busyWeek()); }

// The variable must be set, since a path can't be made from a null pointer; main registers this
// benchmark only when it is.
void weeklyScreenThreadYear(benchmark::State& state) {
    weeklyScreenThreadOver(state, openVault(VaultLocation(std::getenv("ORVEL_BENCH_YEAR_VAULT")), *SystemClock::shared()));
}

void storeReadsAlone(benchmark::State& state) {
    const auto vault = busyWeek();
    for (auto _ : state) {
        auto projects = vault.store->tasks()->projects(true);
        auto actions = vault.store->tasks()->actions(true);
        // Seven days back reaches past the oldest generated event, which is 6.5 days old.
        auto events = vault.store->journal()->events(std::nullopt, std::nullopt, benchNow - 7 * 86400.0, 5000);
        auto people = vault.store->people()->allPeople();
        benchmark::DoNotOptimize(projects);
        benchmark::DoNotOptimize(actions);
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(people);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using orvel::bench::baselineName;
    // Lives until main returns, so the load lasts through all the benchmarks and the load average
    // printed at the end.
    const orvel::bench::LoadOption load(argc, argv);
    const std::string name = "weekly review of a busy week";
    benchmark::RegisterBenchmark(name.c_str(), weeklyReviewBusyWeek)->UseRealTime()->Unit(benchmark::kMillisecond);
    // Built from the same name string as the benchmark above, which ties the baseline to it.
    benchmark::RegisterBenchmark(baselineName(name, "the store reads alone").c_str(), storeReadsAlone)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // Manual time leaves out the worker's part, so the library, left to choose, could repeat for
    // long before the small sum reached its minimum. The fixed count bounds the run.
    benchmark::RegisterBenchmark("weekly review screen thread, busy week", weeklyScreenThreadBusyWeek)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    if (const char* year = std::getenv("ORVEL_BENCH_YEAR_VAULT"); year && *year)
        benchmark::RegisterBenchmark("weekly review screen thread, the year's Vault", weeklyScreenThreadYear)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    const int result = orvel::bench::runWithBaselines(argc, argv);
    std::printf("Load average at the end: %s\n", orvel::bench::loadAverage().c_str());
    return result;
}
