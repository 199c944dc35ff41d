/*
 * Keeps assembled contexts as JSON rows in the contexts table, found again by id or read newest
 * first by assembly time.
 */
#include "OrvelHost/Vault/SqliteContext.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

void SqliteContext::save(const AssembledContext& context) {
    const auto body = encodeJson(context);
    database_->transaction([&](SqliteConnection& c) {
        // Replacing gives the row a new place in save order, as a fresh save.
        c.execute("INSERT OR REPLACE INTO contexts (id, assembled_at, body) VALUES (?, ?, ?)",
                  {context.id.rawValue, context.assembledAt.microseconds(), body});
    });
}

std::optional<AssembledContext> SqliteContext::context(const ContextBundleID& id) {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM contexts WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    return decodeJson<AssembledContext>(*body);
}

std::vector<AssembledContext> SqliteContext::recentContexts(std::int64_t limit) {
    // SQLite takes a negative LIMIT as no limit at all, so -5 is raised to 0 here and gives an
    // empty list without a query.
    limit = std::max<std::int64_t>(limit, 0);
    if (limit == 0) return {};
    return database_->read([&](SqliteConnection& c) {
        std::vector<AssembledContext> out;
        // Equal assembly times fall back to seq, the later save first. Rows are stepped inside the
        // work, while the lock is held.
        auto rows = c.query("SELECT body FROM contexts ORDER BY assembled_at DESC, seq DESC LIMIT ?", {limit});
        while (rows.step()) out.push_back(decodeJson<AssembledContext>(rows.text(0)));
        return out;
    });
}

}  // namespace orvel
