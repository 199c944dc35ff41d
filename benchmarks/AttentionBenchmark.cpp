// Scoring a day's worth of brief items and scanning a month of calendar for
// conflicts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "OrvelCore/Attention/AttentionScorer.h"
#include "OrvelCore/Attention/ConflictDetector.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

// A fixed midnight in UTC that serves as "now" in both benchmarks, so ages and deadlines do not
// move with the day of the run.
const Instant start = *Instant::parseISO8601("2026-12-01T00:00:00Z");
constexpr double hour = 3600;
constexpr double day = 24 * hour;

// Every field follows from remainders of the index, so a given count always yields the same items.
// Item 1, for example, has substantial stakes in "Project 1", one person, two corrections aged 1
// and 12 days, and a deadline 49 hours past.
std::vector<AttentionScorer::Input> briefItems(int count) {
    const std::vector<Significance> weights{Significance::backBurner, Significance::substantial, Significance::defining};
    std::vector<AttentionScorer::Input> inputs;
    inputs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        MatteringEvidence evidence;
        // Multiples of three get no stakes, so weights[0] is never used here; it does reach the
        // people below, through p % 3.
        if (i % 3 != 0)
            evidence.stakes = StatedWeight{"Project " + std::to_string(i % 17), weights[static_cast<std::size_t>(i % 3)],
                                           i % 2 == 0 ? std::optional<std::string>("Acme") : std::nullopt};
        for (int p = 0; p < i % 4; ++p)
            evidence.people.push_back(StatedPerson{"Person " + std::to_string(p),
                                                   StatedStanding{std::nullopt, weights[static_cast<std::size_t>(p % 3)], start},
                                                   Sensitivity::internal});
        if (i % 5 == 0) evidence.quotedRule = RuleCitation{RuleID("r1"), "Family first."};
        // Half of the items carry corrections, at most a few a year old.
        for (int c = 0; c < (i % 2) * (1 + i % 4); ++c)
            evidence.corrections.push_back(LevelCorrection{c % 3 == 0 ? LevelCorrection::Direction::down
                                                                      : LevelCorrection::Direction::up,
                                                           start - (c * 11 + i % 40) * day});
        if (i % 7 == 0) evidence.observed = ObservedShare{"Acme", 600, 1000};
        // Deadlines run from 49 hours before start to 149 hours after it, and every fourth item
        // has none. An index ending in 1 both blocks someone and names the waiting party; one
        // ending in 6 blocks someone without a name.
        inputs.push_back(AttentionScorer::Input{
            .deadline = i % 4 == 0 ? std::nullopt : std::optional<Instant>(start + (i % 200 - 50) * hour),
            .isPerishable = i % 6 == 0,
            .blocksSomeone = i % 5 == 1,
            .waitingParty = i % 10 == 1 ? std::optional<std::string>("Ana") : std::nullopt,
            .confidence = Confidence(static_cast<Confidence::Band>(i % 4)),
            .freshness = i % 9 == 0 ? Freshness::stale(start) : Freshness::live(),
            .isDuringProtectedTime = i % 8 == 0,
            .sensitivity = Sensitivity::general,
            .mattering = std::move(evidence)});
    }
    return inputs;
}

void ScoreTenThousandItems(benchmark::State& state) {
    // The calendar and locale are set to fixed values, and the inputs built, before the timed
    // loop, so neither step counts in the figure.
    Calendar::setCurrent(Calendar("UTC", "en_US"));
    text::setCurrentLocale("en_US");
    const auto inputs = briefItems(10'000);
    const AttentionScorer scorer;
    for (auto _ : state) {
        double total = 0;
        for (const auto& input : inputs) total += scorer.assess(input, start).composite;
        // The sum is handed to the library so that the compiler cannot drop the scoring as unused
        // work.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(ScoreTenThousandItems)->Unit(benchmark::kMillisecond);

void ScanAMonthOfForty(benchmark::State& state) {
    const Calendar calendar("UTC", "en_US");
    const std::vector<Office> offices{Office("acme"), Office("bolt"), Office("cove"), Office::homeOffice()};
    std::vector<Company> companies;
    const std::vector<std::optional<Significance>> weights{Significance::defining, Significance::backBurner,
                                                           Significance::substantial};
    // Only the first three offices get a company; the home office, last in the list, has none in
    // the directory.
    for (std::size_t i = 0; i < 3; ++i) {
        Company c;
        c.office = offices[i];
        c.name = "Company " + std::to_string(i);
        c.significance = weights[i];
        companies.push_back(c);
    }
    const OfficeDirectory directory(companies, {}, {});

    // 40 events a day between 07:00 and 19:00: 20-to-60-minute meetings
    // every 18 minutes, so neighbours often overlap.
    std::vector<CalendarEvent> events;
    std::vector<NextAction> tasks;
    for (int d = 0; d < 30; ++d) {
        for (int e = 0; e < 40; ++e) {
            // Even the shortest meeting, 20 minutes, outlasts the 18-minute step, so each one runs
            // into the next of its day. Meeting 1 lasts from 07:18 to 07:45 and meeting 2 begins
            // at 07:36; the last of the day begins at 18:42.
            const auto begins = start + d * day + 7 * hour + e * 18 * 60.0;
            events.push_back(CalendarEvent{.id = CalendarEventID("e" + std::to_string(d) + "-" + std::to_string(e)),
                                           .title = "Meeting " + std::to_string(e),
                                           .interval = DateInterval(begins, (20 + (e * 7) % 41) * 60.0),
                                           .office = offices[static_cast<std::size_t>((d + e) % 4)]});
        }
        // One task a day for each company office, all due at noon, when meetings are under way: 90
        // tasks beside the 1,200 events.
        for (int t = 0; t < 3; ++t)
            tasks.push_back(NextAction{.id = TaskID("t" + std::to_string(d) + "-" + std::to_string(t)),
                                       .title = "Task " + std::to_string(t),
                                       .office = offices[static_cast<std::size_t>(t)],
                                       .dueBy = start + d * day + 12 * hour});
    }
    for (auto _ : state) {
        auto scan = ConflictDetector::scan(events, tasks, directory, start, 30, {}, calendar);
        benchmark::DoNotOptimize(scan);
    }
    // The rate counts events alone, 1,200 for each iteration; the tasks are scanned too but not
    // counted.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}
BENCHMARK(ScanAMonthOfForty)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvel

BENCHMARK_MAIN();
