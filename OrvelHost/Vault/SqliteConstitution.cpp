/*
 * Stores a single JSON document in slot 1 of its table, so that a save overwrites the last one and
 * a load finds either that one or nothing.
 */
#include "OrvelHost/Vault/SqliteConstitution.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

std::optional<Constitution> SqliteConstitution::load() const {
    auto body = database_->read(
        [](SqliteConnection& c) { return c.textValue("SELECT body FROM constitution WHERE slot = 1"); });
    if (!body) return std::nullopt;
    // The body is a copy by now, so decoding runs after the database lock is released.
    return decodeStored<Constitution>("constitution", "1", *body);
}

void SqliteConstitution::save(const Constitution& constitution) {
    const auto body = encodeJson(constitution);
    database_->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO constitution (slot, body) VALUES (1, ?)"
                  " ON CONFLICT (slot) DO UPDATE SET body = excluded.body",
                  {body});
    });
}

void SqliteConstitution::clear() {
    database_->transaction([](SqliteConnection& c) { c.execute("DELETE FROM constitution"); });
}

}  // namespace orvel
