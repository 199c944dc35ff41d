#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

class TaskRepository;

struct BriefModelState {
    DailyBrief brief{};
    bool isLoading = false;  // a build started by the model is running
    bool hasLoaded = false;  // a build finished since construction or the last new closure
    OfficeDirectory offices = OfficeDirectory::builtInsOnly();

    friend bool operator==(const BriefModelState&, const BriefModelState&) = default;
};

// The day's brief for every screen that shows it (Today, the tray panel,
// the miss ledger). It does not know how a brief is made: the host hands it
// a build closure, which runs off the screen thread through the executor
// and is given the office directory in force when the build starts.
//
// Every build carries a generation: a result that arrives after a newer
// build began is dropped, and `isLoading` clears only with the newest, so a
// slow old build never overwrites a fresh one. Lives on the screen thread.
class BriefModel final : public Observable<BriefModelState> {
public:
    // Cannot fail; runs on a worker.
    using Build = std::function<DailyBrief(const OfficeDirectory&)>;
    using Done = std::function<void()>;

    BriefModel(DailyBrief initial, Build build, std::shared_ptr<Executor> executor);
    ~BriefModel() { *alive_ = false; }

    const DailyBrief& brief() const { return state().brief; }
    bool isLoading() const { return state().isLoading; }
    bool hasLoaded() const { return state().hasLoaded; }
    const OfficeDirectory& offices() const { return state().offices; }

    // The directory the next build is given; starts no build.
    void setOffices(OfficeDirectory offices);
    // Makes a new closure from the task store and forgets that a build has
    // finished; the brief on show stays and nothing starts.
    void attachTasks(std::shared_ptr<TaskRepository> tasks, const std::function<Build(std::shared_ptr<TaskRepository>)>& make);
    // Builds once: nothing while a build runs or after one has finished.
    // `done` runs on the screen thread when the build this call started
    // has been stored or dropped (at once when nothing was started).
    void loadIfNeeded(Done done = {});
    // Builds again, whatever is running.
    void reload(Done done = {});
    // Puts the changed copy in the place of the first item with its id;
    // nothing when no item has it.
    void replace(const BriefItem& item);

    // Builds started so far (tests and the benchmark look at it).
    std::uint64_t buildsStarted() const { return generation_; }
    // Counts the changes to the brief, `hasLoaded` or the offices: a screen
    // that shows only those skips a change of `isLoading` alone without
    // comparing the brief.
    std::uint64_t briefChanges() const { return briefChanges_; }

private:
    void startBuild(Done done);

    Build build_;
    std::shared_ptr<Executor> executor_;
    std::uint64_t generation_ = 0;
    std::uint64_t briefChanges_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
