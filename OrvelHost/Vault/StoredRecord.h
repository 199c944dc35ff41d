#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Reads the JSON of a record kept in `table` under `id`. A row that does not
// decode fails with a DecodeError naming the table and the id, so that the
// row can be found; it is never skipped.
template <class Record>
Record decodeStored(std::string_view table, std::string_view id, std::string_view body) {
    try {
        return decodeJson<Record>(body);
    } catch (const DecodeError& e) {
        throw DecodeError(e.kind(), e.codingPath(),
                          "The record \"" + std::string(id) + "\" in the table " + std::string(table) +
                              " could not be read: " + e.description());
    }
}

// Every row of a query whose two columns are the id and the body, in order.
template <class Record>
std::vector<Record> decodeRows(SqliteStatement rows, std::string_view table) {
    std::vector<Record> out;
    while (rows.step()) out.push_back(decodeStored<Record>(table, rows.text(0), rows.text(1)));
    return out;
}

// One row as stored: its id and its JSON.
struct StoredRow {
    std::string id;
    std::string body;
};

// Reads the rows of a query whose two columns are the id and the body under
// the database's lock, then decodes them once the lock is let go: decoding
// a big table costs far more than reading it, and every other reader and
// writer waits on that lock. `query` gets the connection and gives the
// statement. Inside a transaction the lock stays held by the transaction,
// and the rows are the ones it sees.
template <class Record, class Query>
std::vector<Record> readDecoded(SqliteDatabase& database, std::string_view table, Query&& query) {
    auto rows = database.read([&](SqliteConnection& c) {
        std::vector<StoredRow> out;
        auto statement = query(c);
        while (statement.step()) out.push_back({statement.text(0), statement.text(1)});
        return out;
    });
    std::vector<Record> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        out.push_back(decodeStored<Record>(table, row.id, row.body));
        std::string().swap(row.body);
    }
    return out;
}

}  // namespace orvel
