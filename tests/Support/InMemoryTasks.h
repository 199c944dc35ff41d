#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Records/TaskRepository.h"

namespace orvel::testing {

// The reference task store: records kept in memory in the order first saved.
// `failWith` makes every later operation throw until cleared, so callers'
// error paths can be tested.
class InMemoryTasks final : public TaskRepository {
public:
    InMemoryTasks() = default;
    InMemoryTasks(std::vector<Project> projects, std::vector<NextAction> actions);

    std::vector<Project> projects(bool includeFinished = false) const override;
    std::optional<Project> project(const ProjectID& id) const override;
    std::vector<NextAction> actions(bool includeComplete = false) const override;
    std::optional<NextAction> action(const TaskID& id) const override;

    void save(const Project& project) override;
    void save(const NextAction& action) override;
    void save(const std::vector<Project>& projects, const std::vector<NextAction>& actions) override;
    std::optional<NextAction> updateAction(const TaskID& id, const std::function<void(NextAction&)>& change) override;
    void deleteAction(const TaskID& actionID) override;

    // A message to fail every operation with (an OrvelError); nullopt heals.
    void failWith(std::optional<std::string> message);

private:
    void checkFailure() const;

    mutable std::mutex mutex_;
    std::vector<Project> projects_;
    std::vector<NextAction> actions_;
    std::optional<std::string> failure_;
};

}  // namespace orvel::testing
