/*
 * Keeps daily briefs as JSON rows in the briefs table: saving writes one row per id, and reading
 * decodes the rows of a span of dates.
 */
#include "OrvelHost/Vault/SqliteBriefs.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

void SqliteBriefs::save(const DailyBrief& brief) {
    const auto body = encodeJson(brief);
    database_->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO briefs (id, date, body) VALUES (?, ?, ?)"
                  " ON CONFLICT (id) DO UPDATE SET date = excluded.date, body = excluded.body",
                  {brief.id.rawValue, brief.date.microseconds(), body});
    });
}

std::vector<DailyBrief> SqliteBriefs::briefs(const DateInterval& dates) const {
    return readDecoded<DailyBrief>(*database_, "briefs", [&](SqliteConnection& c) {
        // Both ends of the span are included, and seq settles the order of briefs with equal
        // dates.
        return c.query("SELECT id, body FROM briefs WHERE date >= ? AND date <= ? ORDER BY date, seq",
                       {dates.start.microseconds(), dates.end().microseconds()});
    });
}

}  // namespace orvel
