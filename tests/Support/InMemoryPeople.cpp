/*
 * Keeps people in a vector and lets tests inject two kinds of failure: a standing one checked by
 * reads and writes alike, and a countdown that only saves advance. Writes count first and store
 * afterwards, so a failing save leaves the records as they were.
 */
#include "Support/InMemoryPeople.h"

#include <algorithm>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

InMemoryPeople::InMemoryPeople(std::vector<Person> people) {
    for (const auto& p : people) save(p);
    // Seeding goes through save, so the count is reset to cover only the saves made after
    // construction.
    saveCalls_ = 0;
}

void InMemoryPeople::checkFailure() const {
    if (failure_) throw OrvelError(*failure_);
}

std::vector<Person> InMemoryPeople::allPeople() const {
    std::lock_guard lock(mutex_);
    checkFailure();
    return people_;
}

void InMemoryPeople::countSave() {
    ++saveCalls_;
    // A save refused by the standing failure is still counted, but does not advance the countdown.
    checkFailure();
    if (savesUntilFailure_ > 0 && --savesUntilFailure_ == 0) throw OrvelError(saveFailure_);
}

void InMemoryPeople::store(const Person& person) {
    auto it = std::find_if(people_.begin(), people_.end(), [&](const Person& p) { return p.id == person.id; });
    if (it == people_.end())
        people_.push_back(person);
    else
        *it = person;
}

void InMemoryPeople::save(const Person& person) {
    std::lock_guard lock(mutex_);
    countSave();
    store(person);
}

void InMemoryPeople::update(const Change& change) {
    std::lock_guard lock(mutex_);
    checkFailure();
    // Runs with the mutex held, and std::mutex is not recursive, so `change` must not call back
    // into this store.
    const auto changed = change(people_);
    // With three changed records and failOnSave(2), the second pass throws: two saves are counted
    // and none is stored.
    for (std::size_t i = 0; i < changed.size(); ++i) countSave();  // before any write: all or nothing
    for (const auto& person : changed) store(person);
}

void InMemoryPeople::failWith(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

void InMemoryPeople::failOnSave(int nth, std::string message) {
    std::lock_guard lock(mutex_);
    savesUntilFailure_ = nth;
    saveFailure_ = std::move(message);
}

int InMemoryPeople::saveCalls() const {
    std::lock_guard lock(mutex_);
    return saveCalls_;
}

}  // namespace orvel::testing
