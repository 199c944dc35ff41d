/*
 * Saves a list through `save`, one record at a time.
 */
#include "OrvelCore/People/PersonRepository.h"

namespace orvel {

void PersonRepository::upsert(const std::vector<Person>& people) {
    for (const auto& p : people) save(p);
}

}  // namespace orvel
