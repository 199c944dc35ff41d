/*
 * Saves jobs into a store made by the factory and checks what reading gives back: one entry per
 * id, holding the version saved last. One test follows a job from running to failed and looks it
 * up by id; the other saves and lists from four threads at once. Both start from running(), so
 * their jobs differ only in the fields a test sets.
 */
#pragma once

// Behaviour every job store must show, as a typed test suite. A store's tests
// supply a factory whose make() returns a fresh, empty store, and instantiate
// the suite inside namespace orvel::testing:
//
//   struct SqliteJobsFactory {
//       std::shared_ptr<JobRepository> make();
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JobContract, ::testing::Types<SqliteJobsFactory>);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Vocabulary/JobRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

template <class Factory>
class JobContract : public ::testing::Test {
protected:
    // Must stay declared above store, whose initializer calls make() on it. GoogleTest builds a
    // new fixture for each test, so no jobs carry over.
    Factory factory;
    std::shared_ptr<JobRepository> store = factory.make();
    const Instant t0 = at("2026-12-16T09:30:00Z");

    AgentJob running(std::string label) const {
        return AgentJob{.id = AgentJobID(),
                        .label = std::move(label),
                        .state = JobState::running,
                        .office = Office::chiefOfStaff(),
                        .zone = OfficeZone::chiefOfStaff,
                        .authorityTier = AuthorityTier::prepare,
                        .modelOrTool = "anthropic.claude",
                        .reason = "The owner asked a question.",
                        .createdAt = t0,
                        .startedAt = t0};
    }
};

TYPED_TEST_SUITE_P(JobContract);

TYPED_TEST_P(JobContract, KeepsTheLastSavedVersionOfEachJob) {
    auto& s = *this->store;
    EXPECT_TRUE(s.jobs().empty());

    auto answer = this->running("Answer");
    auto brief = this->running("Brief");
    // Links the two jobs through both reference fields, so the comparison below also covers a
    // store that drops them.
    brief.parentJob = answer.id;
    brief.subject = OrvelReference::job(answer.id, "Answer");
    s.save(answer);
    s.save(brief);

    // The call ends: the same id saved again replaces the running job.
    auto done = answer;
    done.state = JobState::failed;
    done.finishedAt = this->t0 + 2.5;
    done.estimatedCostMinorUnits = 3;
    done.failure = OrvelFailure{.id = FailureID("F"),
                                .kind = FailureKind::model,
                                .severity = FailureSeverity::blocked,
                                .summary = "No model was available.",
                                .occurredAt = this->t0 + 2.5,
                                .actor = OrvelActor::system(),
                                .attemptCount = 1};
    s.save(done);

    // The order of jobs() is left open, so only the contents are compared. The four-iterator form
    // also compares lengths: keeping both versions of answer would give three jobs against two and
    // fail.
    auto jobs = s.jobs();
    auto expected = std::vector<AgentJob>{done, brief};
    EXPECT_TRUE(std::is_permutation(jobs.begin(), jobs.end(), expected.begin(), expected.end()));
    EXPECT_EQ(s.job(answer.id), done);
    EXPECT_EQ(s.job(AgentJobID("unknown")), std::nullopt);
}

TYPED_TEST_P(JobContract, AcceptsConcurrentSaves) {
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                auto job = this->running("Job");
                // Both saves use one id from one thread, so the succeeded version must win
                // whatever the other threads do.
                this->store->save(job);
                job.state = JobState::succeeded;
                this->store->save(job);
                (void)this->store->jobs();
            }
        });
    for (auto& t : threads) t.join();

    auto jobs = this->store->jobs();
    // 4 threads times 20 jobs is 80; the 160 saves must not leave 160 entries.
    EXPECT_EQ(jobs.size(), 80u);
    for (const auto& j : jobs) EXPECT_EQ(j.state, JobState::succeeded);
}

// A new test must be added to this list too, or GoogleTest reports it as unregistered.
REGISTER_TYPED_TEST_SUITE_P(JobContract, KeepsTheLastSavedVersionOfEachJob, AcceptsConcurrentSaves);

}  // namespace orvel::testing
