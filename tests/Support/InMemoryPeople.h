#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/PersonRepository.h"

namespace orvel::testing {

// The reference person store: records kept in memory in the order first
// saved. `upsert` is the contract's default (one save after another);
// `update` holds the store from its read to its last write and counts each
// record it writes as a save. `failWith` makes every later operation throw
// until cleared; `failOnSave` fails only the n-th save from now (1 = the
// next), for partial batches (an update that reaches it writes nothing).
class InMemoryPeople final : public PersonRepository {
public:
    InMemoryPeople() = default;
    explicit InMemoryPeople(std::vector<Person> people);

    std::vector<Person> allPeople() const override;
    void save(const Person& person) override;
    void update(const Change& change) override;

    void failWith(std::optional<std::string> message);
    void failOnSave(int nth, std::string message);
    int saveCalls() const;

private:
    void checkFailure() const;
    // Counts one save; throws when it is the one `failOnSave` named.
    void countSave();
    void store(const Person& person);

    mutable std::mutex mutex_;
    std::vector<Person> people_;
    std::optional<std::string> failure_;
    int savesUntilFailure_ = 0;
    std::string saveFailure_;
    int saveCalls_ = 0;
};

}  // namespace orvel::testing
