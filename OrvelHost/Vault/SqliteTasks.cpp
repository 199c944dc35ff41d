/*
 * Stores projects and next actions in two tables, each row holding JSON and one done flag. Whole
 * lists come from shared decoded copies, while single records are read from the database by id.
 * Saves turn records into rows before opening a transaction; updating an action instead reads,
 * changes and encodes it inside one.
 */
#include "OrvelHost/Vault/SqliteTasks.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

namespace {

// Encoded before any write, so a record that cannot be written changes nothing.
struct Row {
    std::string id;
    // Means finished for a project and complete for an action. Nothing in the row tells which it
    // is, so it must go to the matching store function.
    bool flag;
    std::string body;
};

Row row(const Project& p) { return {p.id.rawValue, p.isFinished(), encodeJson(p)}; }
Row row(const NextAction& a) { return {a.id.rawValue, a.isComplete(), encodeJson(a)}; }

void storeProject(SqliteConnection& c, const Row& r) {
    c.execute("INSERT INTO projects (id, finished, body) VALUES (?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET finished = excluded.finished, body = excluded.body",
              {r.id, r.flag, r.body});
}

void storeAction(SqliteConnection& c, const Row& r) {
    c.execute("INSERT INTO actions (id, complete, body) VALUES (?, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET complete = excluded.complete, body = excluded.body",
              {r.id, r.flag, r.body});
}

// The statement must select the body and take the id as its one parameter. The table name is used
// only in the decoding error.
template <class Record>
std::optional<Record> readOne(SqliteDatabase& database, std::string_view sql, std::string_view table,
                              const std::string& id) {
    auto body = database.read([&](SqliteConnection& c) { return c.textValue(sql, {id}); });
    if (!body) return std::nullopt;
    return decodeStored<Record>(table, id, *body);
}

}  // namespace

std::vector<Project> SqliteTasks::projects(bool includeFinished) const {
    const std::string_view sql = includeFinished ? "SELECT id, body FROM projects ORDER BY seq"
                                                 : "SELECT id, body FROM projects WHERE finished = 0 ORDER BY seq";
    // Each variant of the query needs its own shared list, because a shared list compares only the
    // database version, not the query. With one for both, a call for open projects could be given
    // the finished ones too.
    return *(includeFinished ? projects_ : openProjects_).read(*database_, [&](SqliteConnection& c) {
        return c.query(sql);
    });
}

std::optional<Project> SqliteTasks::project(const ProjectID& id) const {
    return readOne<Project>(*database_, "SELECT body FROM projects WHERE id = ?", "projects", id.rawValue);
}

std::vector<NextAction> SqliteTasks::actions(bool includeComplete) const {
    const std::string_view sql = includeComplete ? "SELECT id, body FROM actions ORDER BY seq"
                                                 : "SELECT id, body FROM actions WHERE complete = 0 ORDER BY seq";
    // Paired with its query in the same way as the project lists.
    return *(includeComplete ? actions_ : openActions_).read(*database_, [&](SqliteConnection& c) {
        return c.query(sql);
    });
}

void SqliteTasks::releaseShared() const {
    // Two loops are needed as the two record types give different pointer types. Readers already
    // holding a list keep it.
    for (const auto* rows : {&projects_, &openProjects_}) rows->release();
    for (const auto* rows : {&actions_, &openActions_}) rows->release();
}

std::optional<NextAction> SqliteTasks::action(const TaskID& id) const {
    return readOne<NextAction>(*database_, "SELECT body FROM actions WHERE id = ?", "actions", id.rawValue);
}

void SqliteTasks::save(const Project& project) {
    const auto r = row(project);
    database_->transaction([&](SqliteConnection& c) { storeProject(c, r); });
}

void SqliteTasks::save(const NextAction& action) {
    const auto r = row(action);
    database_->transaction([&](SqliteConnection& c) { storeAction(c, r); });
}

void SqliteTasks::save(const std::vector<Project>& projects, const std::vector<NextAction>& actions) {
    // Both lists are encoded in full first, so a failure in the last action leaves the projects
    // unwritten as well.
    std::vector<Row> projectRows, actionRows;
    for (const auto& p : projects) projectRows.push_back(row(p));
    for (const auto& a : actions) actionRows.push_back(row(a));
    database_->transaction([&](SqliteConnection& c) {
        for (const auto& r : projectRows) storeProject(c, r);
        for (const auto& r : actionRows) storeAction(c, r);
    });
}

std::optional<NextAction> SqliteTasks::updateAction(const TaskID& id,
                                                    const std::function<void(NextAction&)>& change) {
    return database_->transaction([&](SqliteConnection& c) -> std::optional<NextAction> {
        const auto body = c.textValue("SELECT body FROM actions WHERE id = ?", {id.rawValue});
        // For an unknown id the callback is not run and nothing is written.
        if (!body) return std::nullopt;
        auto action = decodeStored<NextAction>("actions", id.rawValue, *body);
        // Runs inside the transaction, so other work on the database may wait for it. If it
        // throws, the store below is not reached.
        change(action);
        // The key is taken from the changed action, so the callback must leave the id alone for
        // the same row to be rewritten.
        storeAction(c, row(action));
        return action;
    });
}

void SqliteTasks::deleteAction(const TaskID& actionID) {
    // An id with no row deletes nothing and is not reported.
    database_->transaction([&](SqliteConnection& c) { c.execute("DELETE FROM actions WHERE id = ?", {actionID.rawValue}); });
}

}  // namespace orvel
