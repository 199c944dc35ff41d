/*
 * Appends events to a table and reads them back newest first, filtered by columns that repeat
 * parts of the event. Both append paths go through one insert helper inside a transaction. Both
 * event queries clamp their limit, copy the matching rows under the database's lock and decode
 * them after it is released.
 */
#include "OrvelHost/Vault/SqliteJournal.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

constexpr std::string_view insertSQL =
    "INSERT INTO journal (id, kind, office, occurred_at, subject_kind, subject_id, body)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)";

void insert(SqliteConnection& c, const OrvelEvent& event) {
    // An absent office or subject stays an empty optional and is stored as NULL, so such a row
    // matches no equality filter on those columns.
    std::optional<std::string> office;
    if (event.office) office = event.office->rawValue;
    std::optional<std::string> subjectKind, subjectID;
    if (event.subject) {
        subjectKind = std::string(rawValue(event.subject->kind));
        subjectID = event.subject->id;
    }
    c.execute(insertSQL, {event.id.rawValue, std::string(rawValue(event.kind)), office,
                          event.occurredAt.microseconds(), subjectKind, subjectID, encodeJson(event)});
}

}  // namespace

void SqliteJournal::append(const OrvelEvent& event) {
    database_->transaction([&](SqliteConnection& c) { insert(c, event); });
}

void SqliteJournal::appendContentsOf(const std::vector<OrvelEvent>& events) {
    // An empty batch returns before a transaction is opened.
    if (events.empty()) return;
    database_->transaction([&](SqliteConnection& c) {
        for (const auto& event : events) insert(c, event);
    });
}

std::vector<OrvelEvent> SqliteJournal::events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                              const std::optional<Office>& office, std::optional<Instant> since,
                                              std::int64_t limit) {
    // SQLite takes a negative LIMIT as no limit at all, so -1 would return the whole journal;
    // clamped to 0 it returns nothing.
    limit = std::max<std::int64_t>(limit, 0);
    // An empty set of kinds matches nothing, whereas an absent set means no filter on kind.
    if (limit == 0 || (kinds && kinds->empty())) return {};
    // The text is assembled from constants only; every value is bound.
    std::string sql = "SELECT id, body FROM journal WHERE 1";
    // Values must be added in the order their placeholders appear. Two kinds and an office give
    // "kind IN (?, ?) AND office = ?" and, with the limit, four parameters.
    std::vector<SqlValue> parameters;
    if (kinds) {
        sql += " AND kind IN (";
        bool first = true;
        for (auto kind : *kinds) {
            sql += first ? "?" : ", ?";
            first = false;
            parameters.emplace_back(std::string(rawValue(kind)));
        }
        sql += ")";
    }
    if (office) {
        sql += " AND office = ?";
        parameters.emplace_back(office->rawValue);
    }
    if (since) {
        sql += " AND occurred_at >= ?";
        parameters.emplace_back(since->microseconds());
    }
    // Events with the same time are ordered by seq, the later row first.
    sql += " ORDER BY occurred_at DESC, seq DESC LIMIT ?";
    parameters.emplace_back(limit);
    return readDecoded<OrvelEvent>(*database_, "journal",
                                   [&](SqliteConnection& c) { return c.query(sql, parameters); });
}

std::vector<OrvelEvent> SqliteJournal::events(const OrvelReference& about, std::int64_t limit) {
    limit = std::max<std::int64_t>(limit, 0);
    if (limit == 0) return {};
    return readDecoded<OrvelEvent>(*database_, "journal", [&](SqliteConnection& c) {
        return c.query("SELECT id, body FROM journal WHERE subject_kind = ? AND subject_id = ?"
                       " ORDER BY occurred_at DESC, seq DESC LIMIT ?",
                       {std::string(rawValue(about.kind)), about.id, limit});
    });
}

std::int64_t SqliteJournal::eventCount() {
    return database_->read([](SqliteConnection& c) { return c.integerValue("SELECT count(*) FROM journal").value_or(0); });
}

}  // namespace orvel
