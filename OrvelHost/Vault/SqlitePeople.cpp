/*
 * Stores person records as JSON and serves the full list from a shared decoded copy that is reused
 * until the database's rows change. Writes go through one upsert statement.
 */
#include "OrvelHost/Vault/SqlitePeople.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

constexpr std::string_view allSQL = "SELECT id, body FROM people ORDER BY seq";
constexpr std::string_view upsertSQL =
    "INSERT INTO people (id, body) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET body = excluded.body";

}  // namespace

std::vector<Person> SqlitePeople::allPeople() const {
    // The dereference copies the list, so callers may alter their result without touching the
    // shared rows.
    return *all_.read(*database_, [](SqliteConnection& c) { return c.query(allSQL); });
}

void SqlitePeople::save(const Person& person) {
    const auto body = encodeJson(person);
    database_->transaction([&](SqliteConnection& c) { c.execute(upsertSQL, {person.id.rawValue, body}); });
}

void SqlitePeople::upsert(const std::vector<Person>& people) {
    std::vector<std::string> bodies;
    bodies.reserve(people.size());
    // Encoding everything first means one bad record stops the batch before any write.
    for (const auto& person : people) bodies.push_back(encodeJson(person));
    database_->transaction([&](SqliteConnection& c) {
        for (std::size_t i = 0; i < people.size(); ++i) c.execute(upsertSQL, {people[i].id.rawValue, bodies[i]});
    });
}

void SqlitePeople::update(const Change& change) {
    database_->transaction([&](SqliteConnection& c) {
        const auto stored = all_.read(*database_, [](SqliteConnection& q) { return q.query(allSQL); });
        const auto changed = change(*stored);
        // Only the people returned by the callback are written; leaving someone out does not
        // delete them.
        for (const auto& person : changed) c.execute(upsertSQL, {person.id.rawValue, encodeJson(person)});
    });
}

}  // namespace orvel
