#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "OrvelUI/Projects/ProjectsPresenter.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// The Projects screen's own state and rules, one per screen on show: the
// open cards, the new-project sheet, the held-back list and the reveal that
// follows a navigation to a project or a task. The reveal waits 80 ms, asks
// the view to scroll (a project to the top, a task to the centre) and rings
// the row for 4 s, all on the injected scheduler; a newer project or task
// focus replaces a reveal under way. A change of company clears the office
// filter. It also makes the page the view draws: over thousands of projects
// that is real work, so with an executor it runs there, the newest page
// wins and the last one stays on show meanwhile. Lives on the screen thread.
class ProjectsScreenModel final : public Observable<ProjectsScreenState> {
public:
    enum class ScrollTo { top, centre };
    using Scroll = std::function<void(const std::string& rowID, ScrollTo where)>;

    static constexpr TimeInterval revealDelay = 0.08;
    static constexpr TimeInterval ringDuration = 4;

    // Without an executor the page is made on the spot.
    ProjectsScreenModel(ProjectsModel& model, OrvelNavigator& navigator, CompanyModeModel& mode,
                        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<Executor> executor = nullptr);
    ~ProjectsScreenModel();

    // Set by the view; asked to scroll once the reveal's row is listed.
    void onScroll(Scroll scroll) { scroll_ = std::move(scroll); }

    // The screen came on show: reads once and acts on a pending focus.
    void appeared();
    // Acts on the navigator's focus when it asks for a project or a task.
    void followFocus();

    // Makes the page from the model's state, this screen's and the company
    // lens as they are now; it lands in `page`.
    void present(Instant now, const Calendar& calendar);

    void toggleExpanded(const ProjectID& project);
    void toggleHeld();

    void openNewProject();
    void setNewProjectName(std::string name);
    void setNewProjectOffice(Office office);
    void cancelNewProject();
    // "Create" is offered only for a name with something besides spaces and tabs.
    bool canCreate() const;
    void create();

private:
    ProjectsModel& model_;
    OrvelNavigator& navigator_;
    CompanyModeModel& mode_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Executor> executor_;
    std::uint64_t presentGeneration_ = 0;
    Scroll scroll_;
    unsigned long revealRun_ = 0;
    std::shared_ptr<ScheduledAction> scrollTimer_;
    std::shared_ptr<ScheduledAction> ringTimer_;
    std::optional<Office> lensOffice_;
    Subscription navigatorSubscription_;
    Subscription modeSubscription_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel
