/*
 * Stores each job as one JSON row, written by an upsert and read back either singly by id or as a
 * whole list through the shared decoding helpers.
 */
#include "OrvelHost/Vault/SqliteJobs.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

std::vector<AgentJob> SqliteJobs::jobs() {
    return database_->read([](SqliteConnection& c) {
        // Rows are decoded while the read is still open, and one that fails to decode fails the
        // whole list.
        return decodeRows<AgentJob>(c.query("SELECT id, body FROM jobs ORDER BY seq"), "jobs");
    });
}

std::optional<AgentJob> SqliteJobs::job(const AgentJobID& id) {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM jobs WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    return decodeStored<AgentJob>("jobs", id.rawValue, *body);
}

void SqliteJobs::save(const AgentJob& job) {
    const auto body = encodeJson(job);
    database_->transaction([&](SqliteConnection& c) {
        // The update leaves seq alone, so saving a job again does not move it.
        c.execute("INSERT INTO jobs (id, body) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET body = excluded.body",
                  {job.id.rawValue, body});
    });
}

}  // namespace orvel
