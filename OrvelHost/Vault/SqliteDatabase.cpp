/*
 * Runs prepared SQL on one SQLite connection and reports its refusals as SqliteError. Opening
 * configures the connection; read and transaction then lock the database and pass the connection
 * to the caller's work. A query there goes through prepare, which finds or makes a statement,
 * binds the values and returns a SqliteStatement whose destructor gives it back. That object
 * points into the cache and the handle, so it must be gone before the work ends. depth_ chooses
 * between a real transaction and a savepoint.
 */
#include "OrvelHost/Vault/SqliteDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

constexpr int busyTimeoutMilliseconds = 5000;

// Takes the connection's latest error text, so it must run before another call on that connection
// replaces it; without a connection the code's general text is used.
[[noreturn]] void fail(sqlite3* db, int code, std::string_view what) {
    std::string message(what);
    if (db != nullptr) {
        message += ": ";
        message += sqlite3_errmsg(db);
    } else {
        message += ": ";
        message += sqlite3_errstr(code);
    }
    throw SqliteError(code, message);
}

// Binds the values in order to SQLite's parameters, which count from 1. Placeholders beyond count
// stay null, since a statement arrives here with its bindings clear; a value too many fails with
// SQLITE_RANGE.
void bindAll(sqlite3* db, sqlite3_stmt* statement, const SqlValue* parameters, std::size_t count) {
    int index = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& v = parameters[i].storage();
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (auto* i = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(statement, index, *i);
        } else if (auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(statement, index, *d);
        } else {
            const auto& s = std::get<std::string>(v);
            if (!text::isValidUtf8(s))
                throw SqliteError(SQLITE_MISMATCH, "Parameter " + std::to_string(index) + " of \"" +
                                                       sqlite3_sql(statement) +
                                                       "\" is not valid UTF-8 text, which the Vault does not keep.");
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the caller's values may be
            // temporaries that are gone before the first step. The length is passed, so a zero
            // byte does not cut the text short.
            rc = sqlite3_bind_text64(statement, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (rc != SQLITE_OK) fail(db, rc, "Binding a parameter failed");
        ++index;
    }
}

}  // namespace

SqliteError::SqliteError(int code, const std::string& message) : OrvelError(message), code_(code) {}

bool SqliteError::isBusy() const noexcept {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// ---- SqliteStatement -------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement, bool* inUse, bool owned)
    : db_(db), statement_(statement), inUse_(inUse), owned_(owned) {}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(other.statement_), inUse_(other.inUse_), owned_(other.owned_) {
    other.statement_ = nullptr;
    other.inUse_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
    if (statement_ == nullptr) return;
    if (owned_) {
        sqlite3_finalize(statement_);
        return;
    }
    // The result of sqlite3_reset only repeats an error that step has already thrown. Clearing the
    // bindings keeps old values out of the next use, and the flag is lowered last, once the
    // statement is ready for it.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    if (inUse_ != nullptr) *inUse_ = false;
}

// After false, do not step again: SQLite would reset the statement and run it from the start.
bool SqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, std::string("Running \"") + sqlite3_sql(statement_) + "\" failed");
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and change its
    // length in bytes.
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::optional<std::string> SqliteStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<std::int64_t> SqliteStatement::optionalInteger(int column) const {
    if (isNull(column)) return std::nullopt;
    return integer(column);
}

// ---- SqliteConnection ------------------------------------------------------

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached->statement);
}

// Looks the statement up by its exact SQL text. The first use prepares and caches one, and later
// uses take it again while it is free; the same SQL run inside its own loop gets a separate
// statement, finalised after use. A failed preparation leaves an empty slot that the next call
// fills.
SqliteStatement SqliteConnection::prepare(std::string_view sql, const SqlValue* parameters, std::size_t count) {
    auto& slot = cache_[std::string(sql)];
    if (!slot) slot = std::make_unique<Cached>();
    sqlite3_stmt* statement = nullptr;
    bool owned = false;
    if (slot->statement != nullptr && !slot->inUse) {
        statement = slot->statement;
    } else {
        const auto flags = slot->statement == nullptr ? SQLITE_PREPARE_PERSISTENT : 0u;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &statement, &tail);
        if (rc != SQLITE_OK) fail(db_, rc, std::string("Preparing \"") + std::string(sql) + "\" failed");
        if (statement == nullptr) throw SqliteError(SQLITE_MISUSE, "An empty statement was prepared.");
        if (slot->statement == nullptr) {
            slot->statement = statement;
        } else {
            // The cached one is still being stepped through by an outer query.
            owned = true;
        }
    }
    // The result exists before binding so that, when bindAll throws, its destructor frees the
    // cached statement for reuse or finalises a separate one.
    SqliteStatement result(db_, statement, owned ? nullptr : &slot->inUse, owned);
    if (!owned) slot->inUse = true;
    bindAll(db_, statement, parameters, count);
    return result;
}

std::int64_t SqliteConnection::execute(std::string_view sql, std::initializer_list<SqlValue> parameters) {
    auto statement = prepare(sql, parameters.begin(), parameters.size());
    while (statement.step()) {
    }
    return sqlite3_changes64(db_);
}

std::int64_t SqliteConnection::execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    auto statement = prepare(sql, parameters.data(), parameters.size());
    while (statement.step()) {
    }
    return sqlite3_changes64(db_);
}

SqliteStatement SqliteConnection::query(std::string_view sql, std::initializer_list<SqlValue> parameters) {
    return prepare(sql, parameters.begin(), parameters.size());
}

SqliteStatement SqliteConnection::query(std::string_view sql, const std::vector<SqlValue>& parameters) {
    return prepare(sql, parameters.data(), parameters.size());
}

std::optional<std::int64_t> SqliteConnection::integerValue(std::string_view sql,
                                                           std::initializer_list<SqlValue> parameters) {
    auto statement = prepare(sql, parameters.begin(), parameters.size());
    if (!statement.step()) return std::nullopt;
    return statement.optionalInteger(0);
}

std::optional<std::string> SqliteConnection::textValue(std::string_view sql,
                                                       std::initializer_list<SqlValue> parameters) {
    auto statement = prepare(sql, parameters.begin(), parameters.size());
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

// ---- SqliteDatabase --------------------------------------------------------

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& file, Mode mode) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (mode == Mode::create) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw SqliteError(rc, message);
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        // SQLite falls back to reading when it may not write; every save
        // would then fail, so say why now.
        std::string reason = "it could not be opened for writing";
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            ::close(fd);
        } else {
            reason = std::strerror(errno);
        }
        sqlite3_close_v2(db);
        throw SqliteError(SQLITE_READONLY, file.string() + " can be read but not written (" + reason + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMilliseconds);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // From here the database object owns the handle, so a throw from the checks below closes it.
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(db));
    // Reading the schema is what finds a file that is not a database.
    database->read([](SqliteConnection& c) {
        c.integerValue("SELECT count(*) FROM sqlite_schema");
        // These settings run through read rather than transaction: inside a transaction SQLite
        // refuses the change to WAL and ignores foreign_keys. Foreign keys are set per connection,
        // so each open has to ask again.
        c.textValue("PRAGMA journal_mode = WAL");
        c.execute("PRAGMA synchronous = FULL");
        c.execute("PRAGMA foreign_keys = ON");
    });
    return database;
}

SqliteDatabase::SqliteDatabase(sqlite3* db) : db_(db), connection_(new SqliteConnection(db)) {}

SqliteDatabase::~SqliteDatabase() {
    // The cached statements are finalised first, as SQLite keeps a closed connection alive while
    // any of its statements remain.
    connection_.reset();
    sqlite3_close_v2(db_);
}

std::string SqliteDatabase::journalMode() {
    return read([](SqliteConnection& c) { return c.textValue("PRAGMA journal_mode").value_or(""); });
}

SqliteDatabase::Version SqliteDatabase::version() {
    std::lock_guard lock(mutex_);
    return {sqlite3_total_changes64(db_), connection_->integerValue("PRAGMA data_version").value_or(-1), depth_ > 0};
}

void SqliteDatabase::begin() {
    if (depth_ == 0) {
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
        // before the work has run, and not at its first write.
        connection_->execute("BEGIN IMMEDIATE");
    } else {
        // A repeated savepoint name means the most recent one to SQLite, so the same name serves
        // at each deeper level.
        connection_->execute("SAVEPOINT nested");
    }
    ++depth_;
}

// When COMMIT throws, depth_ keeps its value, and the rollback that transaction then calls closes
// the same level.
void SqliteDatabase::commit() {
    if (depth_ == 1) {
        connection_->execute("COMMIT");
    } else {
        connection_->execute("RELEASE SAVEPOINT nested");
    }
    --depth_;
}

void SqliteDatabase::rollback() noexcept {
    try {
        if (depth_ == 1) {
            // Some errors, such as a full disk, can make SQLite roll back by itself; a second
            // ROLLBACK would then fail.
            if (!sqlite3_get_autocommit(db_)) connection_->execute("ROLLBACK");
        } else {
            // ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE must follow to
            // drop it.
            connection_->execute("ROLLBACK TO SAVEPOINT nested");
            connection_->execute("RELEASE SAVEPOINT nested");
        }
    } catch (...) {
        // The transaction is gone either way; the original error is the one to report.
    }
    --depth_;
}

}  // namespace orvel
