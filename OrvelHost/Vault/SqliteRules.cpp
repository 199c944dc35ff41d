/*
 * Stores rules as JSON with a retired flag that lets the list query leave retired ones out.
 * Retiring is a read, change and write of the same row within one transaction, not a deletion.
 */
#include "OrvelHost/Vault/SqliteRules.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

void store(SqliteConnection& c, const Rule& rule, const std::string& body) {
    // The column holds the opposite of isActive(), so it must be written whenever the body is.
    c.execute("INSERT INTO rules (id, retired, body) VALUES (?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET retired = excluded.retired, body = excluded.body",
              {rule.id.rawValue, !rule.isActive(), body});
}

}  // namespace

std::vector<Rule> SqliteRules::rules(bool includingRetired) const {
    return readDecoded<Rule>(*database_, "rules", [&](SqliteConnection& c) {
        return c.query(includingRetired ? "SELECT id, body FROM rules ORDER BY seq"
                                        : "SELECT id, body FROM rules WHERE retired = 0 ORDER BY seq");
    });
}

std::optional<Rule> SqliteRules::rule(const RuleID& id) const {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM rules WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    return decodeStored<Rule>("rules", id.rawValue, *body);
}

void SqliteRules::save(const Rule& rule) {
    const auto body = encodeJson(rule);
    database_->transaction([&](SqliteConnection& c) { store(c, rule, body); });
}

void SqliteRules::retire(const RuleID& id, Instant at) {
    database_->transaction([&](SqliteConnection& c) {
        auto body = c.textValue("SELECT body FROM rules WHERE id = ?", {id.rawValue});
        // Retiring an unknown id does nothing and raises no error.
        if (!body) return;
        auto rule = decodeStored<Rule>("rules", id.rawValue, *body);
        // The time is set before the rule is encoded and its flag derived, so both reflect it. A
        // second retirement replaces the first time.
        rule.retiredAt = at;
        store(c, rule, encodeJson(rule));
    });
}

}  // namespace orvel
