#pragma once

#include <functional>
#include <vector>

#include "OrvelCore/People/Person.h"

namespace orvel {

// The people store. Synchronous, thread-safe; every operation may throw the
// store's own error, which reaches the caller unchanged.
class PersonRepository {
public:
    virtual ~PersonRepository() = default;

    // Every stored record, joined ones included.
    virtual std::vector<Person> allPeople() const = 0;
    // Stores one record under its id, replacing any record stored there.
    virtual void save(const Person& person) = 0;
    // Stores each record as `save` does. By default: one `save` after another
    // in list order; the first failure stops the loop and is rethrown, the
    // records saved before it stay saved. A store may do it in one
    // transaction instead.
    virtual void upsert(const std::vector<Person>& people);

    // Works out records to write from the records as stored.
    using Change = std::function<std::vector<Person>(const std::vector<Person>& stored)>;
    // Reads every stored record, hands them to `change` and stores each
    // record it returns as `save` does, all as one step: no other write to
    // the store lands between the read and the write, so a change made from
    // what is stored never undoes another. All or nothing: when `change`
    // throws or a write fails, nothing is written and the error reaches the
    // caller. `change` runs once, while the store is held; it must not call
    // the store.
    virtual void update(const Change& change) = 0;
};

}  // namespace orvel
