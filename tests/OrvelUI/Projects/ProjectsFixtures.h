/*
 * Builds the records and the model that the projects tests start from. A test fills an in-memory
 * store, hands it to the harness, loads, and then makes edits that run to their end on a manual
 * executor, while journal events and change calls are recorded. All times hang on one fixed
 * moment, with records dated before it so that a fresh edit stamp stands out.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {

// Inline, because more than one test file includes this header.
inline const Instant projectsNow = at("2026-12-16T09:30:00Z");

// Dated a day back, so a project written during a test can be told from one that was there before.
inline Project makeProject(const std::string& id, const std::string& name, const std::string& office = "chiefOfStaff",
                           ProjectStatus status = ProjectStatus::active,
                           Sensitivity sensitivity = Sensitivity::general) {
    return Project{.id = ProjectID(id),
                   .name = name,
                   .status = status,
                   .office = Office(office),
                   .sensitivity = sensitivity,
                   .createdAt = projectsNow - 86400,
                   .modifiedAt = projectsNow - 86400};
}

// Without a project the task is unfiled. The office is given separately and is not taken from the
// project named.
inline NextAction makeAction(const std::string& id, const std::string& title,
                             std::optional<std::string> project = std::nullopt,
                             const std::string& office = "chiefOfStaff") {
    return NextAction{.id = TaskID(id),
                      .title = title,
                      .project = project ? std::optional(ProjectID(*project)) : std::nullopt,
                      .office = Office(office),
                      .createdAt = projectsNow - 3600,
                      .modifiedAt = projectsNow - 3600};
}

// A projects model over an in-memory store, run by a manual executor, with
// the journal and the change callback recorded.
struct ProjectsHarness {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(projectsNow);
    std::shared_ptr<InMemoryTasks> store;
    std::vector<OrvelEvent> events;
    int changes = 0;
    std::unique_ptr<ProjectsModel> model;

    // With attached false the model gets no store, but the harness keeps it, so a test can fill it
    // and attach it later.
    explicit ProjectsHarness(std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>(),
                             bool attached = true)
        : store(std::move(tasks)) {
        // The callbacks hold this harness's address, so it must stay where it was built; moving it
        // would leave them pointing at the old object.
        model = std::make_unique<ProjectsModel>(
            attached ? store : nullptr, [this](const OrvelEvent& e) { events.push_back(e); }, [this] { ++changes; },
            executor, clock, Calendar("UTC", "en_US"));
    }

    void load() {
        model->reload();
        executor->runAll();
    }

    // Runs one write to the end and answers what it returned.
    template <class Call>
    std::optional<bool> write(Call&& call) {
        // Stays empty if the callback is not called, which keeps "no answer" apart from an answer
        // of false.
        std::optional<bool> result;
        call(*model, [&](bool r) { result = r; });
        executor->runAll();
        return result;
    }
};

}  // namespace orvel::testing
