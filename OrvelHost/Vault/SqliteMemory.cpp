/*
 * Stores memory records as JSON, with the kind, office and superseding id copied into columns that
 * the list query filters on. Plain saves and corrections share one upsert helper, and a correction
 * also rewrites the record it replaces within the same transaction.
 */
#include "OrvelHost/Vault/SqliteMemory.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

// The body must be the encoding of this same record: filters look at the columns, but readers get
// what the body says.
void store(SqliteConnection& c, const MemoryRecord& record, const std::string& body) {
    std::optional<std::string> supersededBy;
    if (record.supersededBy) supersededBy = record.supersededBy->rawValue;
    c.execute("INSERT INTO memory (id, kind, office, superseded_by, body) VALUES (?, ?, ?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET kind = excluded.kind, office = excluded.office,"
              " superseded_by = excluded.superseded_by, body = excluded.body",
              {record.id.rawValue, std::string(rawValue(record.kind())), record.owningOffice.rawValue, supersededBy,
               body});
}

// Works on a given connection so that a correction can look up the old record inside its own
// transaction.
std::optional<MemoryRecord> find(SqliteConnection& c, const MemoryRecordID& id) {
    auto body = c.textValue("SELECT body FROM memory WHERE id = ?", {id.rawValue});
    if (!body) return std::nullopt;
    return decodeStored<MemoryRecord>("memory", id.rawValue, *body);
}

}  // namespace

std::optional<MemoryRecord> SqliteMemory::record(const MemoryRecordID& id) {
    return database_->read([&](SqliteConnection& c) { return find(c, id); });
}

std::vector<MemoryRecord> SqliteMemory::records(std::optional<MemoryKind> kind, std::optional<Office> office,
                                                bool includeSuperseded) {
    std::optional<std::string> kindText, officeText;
    if (kind) kindText = std::string(rawValue(*kind));
    if (office) officeText = office->rawValue;
    return readDecoded<MemoryRecord>(*database_, "memory", [&](SqliteConnection& c) {
        // A NULL parameter switches its filter off. With a kind, no office and includeSuperseded
        // false, the result is that kind from every office, without superseded records.
        return c.query("SELECT id, body FROM memory WHERE (?1 IS NULL OR kind = ?1) AND (?2 IS NULL OR office = ?2)"
                       " AND (?3 OR superseded_by IS NULL) ORDER BY seq",
                       {kindText, officeText, includeSuperseded});
    });
}

void SqliteMemory::save(const MemoryRecord& record) {
    const auto body = encodeJson(record);
    database_->transaction([&](SqliteConnection& c) { store(c, record, body); });
}

void SqliteMemory::supersede(const MemoryRecord& correction) {
    const auto body = encodeJson(correction);
    database_->transaction([&](SqliteConnection& c) {
        if (correction.supersedes) {
            // Checked before the lookup, as a stored record naming itself would otherwise be found
            // and marked as its own replacement.
            if (*correction.supersedes == correction.id) throw MemorySupersessionError("A memory cannot correct itself.");
            auto old = find(c, *correction.supersedes);
            if (!old) throw MemorySupersessionError("The memory being corrected is not in the Vault.");
            // Repeating the same correction is allowed. If B already corrects A, sending B again
            // passes, while C naming A throws.
            if (old->supersededBy && *old->supersededBy != correction.id)
                throw MemorySupersessionError("That memory has already been corrected.");
            old->supersededBy = correction.id;
            // Encoded after the mark is set, so the column and the body agree.
            store(c, *old, encodeJson(*old));
        }
        store(c, correction, body);
    });
}

}  // namespace orvel
