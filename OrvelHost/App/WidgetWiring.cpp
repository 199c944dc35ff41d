#include <iostream>

#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Widget/OrvelSnapshot.h"
#include "OrvelCore/Widget/SnapshotFile.h"
#include "OrvelCore/Widget/SnapshotWrites.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"

namespace orvel {

// After every rebuild of the day the app writes the widget's snapshot: the
// brief's counts, the overdue actions (counted from the Vault's tasks) and
// the running focus block. Counting and writing run off the screen thread, in
// the order of the rebuilds; a failure is said on the app's error output and
// the old file stays readable.
void wireWidget(OrvelApp::Parts& p) {
    auto writes = std::make_shared<SnapshotWrites>(p.executor, [](const OrvelSnapshot& snapshot) {
        const auto environment = SnapshotFile::processEnvironment();
        try {
            SnapshotFile::makingAppGroup(SnapshotFile::identifier, environment).write(snapshot);
        } catch (const std::exception& error) {
            auto folder = SnapshotFile::containerDirectory(SnapshotFile::identifier, environment);
            std::cerr << (folder ? SnapshotFile::unavailable(*folder) : std::string(error.what())) << " ("
                      << error.what() << ")\n";
        }
    });
    p.afterRebuild.push_back([&p, writes] {
        std::optional<DailyBrief> brief;
        if (p.briefModel && p.briefModel->state().hasLoaded)
            brief = p.briefModel->brief();
        else if (p.currentBrief)
            brief = p.currentBrief();
        if (!brief) return;
        auto holding = p.runningFocus ? p.runningFocus() : std::nullopt;
        std::shared_ptr<TaskRepository> tasks = p.vault ? p.vault->tasks() : nullptr;
        const auto now = p.options.clock->now();
        writes->request([brief = std::move(*brief), holding = std::move(holding), tasks, now,
                         stopping = p.stopping]() -> std::optional<OrvelSnapshot> {
            if (*stopping) return std::nullopt;
            std::int64_t overdue = 0;
            if (tasks) {
                try {
                    for (const auto& action : tasks->actions()) overdue += action.isOverdue(now) ? 1 : 0;
                } catch (const std::exception&) {
                    // Unreadable tasks count as none overdue; the brief says the rest.
                }
            }
            return OrvelSnapshot::fromBrief(brief, overdue, holding, now);
        });
    });
}

}  // namespace orvel
