/*
 * Checks a rule store through its public interface alone, so one set of tests serves several
 * implementations. Each test starts with an empty store from the factory, saves sample rules, and
 * compares whole records read back by listing or by identifier. The tests cover round trips,
 * overwriting, retiring and concurrent use. They are only templates until a store's own tests
 * instantiate the suite.
 */
#pragma once

// The behaviour every rule store must show. A store's tests instantiate the
// suite with a factory type whose static make() returns a fresh, empty store:
//
//   struct MyRulesFactory { static std::unique_ptr<RuleRepository> make(); };
//   INSTANTIATE_TYPED_TEST_SUITE_P(MyStore, RuleRepositoryContract, ::testing::Types<MyRulesFactory>);
//
// Include this header in one source file per test executable.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Interruptions/RuleRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

// The fixture is built anew for each test, so no rules carry over from one to the next. As the
// base class depends on the factory type, the tests must reach its members through this->.
template <class Factory>
class RuleRepositoryContract : public ::testing::Test {
protected:
    std::unique_ptr<RuleRepository> store = Factory::make();

    // Callers choose the identifier, so a test can save under the same one twice or look a rule up
    // by a literal. Both stamps start equal and the rule starts without a retirement time.
    static Rule sampleRule(std::string id, std::string statement, RuleTerms terms,
                           std::optional<Office> office = std::nullopt) {
        auto t = at("2026-12-16T09:30:00Z");
        return Rule{.id = RuleID(std::move(id)),
                    .statement = std::move(statement),
                    .terms = std::move(terms),
                    .office = std::move(office),
                    .createdAt = t,
                    .updatedAt = t,
                    .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live())};
    }

    // The result points into the given vector and is valid only while that vector lives unchanged;
    // null means no rule has the identifier.
    static const Rule* find(const std::vector<Rule>& rules, const std::string& id) {
        auto it = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id.rawValue == id; });
        return it == rules.end() ? nullptr : &*it;
    }
};

TYPED_TEST_SUITE_P(RuleRepositoryContract);

TYPED_TEST_P(RuleRepositoryContract, SavedRulesReadBackWithEveryField) {
    // make() gives a result that must be dereferenced, and this is done unchecked, so the
    // arguments have to be ones it accepts. The three rules differ in their kind of terms, and
    // only this one has an office, so present and absent offices are both covered.
    auto hours = this->sampleRule("r-hours", "Nothing before nine.", RuleTerms::officeHours(*RuleWindow::make(540, 1020)),
                                  Office::kivara());
    auto levels = this->sampleRule("r-levels", "Only critical things.",
                                   RuleTerms::notifications(*NotifyingLevels::make({InterruptionLevel::critical})));
    auto standing = this->sampleRule("r-standing", "Family first.", RuleTerms::standing());
    for (const auto& rule : {hours, levels, standing}) this->store->save(rule);

    auto stored = this->store->rules(false);
    EXPECT_EQ(stored.size(), 3u);
    for (const auto& rule : {hours, levels, standing}) {
        const Rule* found = this->find(stored, rule.id.rawValue);
        // Stops the test here when the rule is missing, as the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << rule.id.rawValue;
        EXPECT_EQ(*found, rule);
        EXPECT_EQ(this->store->rule(rule.id), rule);
    }
    // An unknown identifier gives an empty result, not an error.
    EXPECT_FALSE(this->store->rule(RuleID("missing")));
}

TYPED_TEST_P(RuleRepositoryContract, SavingTheSameIdentifierRewritesTheRule) {
    auto rule = this->sampleRule("r1", "Quiet after six.", RuleTerms::standing());
    this->store->save(rule);
    rule.statement = "Quiet after seven.";
    // Moves the update stamp too, so the comparison below shows that the second save replaced more
    // than the statement.
    rule.updatedAt = rule.updatedAt + 3600;
    this->store->save(rule);

    auto stored = this->store->rules(false);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front(), rule);
}

TYPED_TEST_P(RuleRepositoryContract, RetiringKeepsTheRuleButTakesItOutOfForce) {
    auto kept = this->sampleRule("r-kept", "Kept.", RuleTerms::standing());
    auto retired = this->sampleRule("r-retired", "Retired.", RuleTerms::standing());
    this->store->save(kept);
    this->store->save(retired);
    auto when = at("2026-12-17T08:00:00Z");
    this->store->retire(retired.id, when);
    this->store->retire(RuleID("unknown"), when);  // changes nothing

    for (const auto& rule : this->store->rules(false))
        EXPECT_TRUE(rule.isActive() || rule.id == retired.id) << rule.id.rawValue;
    // The listing is a temporary that dies with this statement, so the pointer is only compared
    // with null, not followed.
    EXPECT_NE(this->find(this->store->rules(false), "r-kept"), nullptr);

    // Two rules in the full listing show that retiring deleted nothing and that the unknown
    // identifier created nothing.
    auto all = this->store->rules(true);
    EXPECT_EQ(all.size(), 2u);
    const Rule* stamped = this->find(all, "r-retired");
    ASSERT_NE(stamped, nullptr);
    // The store must keep the caller's time of retirement rather than take its own.
    EXPECT_EQ(stamped->retiredAt, when);
    EXPECT_EQ(stamped->statement, "Retired.");
    EXPECT_EQ(this->store->rule(kept.id), kept);
}

// Every thread writes its own identifiers, such as r2-7, so no save overwrites another and the
// totals are exact whatever the interleaving.
TYPED_TEST_P(RuleRepositoryContract, AcceptsConcurrentCalls) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto rule = this->sampleRule("r" + std::to_string(t) + "-" + std::to_string(i), "Rule.",
                                             RuleTerms::standing());
                this->store->save(rule);
                // Even values of i are retired: 0, 2, 4, 6 and 8, so 5 per thread and 20 over the
                // four threads. The other 20 of the 40 rules stay active.
                if (i % 2 == 0) this->store->retire(rule.id, at("2026-12-17T08:00:00Z"));
                (void)this->store->rules(false);
            }
        });
    // All writers must have finished before counting; a std::thread destroyed while joinable would
    // also end the program.
    for (auto& thread : threads) thread.join();
    auto all = this->store->rules(true);
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Rule& r) { return r.isActive(); }), 20);
}

// A test added above must be named here as well; gtest checks this list against the tests defined.
REGISTER_TYPED_TEST_SUITE_P(RuleRepositoryContract, SavedRulesReadBackWithEveryField,
                            SavingTheSameIdentifierRewritesTheRule, RetiringKeepsTheRuleButTakesItOutOfForce,
                            AcceptsConcurrentCalls);

}  // namespace orvel::testing
