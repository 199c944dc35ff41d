#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "OrvelUI/Projects/ProjectsPresenter.h"
#include "OrvelUI/Projects/ProjectsScreenModel.h"

class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

class ProjectRowsModel;

// The "Projects & Tasks" section: header, failure banner, quick add, the
// filter bar and held-back note over the project list, and the line on who
// owns the data. Every change goes to the projects model; the screen's own
// state lives in its ProjectsScreenModel. Object names: "projectsView",
// "projectsHeadline", "projectsNewProject", "projectsRefresh",
// "projectsLoading", "projectsFailure", "projectsFailureRecovery",
// "projectsDismiss", "projectsQuickAdd", "projectsQuickAddHint",
// "projectsState", "statusChip:<title>", "projectsShowFinished",
// "officeChip:<title>", "projectsList", "newProjectSheet" (with
// "newProjectName", "newProjectOffice", "newProjectProblem",
// "newProjectCreate", "newProjectCancel").
class ProjectsView final : public QWidget {
public:
    ProjectsView(ProjectsModel& model, OrvelNavigator& navigator, CompanyModeModel& mode,
                 std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const Clock> clock, Calendar calendar,
                 QWidget* parent = nullptr, std::shared_ptr<Executor> executor = nullptr);
    ~ProjectsView() override;

    ProjectsScreenModel& screen() { return *screen_; }
    QListView* list() const { return list_; }
    ProjectRowsModel* rows() const { return rows_; }
    // Opens the task menu of a row, as a right click would.
    void showTaskMenu(int row, const QPoint& at);

private:
    // Asks the screen model for a new page (after the current turn of the
    // event loop, so a burst of changes makes one).
    void scheduleRender();
    void render();
    // Draws the page the screen model holds.
    void draw();
    void renderTop(const ProjectsPageState& page);
    void renderSheet();

    ProjectsModel& model_;
    CompanyModeModel& mode_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    std::unique_ptr<ProjectsScreenModel> screen_;

    QLabel* headline_;
    QWidget* loading_;
    QVBoxLayout* banner_;
    QLineEdit* quickAdd_;
    QLabel* quickAddHint_;
    QVBoxLayout* top_;  // state card or filter bar and note
    QListView* list_;
    ProjectRowsModel* rows_;
    QDialog* sheet_ = nullptr;
    std::optional<ProjectsPageState> shownTop_;
    std::shared_ptr<const ProjectsPageState> drawn_;
    std::optional<ProjectsScreenState> presentedFor_;  // the screen state the last page was asked for
    std::optional<std::pair<std::string, ProjectsScreenModel::ScrollTo>> pendingScroll_;
    bool renderQueued_ = false;

    Subscription modelSubscription_;
    Subscription screenSubscription_;
    Subscription modeSubscription_;
};

}  // namespace orvel::views
