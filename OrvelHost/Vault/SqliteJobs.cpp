#include "OrvelHost/Vault/SqliteJobs.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::vector<AgentJob> SqliteJobs::jobs() {
    return database_->read([](SqliteConnection& c) {
        std::vector<AgentJob> out;
        auto rows = c.query("SELECT body FROM jobs ORDER BY seq");
        while (rows.step()) out.push_back(decodeJson<AgentJob>(rows.text(0)));
        return out;
    });
}

std::optional<AgentJob> SqliteJobs::job(const AgentJobID& id) {
    auto body = database_->read(
        [&](SqliteConnection& c) { return c.textValue("SELECT body FROM jobs WHERE id = ?", {id.rawValue}); });
    if (!body) return std::nullopt;
    return decodeJson<AgentJob>(*body);
}

void SqliteJobs::save(const AgentJob& job) {
    const auto body = encodeJson(job);
    database_->transaction([&](SqliteConnection& c) {
        c.execute("INSERT INTO jobs (id, body) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET body = excluded.body",
                  {job.id.rawValue, body});
    });
}

}  // namespace orvel
