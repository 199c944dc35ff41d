#pragma once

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
};

}  // namespace orvel
