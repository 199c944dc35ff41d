#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Where the owner's projects and next actions are kept. Implementations are
// thread-safe and accept concurrent calls; every operation may throw, and a
// caller treats a failed change as not made. Listings promise no order.
class TaskRepository {
public:
    virtual ~TaskRepository() = default;

    // Every stored project; finished ones (complete, abandoned) only when asked.
    virtual std::vector<Project> projects(bool includeFinished = false) const = 0;
    virtual std::optional<Project> project(const ProjectID& id) const = 0;
    // Every stored action; completed ones only when asked.
    virtual std::vector<NextAction> actions(bool includeComplete = false) const = 0;
    virtual std::optional<NextAction> action(const TaskID& id) const = 0;

    // Adds the record, or replaces the stored one with the same id.
    virtual void save(const Project& project) = 0;
    virtual void save(const NextAction& action) = 0;
    // Saves every record of both lists, all or none: a failed batch leaves
    // the store as it was, so retrying it never duplicates anything.
    virtual void save(const std::vector<Project>& projects, const std::vector<NextAction>& actions) = 0;

    // Hands the stored action with that id to `change` and stores what it
    // made of it, as one step: no other write to the store lands between the
    // read and the write, so an edit changes only the fields it sets and two
    // edits of one action both stay. Gives the action as saved, or nothing
    // (and writes nothing) when no action has that id. When `change` throws,
    // nothing is written and the error reaches the caller. `change` runs
    // while the store is held: it must not call the store, nor change the id.
    virtual std::optional<NextAction> updateAction(const TaskID& id,
                                                   const std::function<void(NextAction&)>& change) = 0;

    // Removes the action with that id; an id that is not stored is no error.
    virtual void deleteAction(const TaskID& actionID) = 0;
};

}  // namespace orvel
