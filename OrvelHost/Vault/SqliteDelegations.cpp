/*
 * Keeps delegation receipts as JSON rows keyed by id. Saving encodes a receipt and upserts it in a
 * transaction, and reading passes the stored text back through the decoding helpers.
 */
#include "OrvelHost/Vault/SqliteDelegations.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

void SqliteDelegations::save(const DelegationReceipt& receipt) {
    const auto body = encodeJson(receipt);
    database_->transaction([&](SqliteConnection& c) {
        // A repeated save replaces only the body, so the row keeps its seq and its place in the
        // list.
        c.execute("INSERT INTO delegations (id, body) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET body = excluded.body",
                  {receipt.id.rawValue, body});
    });
}

std::optional<DelegationReceipt> SqliteDelegations::receipt(const DelegationID& id) const {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM delegations WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    // An unknown id gives nullopt, but a body that does not decode throws.
    return decodeStored<DelegationReceipt>("delegations", id.rawValue, *body);
}

std::vector<DelegationReceipt> SqliteDelegations::all() const {
    return database_->read([](SqliteConnection& c) {
        return decodeRows<DelegationReceipt>(c.query("SELECT id, body FROM delegations ORDER BY seq"), "delegations");
    });
}

}  // namespace orvel
