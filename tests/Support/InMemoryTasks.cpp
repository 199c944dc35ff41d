/*
 * Keeps projects and next actions in two vectors behind one mutex, and hands out copies. Reads and
 * writes check for an injected failure right after locking, so a refused call changes nothing.
 * Single saves edit the vectors directly, while the batch save and the action update work on
 * copies and commit at the end, so an error midway leaves the stored records as they were.
 */
#include "Support/InMemoryTasks.h"

#include <algorithm>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {
namespace {

// Replaces the record with the same id in place, or appends it, which keeps the order of first
// saving. Works for any copyable type with a comparable `id`; the caller must hold the mutex when
// passing a stored vector.
template <class Record>
void upsert(std::vector<Record>& records, const Record& record) {
    auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == record.id; });
    if (it == records.end())
        records.push_back(record);
    else
        *it = record;
}

}  // namespace

InMemoryTasks::InMemoryTasks(std::vector<Project> projects, std::vector<NextAction> actions) {
    // Seeds through the batch save, so if an id is repeated in a list the last record wins but
    // keeps the first one's place.
    save(projects, actions);
}

void InMemoryTasks::checkFailure() const {
    if (failure_) throw OrvelError(*failure_);
}

std::vector<Project> InMemoryTasks::projects(bool includeFinished) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    std::vector<Project> out;
    // Finished projects are hidden only from this list; the lookup by id still returns them.
    for (const auto& p : projects_)
        if (includeFinished || !p.isFinished()) out.push_back(p);
    return out;
}

std::optional<Project> InMemoryTasks::project(const ProjectID& id) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    for (const auto& p : projects_)
        if (p.id == id) return p;
    return std::nullopt;
}

std::vector<NextAction> InMemoryTasks::actions(bool includeComplete) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    std::vector<NextAction> out;
    for (const auto& a : actions_)
        if (includeComplete || !a.isComplete()) out.push_back(a);
    return out;
}

std::optional<NextAction> InMemoryTasks::action(const TaskID& id) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    for (const auto& a : actions_)
        if (a.id == id) return a;
    return std::nullopt;
}

void InMemoryTasks::save(const Project& project) {
    std::lock_guard lock(mutex_);
    checkFailure();
    upsert(projects_, project);
}

void InMemoryTasks::save(const NextAction& action) {
    std::lock_guard lock(mutex_);
    checkFailure();
    upsert(actions_, action);
}

void InMemoryTasks::save(const std::vector<Project>& projects, const std::vector<NextAction>& actions) {
    std::lock_guard lock(mutex_);
    checkFailure();
    // Build the new state aside and commit it in one step.
    auto nextProjects = projects_;
    auto nextActions = actions_;
    for (const auto& p : projects) upsert(nextProjects, p);
    for (const auto& a : actions) upsert(nextActions, a);
    // All copying that could throw is done by now. The two moves run under the same lock, so no
    // reader sees new projects beside old actions.
    projects_ = std::move(nextProjects);
    actions_ = std::move(nextActions);
}

std::optional<NextAction> InMemoryTasks::updateAction(const TaskID& id,
                                                      const std::function<void(NextAction&)>& change) {
    std::lock_guard lock(mutex_);
    checkFailure();
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const NextAction& a) { return a.id == id; });
    // For an unknown id `change` is never run and nothing is added.
    if (it == actions_.end()) return std::nullopt;
    // The mutex stays held from this read to the write back, so no concurrent save is lost in
    // between. It is not recursive, so `change` must not call this store.
    auto action = *it;
    change(action);  // changes a copy: a throw leaves the stored one
    *it = action;
    // Returns the action as it was stored, so the caller needs no second read that might already
    // see a later change.
    return action;
}

void InMemoryTasks::deleteAction(const TaskID& actionID) {
    std::lock_guard lock(mutex_);
    checkFailure();
    // An unknown id removes nothing and is no error.
    std::erase_if(actions_, [&](const NextAction& a) { return a.id == actionID; });
}

void InMemoryTasks::failWith(std::optional<std::string> message) {
    // Takes the lock but skips the failure check; otherwise a failing store could not be healed.
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

}  // namespace orvel::testing
