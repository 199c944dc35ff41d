// How long the policy engine takes to decide one request: over the built-in
// list, and over a long list of the owner's own policies.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "NullStores.h"
#include "OrvelAuthority/PolicyEngine.h"

namespace {

using namespace orvel;

// Evaluation never writes to the journal.
using UnusedJournal = bench::NullJournal;

// Callers vary only the identifier, data classes and office. Confidence, requester and time stay
// fixed, so differences in time come from those three.
AuthorityRequest request(std::string identifier, std::set<DataClass> classes, Office office) {
    AuthorityRequest r;
    r.action = {std::move(identifier), "Benchmark action."};
    r.office = std::move(office);
    r.dataClasses = std::move(classes);
    r.requestedBy = OrvelActor::user();
    r.confidence = Confidence::medium();
    r.requestedAt = Instant::fromSeconds(1'800'000'000);
    return r;
}

// 1,000 policies over 20 action families, a third naming offices and a
// quarter naming data classes, a tenth disabled; several match each family.
std::vector<AuthorityPolicy> manyPolicies() {
    const std::vector<Office> offices{Office::chiefOfStaff(), Office::homeOffice(), Office::kpvOperations(),
                                      Office::kivara()};
    const auto classes = allCases<DataClass>();
    const auto tiers = allCases<AuthorityTier>();
    std::vector<AuthorityPolicy> out;
    out.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        AuthorityPolicy p;
        p.id = AuthorityPolicyID("policy.bench." + std::to_string(i));
        p.name = "Policy " + std::to_string(i);
        const std::string family = "family" + std::to_string(i % 20);
        // Since 4 divides 20, a family lands in the same case every time. Take i = 12: its prefix
        // is "family12.", shared by the 50 policies at 12, 32 and so on up to 992.
        switch (i % 4) {
            case 0: p.actionPrefix = family + "."; break;
            case 1: p.actionPrefix = family + ".act"; break;
            case 2: p.actionPrefix = family + ".act.step" + std::to_string(i % 7); break;
            default: p.actionPrefix = "other" + std::to_string(i) + "."; break;
        }
        // The second index wraps: i = 3 takes the last office and the first. Other policies leave
        // the set empty.
        if (i % 3 == 0) p.offices = {offices[i % offices.size()], offices[(i + 1) % offices.size()]};
        if (i % 4 == 0) p.dataClasses = {classes[i % classes.size()]};
        p.grantedTier = tiers[i % tiers.size()];
        // Disables i = 0, 10, 20 and so on, 100 policies in all.
        p.isEnabled = i % 10 != 0;
        p.justification = "Benchmark policy.";
        out.push_back(std::move(p));
    }
    return out;
}

void evaluateBuiltIn(benchmark::State& state) {
    // The engine and the requests are built ahead of the loop, so only evaluate is timed.
    PolicyEngine engine(AuthorityPolicy::orvelDefaults(), std::make_shared<UnusedJournal>());
    const std::vector<AuthorityRequest> requests{
        request("memory.write.fact", {}, Office::chiefOfStaff()),
        request("task.create", {DataClass::projectManagement}, Office::kivara()),
        request("finance.analyze", {DataClass::financial}, Office::homeOffice()),
        request("project.archive", {}, Office::chiefOfStaff()),
    };
    std::size_t i = 0;
    // Takes the requests in turn, so the figure is a mean over the four and not the cost of one.
    for (auto _ : state) benchmark::DoNotOptimize(engine.evaluate(requests[i++ % requests.size()]));
}
// Registers the function during static initialisation, before main starts.
BENCHMARK(evaluateBuiltIn);

void evaluateThousand(benchmark::State& state) {
    // The thousand policies are made anew for each call of this function, but outside the timed
    // loop.
    PolicyEngine engine(manyPolicies(), std::make_shared<UnusedJournal>());
    const std::vector<AuthorityRequest> requests{
        request("family3.act.step2", {DataClass::calendar}, Office::homeOffice()),
        request("family12.act", {}, Office::chiefOfStaff()),
        request("nothing.matches", {}, Office::kivara()),
    };
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine.evaluate(requests[i++ % requests.size()]));
}
BENCHMARK(evaluateThousand);

}  // namespace

// Expands to a main that runs whatever the BENCHMARK lines have registered.
BENCHMARK_MAIN();
