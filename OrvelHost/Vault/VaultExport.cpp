/*
 * Streams the Vault's tables out of SQLite into one JSON file, writing the punctuation by hand
 * around record bodies that are stored as JSON. VaultExport::write counts the rows, then pages
 * through each table in key order and hands the text to ExportFile, which buffers it. Nothing
 * appears at the destination until commit; an exception before that, even from the progress
 * callback, unwinds through ExportFile's destructor. Each batch is a separate read, so records
 * changed during an export may be caught before or after the change.
 */
#include "OrvelHost/Vault/VaultExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {

constexpr std::int64_t batchRows = 4096;

class ExportFile {
public:
    explicit ExportFile(const std::filesystem::path& destination) : destination_(destination) {
        const auto folder = destination.parent_path().empty() ? std::filesystem::path(".") : destination.parent_path();
        std::random_device random;
        // Only a name already taken is worth another random try; any other error would recur, so
        // it ends the loop at once.
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            temporary_ = folder / ("." + destination.filename().string() + "." + std::to_string(random()) + ".part");
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) fail("Orvel could not create a file in " + folder.string());
        ::fchmod(fd_, 0600);  // whatever the umask
    }
    ~ExportFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(temporary_.c_str());
    }

    void append(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= (1u << 20)) flush();
    }
    // Must be the last call: the order is flush, fsync, close, rename, so the destination name
    // never points at contents that failed to reach the disk.
    void commit() {
        flush();
        if (::fsync(fd_) != 0) fail("Orvel could not finish writing " + destination_.string());
        if (::close(fd_) != 0) {
            // Cleared even though close failed, so the destructor does not close the same
            // descriptor number twice.
            fd_ = -1;
            fail("Orvel could not finish writing " + destination_.string());
        }
        fd_ = -1;
        if (::rename(temporary_.c_str(), destination_.c_str()) != 0)
            fail("Orvel could not put the export at " + destination_.string());
        committed_ = true;
    }

private:
    void flush() {
        std::size_t done = 0;
        // write may accept only part of the buffer, so the loop resumes at the first unwritten
        // byte.
        while (done < buffer_.size()) {
            const auto n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("Orvel could not write " + destination_.string());
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw OrvelError(what + " (" + std::strerror(errno) + ")");
    }

    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool committed_ = false;
    std::string buffer_;
};

// The key of a table's records in the export.
std::string keyOf(const std::string& table) { return table == "actions" ? "tasks" : table; }

}  // namespace

// Serves as both the table names to query and, through keyOf, the JSON keys. A new table is
// exported only once it is listed here, and it needs a body column and a seq key.
const std::vector<std::string>& VaultExport::kinds() {
    static const std::vector<std::string> tables{"journal", "notes", "projects", "actions", "memory",
                                                 "rules", "people", "proposals", "constitution", "delegations",
                                                 "briefs", "contexts", "jobs"};
    return tables;
}

std::string VaultExport::write(const std::filesystem::path& destination, const Progress& progress) const {
    std::int64_t total = 0;
    for (const auto& table : kinds())
        total += database_->read([&](SqliteConnection& c) {
            return c.integerValue("SELECT COUNT(*) FROM " + table).value_or(0);
        });

    ExportFile file(destination);
    file.append("{\"format\":\"orvel.vault.export\",\"version\":1,\"records\":{");
    std::int64_t written = 0, journalEntries = 0;
    bool firstKind = true;
    for (const auto& table : kinds()) {
        file.append(std::string(firstKind ? "" : ",") + "\n\"" + keyOf(table) + "\":[");
        firstKind = false;
        // The constitution table has no seq column; its key is slot.
        const std::string order = table == "constitution" ? "slot" : "seq";
        const std::string sql =
            "SELECT " + order + ", body FROM " + table + " WHERE " + order + " > ?1 ORDER BY " + order + " LIMIT ?2";
        // Paging resumes after the last key seen rather than at an offset, so rows removed between
        // batches cannot make it skip others.
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        bool first = true;
        for (;;) {
            // One short hold of the database per batch.
            std::vector<std::pair<std::int64_t, std::string>> rows = database_->read([&](SqliteConnection& c) {
                std::vector<std::pair<std::int64_t, std::string>> out;
                auto statement = c.query(sql, {SqlValue(after), SqlValue(batchRows)});
                while (statement.step()) out.emplace_back(statement.integer(0), statement.text(1));
                return out;
            });
            for (const auto& [seq, body] : rows) {
                file.append(first ? "\n" : ",\n");
                // Appended unescaped, so a body that is not valid JSON would spoil the whole file.
                file.append(body);
                first = false;
                after = seq;
            }
            written += static_cast<std::int64_t>(rows.size());
            if (table == "journal") journalEntries += static_cast<std::int64_t>(rows.size());
            if (progress && !rows.empty()) progress(written, total);
            // A short batch ends the table: 5000 rows come as 4096 and then 904. Exactly 4096 rows
            // cost one more, empty read.
            if (static_cast<std::int64_t>(rows.size()) < batchRows) break;
        }
        file.append("]");
    }
    file.append("\n}}\n");
    file.commit();
    return "Wrote " + std::to_string(written) + " record" + (written == 1 ? "" : "s") + ", " +
           std::to_string(journalEntries) + " of them journal entries.";
}

}  // namespace orvel
