#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/ProjectPortfolio.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct ProjectsState {
    // Shared, never changed in place: a new read brings a new portfolio, so
    // listeners hear of every read and copies of the state stay cheap.
    std::shared_ptr<const ProjectPortfolio> portfolio = std::make_shared<const ProjectPortfolio>();
    bool isReady = false;  // a task store is attached
    bool isLoading = false;
    std::optional<OrvelFailure> failure{};
    bool hasRead = false;  // the last read succeeded
    OfficeDirectory offices = OfficeDirectory::builtInsOnly();
    std::optional<Office> officeFilter{};
    std::optional<ProjectStatus> statusFilter{};
    bool showsCompleted = false;
    std::string draftTitle{};  // the quick-add field

    friend bool operator==(const ProjectsState&, const ProjectsState&) = default;
};

// The owner's own task system as the Projects screen shows it: projects and
// next actions read from the task store into a portfolio, filtered for the
// screen and summed up in one headline, and the owner's edits. Every edit
// that the store accepts is journaled as one sentence, read back and handed
// to `onChange`; a refused one changes nothing and becomes `failure`. Store
// calls run through the executor; everything else on the screen thread.
class ProjectsModel final : public Observable<ProjectsState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    using OnChange = std::function<void()>;
    // Called on the screen thread with whether the store took the write.
    using Done = std::function<void(bool)>;

    ProjectsModel(std::shared_ptr<TaskRepository> tasks, RecordEvent recordEvent, OnChange onChange,
                  std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock,
                  Calendar calendar = Calendar::current());

    // The store once the Vault opens; the next loadIfNeeded reads it.
    void attach(std::shared_ptr<TaskRepository> tasks);

    const ProjectPortfolio& portfolio() const { return *state().portfolio; }
    bool isReady() const { return state().isReady; }

    void loadIfNeeded(std::function<void()> then = {});
    void reload(std::function<void()> then = {});

    void setOffices(OfficeDirectory offices);
    void setOfficeFilter(std::optional<Office> office);
    void setStatusFilter(std::optional<ProjectStatus> status);
    void setShowsCompleted(bool shows);
    void setDraftTitle(std::string text);
    // Lists everything, so a project or task opened from elsewhere shows.
    void clearFiltersForReveal();
    void dismissFailure();

    // The entries that pass the filters, in portfolio order.
    std::vector<const ProjectPortfolio::Entry*> visible(Instant now) const;
    std::vector<const ProjectPortfolio::Entry*> visible() const { return visible(clock_->now()); }
    std::string headline(Instant now) const;
    std::string headline() const { return headline(clock_->now()); }
    // The same, of a state taken from a model (any thread).
    static std::vector<const ProjectPortfolio::Entry*> visible(const ProjectsState& state, Instant now);
    static std::string headline(const ProjectsState& state, Instant now);
    // Entries of the whole portfolio with that derived status.
    std::size_t count(ProjectStatus status, Instant now) const;
    // The project of the first entry holding the task.
    std::optional<ProjectID> project(const TaskID& task) const;

    void addProject(const std::string& name, const Office& office, Done done = {});
    // Takes the title from `draftTitle`; no project files it in the inbox.
    void addAction(const std::optional<ProjectID>& project, Done done = {});
    void toggleComplete(const NextAction& action, Done done = {});
    void setFlagged(const NextAction& action, bool flagged, Done done = {});
    void setDue(const NextAction& action, std::optional<Instant> due, Done done = {});
    void move(const NextAction& action, const std::optional<ProjectID>& project, Done done = {});
    void deleteAction(const NextAction& action, Done done = {});

private:
    struct Write {
        std::string sentence;
        std::string action;
        std::string verb;
        std::optional<std::string> preserved;
        std::function<void(TaskRepository&)> apply;
    };
    void write(Write w, Done done, std::function<void()> afterSuccess = {});
    OrvelFailure failure(FailureSeverity severity, std::string summary, std::string detail,
                         std::string recovery, std::optional<std::string> preserved) const;
    // The write of an edit: the edit's time, then `change`, applied to the
    // action as stored; fails when the action is gone.
    std::function<void(TaskRepository&)> edit(const NextAction& action, std::function<void(NextAction&)> change) const;

    std::shared_ptr<TaskRepository> tasks_;
    RecordEvent recordEvent_;
    OnChange onChange_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    bool hasLoaded_ = false;
    unsigned long readGeneration_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel
