#pragma once

#include <memory>

#include "OrvelCore/People/PersonRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

// Person records in the Vault's record store, listed in the order each was
// first saved. A batch upsert is one transaction, all or nothing, and so is
// an update, its read included.
class SqlitePeople : public PersonRepository {
public:
    explicit SqlitePeople(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<Person> allPeople() const override;
    void save(const Person& person) override;
    void upsert(const std::vector<Person>& people) override;
    void update(const Change& change) override;

    // Lets go of the records kept decoded; the next read decodes them again.
    void releaseShared() const { all_.release(); }

private:
    std::shared_ptr<SqliteDatabase> database_;
    // Every record, decoded once while nothing changed: the brief, People
    // and its pass read them all.
    SharedRows<Person> all_{"people"};
};

}  // namespace orvel
