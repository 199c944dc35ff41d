#pragma once

#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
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
template <class Record>
std::vector<Record> decodeAll(std::vector<StoredRow> rows, std::string_view table) {
    std::vector<Record> out;
    out.reserve(rows.size());
    for (auto& row : rows) {
        out.push_back(decodeStored<Record>(table, row.id, row.body));
        std::string().swap(row.body);
    }
    return out;
}

template <class Query>
std::vector<StoredRow> storedRows(SqliteConnection& c, Query&& query) {
    std::vector<StoredRow> out;
    auto statement = query(c);
    while (statement.step()) out.push_back({statement.text(0), statement.text(1)});
    return out;
}

template <class Record, class Query>
std::vector<Record> readDecoded(SqliteDatabase& database, std::string_view table, Query&& query) {
    auto rows = database.read([&](SqliteConnection& c) { return storedRows(c, query); });
    return decodeAll<Record>(std::move(rows), table);
}

// The decoded rows of one query, kept and shared by every reader for as long
// as no row of the database changed: the screens that read a whole table at
// once (the brief, Projects, People and its pass, the widget) decode it once.
// The rows are read under the database's lock and decoded after it, as
// `readDecoded` does; a reader that finds the same rows being decoded by
// another waits for that decoding rather than doing it again. Rows read
// inside a transaction are never kept nor shared (it may yet be rolled
// back), though a transaction that wrote nothing is given what is kept.
// What is kept can be let go (`release`) once nothing is likely to read it
// soon: a reader holding the rows keeps them, and the next reader reads and
// decodes them again. Thread-safe.
template <class Record>
class SharedRows {
public:
    using Rows = std::shared_ptr<const std::vector<Record>>;

    explicit SharedRows(std::string table) : table_(std::move(table)) {}

    template <class Query>
    Rows read(SqliteDatabase& database, Query&& query) const {
        SqliteDatabase::Version version;
        Rows held;
        std::shared_future<Rows> decoding;
        std::shared_ptr<std::promise<Rows>> mine;
        auto rows = database.read([&](SqliteConnection& c) {
            // The version first: rows read after it are at least as new.
            version = database.version();
            {
                std::lock_guard lock(mutex_);
                if (held_ && held_->version.sameRows(version)) {
                    held = held_->rows;
                } else if (!version.inTransaction) {
                    if (pending_ && pending_->version.sameRows(version)) {
                        decoding = pending_->rows;
                    } else {
                        mine = std::make_shared<std::promise<Rows>>();
                        pending_ = Pending{version, mine->get_future().share(), mine.get()};
                    }
                }
            }
            if (held || decoding.valid()) return std::vector<StoredRow>{};
            try {
                return storedRows(c, query);
            } catch (...) {
                settle(mine, nullptr, std::current_exception());
                throw;
            }
        });
        if (held) return held;
        if (decoding.valid()) return decoding.get();
        Rows decoded;
        try {
            decoded = std::make_shared<const std::vector<Record>>(decodeAll<Record>(std::move(rows), table_));
        } catch (...) {
            settle(mine, nullptr, std::current_exception());
            throw;
        }
        if (mine) {
            std::lock_guard lock(mutex_);
            held_ = Held{version, decoded};
        }
        settle(mine, decoded, nullptr);
        return decoded;
    }

    // Lets go of the rows kept. They are freed here, on the caller's thread
    // and outside the lock, unless a reader still holds them.
    void release() const {
        std::optional<Held> gone;
        std::lock_guard lock(mutex_);
        gone.swap(held_);
    }

private:
    struct Held {
        SqliteDatabase::Version version;
        Rows rows;
    };
    struct Pending {
        SqliteDatabase::Version version;
        std::shared_future<Rows> rows;
        const void* by;  // the decoding reader's promise
    };

    // Hands the decoding to those waiting for it, and lets it go unless a
    // newer one has taken its place.
    void settle(const std::shared_ptr<std::promise<Rows>>& mine, Rows rows, std::exception_ptr error) const {
        if (!mine) return;
        {
            std::lock_guard lock(mutex_);
            if (pending_ && pending_->by == mine.get()) pending_.reset();
        }
        if (error)
            mine->set_exception(error);
        else
            mine->set_value(std::move(rows));
    }

    std::string table_;
    mutable std::mutex mutex_;
    mutable std::optional<Held> held_;
    mutable std::optional<Pending> pending_;
};

}  // namespace orvel
