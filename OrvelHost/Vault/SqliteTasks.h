#pragma once

#include <memory>

#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"
#include "OrvelHost/Vault/StoredRecord.h"

namespace orvel {

// Projects and next actions in the Vault's record store, listed in the order
// each was first saved. A batch save is one transaction, and so is an
// action's update, its read included.
class SqliteTasks : public TaskRepository {
public:
    explicit SqliteTasks(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<Project> projects(bool includeFinished = false) const override;
    std::optional<Project> project(const ProjectID& id) const override;
    std::vector<NextAction> actions(bool includeComplete = false) const override;
    std::optional<NextAction> action(const TaskID& id) const override;

    void save(const Project& project) override;
    void save(const NextAction& action) override;
    void save(const std::vector<Project>& projects, const std::vector<NextAction>& actions) override;

    std::optional<NextAction> updateAction(const TaskID& id, const std::function<void(NextAction&)>& change) override;
    void deleteAction(const TaskID& actionID) override;

    // Lets go of the lists kept decoded; the next read decodes them again.
    void releaseShared() const;

private:
    std::shared_ptr<SqliteDatabase> database_;
    // The lists every screen reads whole, decoded once while nothing changed.
    SharedRows<Project> projects_{"projects"}, openProjects_{"projects"};
    SharedRows<NextAction> actions_{"actions"}, openActions_{"actions"};
};

}  // namespace orvel
