// How four everyday builds grow with the owner's data: the daily brief, the
// weekly review, one people indexing pass and the people screen's load, each
// over in-memory stores holding 1x, 10x and 100x a small owner's data
// (GrowthData.h). Linear work takes ten times as long for ten times the
// data; the figure to read is the factor from 10x to 100x.
//
//   GrowthBenchmark --benchmark_filter=brief
//
// The 100x builds run four iterations only, after one untimed build.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <map>
#include <memory>

#include "GrowthData.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Reviews/WeeklyReviewBuilder.h"
#include "OrvelUI/Today/DailyBriefBuilder.h"

namespace orvel::bench::growth {
namespace {

const Calendar utc("UTC", "en_US");

const World& world(int scale) {
    static std::map<int, std::unique_ptr<World>> made;
    auto& slot = made[scale];
    if (!slot) slot = std::make_unique<World>(makeWorld(scale));
    return *slot;
}

void setUp() {
    text::setCurrentLocale("en_US");
    Calendar::setCurrent(utc);
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the pages the builds touch for the first time (memory the
// allocator had handed back to the system and maps again), per build.
class Faults {
public:
    void begin() { at_ = minorFaults(); }
    void end() { total_ += minorFaults() - at_; }
    void report(benchmark::State& state) const {
        state.counters["faults"] =
            benchmark::Counter(static_cast<double>(total_), benchmark::Counter::kAvgIterations);
    }

private:
    long at_ = 0;
    long total_ = 0;
};

// One build before the timed ones, reported on its own ("first ms", "first
// faults"): the first build in a process grows the heap that later builds
// reuse, and at 100x, where four builds are timed, it would weigh a fifth.
template <class Build>
void firstBuild(benchmark::State& state, Build&& build) {
    const long faults = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    build();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    state.counters["first ms"] = took.count();
    state.counters["first faults"] = static_cast<double>(minorFaults() - faults);
}

void DailyBrief(benchmark::State& state) {
    setUp();
    const auto& w = world(static_cast<int>(state.range(0)));
    DailyBriefBuilder builder(std::make_shared<WorldBriefCalendar>(w), std::make_shared<WorldBriefSlack>(w),
                              std::make_shared<WorldBriefPhotos>(), std::make_shared<WorldBriefMail>(w),
                              std::make_shared<WorldBriefContacts>(), std::make_shared<WorldTasks>(w, w.briefActions),
                              utc);
    builder.attach(std::shared_ptr<RuleRepository>(std::make_shared<WorldRules>()));
    builder.attach(std::make_shared<WorldPeople>(w.records), std::make_shared<WorldJournal>(w.briefJournal));
    OfficeDirectory offices = OfficeDirectory::legacySeed();
    offices.weigh(Office::homeOffice(), Significance::defining);
    builder.attach(offices);
    firstBuild(state, [&] { benchmark::DoNotOptimize(builder.build(now)); });
    std::size_t items = 0;
    Faults faults;
    for (auto _ : state) {
        faults.begin();
        auto brief = builder.build(now);
        items = brief.items.size();
        benchmark::DoNotOptimize(brief);
        faults.end();
    }
    state.counters["items"] = static_cast<double>(items);
    faults.report(state);
}

void WeeklyReview(benchmark::State& state) {
    setUp();
    const auto& w = world(static_cast<int>(state.range(0)));
    WeeklyReviewBuilder builder{.cal = utc};
    builder.attach(std::make_shared<WorldTasks>(w), std::make_shared<WorldPeople>(w.records),
                   std::make_shared<WorldJournal>(w), [&w](Instant) { return w.waiting; });
    firstBuild(state, [&] { benchmark::DoNotOptimize(builder.build(now)); });
    Faults faults;
    for (auto _ : state) {
        faults.begin();
        auto review = builder.build(now);
        benchmark::DoNotOptimize(review);
        faults.end();
    }
    faults.report(state);
}

// A pass over a directory that knows the first half of the people: the
// other half arrive as fresh records, matched by name against the first.
void IndexerPass(benchmark::State& state) {
    setUp();
    const auto& w = world(static_cast<int>(state.range(0)));
    const std::vector<Person> known(w.records.begin(), w.records.begin() + w.people / 2);
    const PeopleIndexer::Sources sources{std::make_shared<WorldPeopleCalendar>(w), nullptr,
                                         std::make_shared<WorldPeopleMail>(w), std::make_shared<WorldPeopleContacts>(w)};
    auto tasks = std::make_shared<WorldTasks>(w);
    firstBuild(state, [&] {
        benchmark::DoNotOptimize(PeopleIndexer(sources, std::make_shared<WorldPeople>(known), tasks).refresh(now));
    });
    int written = 0;
    Faults faults;
    std::shared_ptr<WorldPeople> people;
    for (auto _ : state) {
        state.PauseTiming();
        people = std::make_shared<WorldPeople>(known);  // the last pass's store goes here, untimed
        state.ResumeTiming();
        faults.begin();
        auto pass = PeopleIndexer(sources, people, tasks).refresh(now);
        written = pass.written;
        benchmark::DoNotOptimize(pass);
        faults.end();
    }
    state.counters["written"] = written;
    faults.report(state);
}

// What the people screen builds from its reads, duplicate suggestions
// included when the second argument is 1.
void PeopleLoad(benchmark::State& state) {
    setUp();
    const auto& w = world(static_cast<int>(state.range(0)));
    const bool suggestions = state.range(1) != 0;
    std::vector<NextAction> open;
    for (const auto& a : w.actions)
        if (!a.isComplete()) open.push_back(a);
    // One build before the timed ones: the 100x figure (four iterations) is
    // then not charged for the process's first touch of that much memory,
    // which the 10x figure spreads over dozens of iterations.
    benchmark::DoNotOptimize(PeopleModel::build(w.records, {}, open, w.waiting, suggestions));
    for (auto _ : state) {
        auto built = PeopleModel::build(w.records, {}, open, w.waiting, suggestions);
        benchmark::DoNotOptimize(built);
    }
}

const bool registered = [] {
    for (int scale : {1, 10, 100}) {
        auto few = [scale](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond);
            if (scale == 100) b->Iterations(4);
        };
        few(benchmark::RegisterBenchmark("daily brief build", DailyBrief)->Arg(scale));
        few(benchmark::RegisterBenchmark("weekly review build", WeeklyReview)->Arg(scale));
        few(benchmark::RegisterBenchmark("people indexer pass", IndexerPass)->Arg(scale));
        few(benchmark::RegisterBenchmark("people model load", PeopleLoad)->Args({scale, 1}));
        few(benchmark::RegisterBenchmark("people model load without suggestions", PeopleLoad)->Args({scale, 0}));
    }
    return true;
}();

}  // namespace
}  // namespace orvel::bench::growth

int main(int argc, char** argv) {
    (void)orvel::bench::growth::registered;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
