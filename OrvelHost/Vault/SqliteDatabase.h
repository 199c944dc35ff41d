#pragma once

// A small layer over SQLite 3. Every statement is prepared and every value
// reaches it as a bound parameter: SQL text only ever comes from constants
// in this module, never from a record or from the owner.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "OrvelCore/Support/Errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvel {

// SQLite refused something. The message is SQLite's own, with the statement
// it concerned; it never holds a bound value.
class SqliteError : public OrvelError {
public:
    SqliteError(int code, const std::string& message);
    // The extended result code.
    int code() const noexcept { return code_; }
    // Another connection held the database for longer than the busy timeout.
    bool isBusy() const noexcept;

private:
    int code_;
};

// One bound parameter: null, an integer, a real number or a text. A text
// must be valid UTF-8; binding one that is not fails, so that a key column
// never holds bytes that differ from the stored JSON beside it.
class SqlValue {
public:
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : value_(static_cast<std::int64_t>(v)) {}
    SqlValue(std::int64_t v) : value_(v) {}
    SqlValue(double v) : value_(v) {}
    SqlValue(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    SqlValue(const char* v) : value_(std::string(v)) {}
    SqlValue(std::string_view v) : value_(std::string(v)) {}
    SqlValue(std::string v) : value_(std::move(v)) {}
    template <class T>
    SqlValue(const std::optional<T>& v) {
        if (v) *this = SqlValue(*v);
    }

    using Storage = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
    const Storage& storage() const { return value_; }

private:
    Storage value_{nullptr};
};

// A statement being run: step through its rows and read their columns.
// Resets the statement when it goes out of scope.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Moves to the next row; false when there is none left.
    bool step();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, bool* inUse, bool owned);

    sqlite3* db_;
    sqlite3_stmt* statement_;
    bool* inUse_;  // the cache's busy flag; null for a statement of its own
    bool owned_;   // finalised here rather than kept in the cache
};

// The open connection, handed to the work given to SqliteDatabase while its
// lock is held. Not to be kept beyond that work.
class SqliteConnection {
public:
    ~SqliteConnection();

    // Runs a statement that returns no rows; gives the number of rows it changed.
    std::int64_t execute(std::string_view sql, std::initializer_list<SqlValue> parameters = {});
    std::int64_t execute(std::string_view sql, const std::vector<SqlValue>& parameters);
    // Starts a query; step through its rows.
    SqliteStatement query(std::string_view sql, std::initializer_list<SqlValue> parameters = {});
    SqliteStatement query(std::string_view sql, const std::vector<SqlValue>& parameters);
    // The first column of the first row, if there is a row.
    std::optional<std::int64_t> integerValue(std::string_view sql, std::initializer_list<SqlValue> parameters = {});
    std::optional<std::string> textValue(std::string_view sql, std::initializer_list<SqlValue> parameters = {});

private:
    friend class SqliteDatabase;
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    SqliteStatement prepare(std::string_view sql, const SqlValue* parameters, std::size_t count);

    struct Cached {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    sqlite3* db_;
    std::unordered_map<std::string, std::unique_ptr<Cached>> cache_;
};

// One SQLite database file in WAL mode with a busy timeout. Every call runs
// under one lock, so the database may be used from many threads at once;
// transactions nest as savepoints on the thread that holds them.
class SqliteDatabase {
public:
    enum class Mode {
        openExisting,  // fails when the file is missing
        create,        // makes the file when it is missing
    };

    // Opens the file and checks that it is a database that can be written.
    // Throws SqliteError, also when the file can only be read.
    static std::unique_ptr<SqliteDatabase> open(const std::filesystem::path& file, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs `work` with the connection under the lock.
    template <class Work>
    decltype(auto) read(Work&& work) {
        std::lock_guard lock(mutex_);
        return std::forward<Work>(work)(*connection_);
    }

    // Runs `work` in a transaction: all of it is committed, or, when it
    // throws, none of it is and the error is passed on.
    template <class Work>
    decltype(auto) transaction(Work&& work) {
        std::lock_guard lock(mutex_);
        begin();
        try {
            if constexpr (std::is_void_v<decltype(work(*connection_))>) {
                std::forward<Work>(work)(*connection_);
                commit();
            } else {
                decltype(auto) result = std::forward<Work>(work)(*connection_);
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // The journal mode in force ("wal" once open).
    std::string journalMode();

    // What a reading kept for later is checked against. `changes` grows with
    // every row written through this connection (also when that write is
    // rolled back after), `others` whenever another connection commits; a
    // reading taken at an equal version is the one a new read would give.
    struct Version {
        std::int64_t changes = -1;
        std::int64_t others = -1;
        bool inTransaction = false;  // the version of rows that may yet be rolled back
        bool sameRows(const Version& other) const { return changes == other.changes && others == other.others; }
    };
    Version version();

private:
    explicit SqliteDatabase(sqlite3* db);
    void begin();
    void commit();
    void rollback() noexcept;

    std::recursive_mutex mutex_;
    sqlite3* db_;
    std::unique_ptr<SqliteConnection> connection_;
    int depth_ = 0;
};

}  // namespace orvel
