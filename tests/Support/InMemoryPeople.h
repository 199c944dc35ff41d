#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/PersonRepository.h"

namespace orvel::testing {

// The reference person store: records kept in memory in the order first
// saved. `upsert` is the contract's default (one save after another).
// `failWith` makes every later operation throw until cleared; `failOnSave`
// fails only the n-th save from now (1 = the next), for partial batches.
class InMemoryPeople final : public PersonRepository {
public:
    InMemoryPeople() = default;
    explicit InMemoryPeople(std::vector<Person> people);

    std::vector<Person> allPeople() const override;
    void save(const Person& person) override;

    void failWith(std::optional<std::string> message);
    void failOnSave(int nth, std::string message);
    int saveCalls() const;

private:
    void checkFailure() const;

    mutable std::mutex mutex_;
    std::vector<Person> people_;
    std::optional<std::string> failure_;
    int savesUntilFailure_ = 0;
    std::string saveFailure_;
    int saveCalls_ = 0;
};

}  // namespace orvel::testing
