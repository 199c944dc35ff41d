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

}  // namespace orvel
