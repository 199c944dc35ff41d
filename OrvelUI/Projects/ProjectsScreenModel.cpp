/*
 * Keeps the Projects screen's own state over the shared projects model and runs its slower work:
 * revealing a row the navigator points to, building the page, and creating a project. Changes to
 * that state go through mutate, and they reach the page only when present runs again. Work that
 * finishes later carries a weak reference to `alive_`, and reveals and pages also carry a run
 * number, so a result that comes after the screen is gone or after a newer request is dropped.
 */
#include "OrvelUI/Projects/ProjectsScreenModel.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Support/BackgroundRelease.h"

namespace orvel {

namespace {

std::optional<Office> officeOf(const std::optional<CompanyLens>& lens) {
    return lens ? std::optional(lens->office) : std::nullopt;
}

}  // namespace

ProjectsScreenModel::ProjectsScreenModel(ProjectsModel& model, OrvelNavigator& navigator, CompanyModeModel& mode,
                                         std::shared_ptr<Scheduler> scheduler, std::shared_ptr<Executor> executor)
    : model_(model),
      navigator_(navigator),
      mode_(mode),
      scheduler_(std::move(scheduler)),
      executor_(std::move(executor)) {
    // Read before subscribing, so that a first notice about the same company is not taken for a
    // change and does not clear the office filter.
    lensOffice_ = officeOf(mode_.lens());
    navigatorSubscription_ = navigator_.subscribe([this](const NavigatorState&) { followFocus(); });
    modeSubscription_ = mode_.subscribe([this](const CompanyModeState& s) {
        // Entering, leaving or moving to another company, not a rename.
        const auto office = officeOf(s.lens);
        if (office == lensOffice_) return;
        // Stored before the filter changes, so a notice arriving during that call already finds
        // the new office and stops above.
        lensOffice_ = office;
        // The page offers no office chips under a lens, so a filter left from before could not be
        // seen or cleared there.
        model_.setOfficeFilter(std::nullopt);
    });
}

ProjectsScreenModel::~ProjectsScreenModel() {
    if (scrollTimer_) scrollTimer_->cancel();
    if (ringTimer_) ringTimer_->cancel();
}

void ProjectsScreenModel::appeared() {
    model_.loadIfNeeded();
    // Picks up a focus that was set before this screen was listening.
    followFocus();
}

void ProjectsScreenModel::followFocus() {
    const auto& focus = navigator_.focus();
    if (!focus) return;
    std::optional<ProjectID> project;
    std::optional<TaskID> task;
    if (const auto* p = focus->as<OrvelFocus::RevealProject>())
        project = p->project;
    else if (const auto* a = focus->as<OrvelFocus::RevealAction>())
        task = a->action;
    else
        return;  // another screen's focus

    // This run replaces any reveal under way.
    const auto run = ++revealRun_;
    // Cancelling stops only the timers. An earlier reveal still waiting for its load is stopped by
    // the run number it holds.
    if (scrollTimer_) scrollTimer_->cancel();
    if (ringTimer_) ringTimer_->cancel();
    std::weak_ptr<int> alive = alive_;
    model_.loadIfNeeded([this, alive, run, project, task] {
        // `alive` has to be tested first, because reading `revealRun_` goes through `this`.
        if (alive.expired() || run != revealRun_) return;
        // A filter still in force could leave the target without a row to scroll to.
        model_.clearFiltersForReveal();
        // A task is revealed inside its project's card, so that card must be open. An unfiled task
        // has no project and nothing is expanded.
        const std::optional<ProjectID> open = project ? project : model_.project(*task);
        const std::string rowID = project ? project->rawValue : task->rawValue;
        mutate([&](ProjectsScreenState& s) {
            // Inside a company the target may be among the held rows, which are listed only with
            // this on.
            if (mode_.isInside()) s.isShowingHeld = true;
            if (open) s.expanded.insert(open->rawValue);
            s.revealed = rowID;
        });
        // The focus is used up once the state is set. If this notifies followFocus, it finds no
        // focus and returns before raising the run number, so this reveal goes on.
        navigator_.clearFocus();
        const auto where = project ? ScrollTo::top : ScrollTo::centre;
        scrollTimer_ = scheduler_->after(revealDelay, [this, alive, run, rowID, where] {
            if (alive.expired() || run != revealRun_) return;
            if (scroll_) scroll_(rowID, where);
            // Started after the scroll, so the ring lasts its full time from then, not from the
            // request.
            ringTimer_ = scheduler_->after(ringDuration, [this, alive, run] {
                if (alive.expired() || run != revealRun_) return;
                mutate([](ProjectsScreenState& s) { s.revealed.reset(); });
            });
        });
    });
}

void ProjectsScreenModel::present(Instant now, const Calendar& calendar) {
    struct Made {
        std::shared_ptr<const ProjectsPageState> page;
        std::shared_ptr<const ProjectRowsChange> change;
    };
    // Raised on each call, so only the latest page asked for is put on show.
    const auto generation = ++presentGeneration_;
    // Copies: the portfolio is shared and never changed in place.
    auto screen = state();
    // The builder does not read the former page, and keeping it in this copy would hold it in
    // memory longer.
    screen.page.reset();
    screen.rowsChange.reset();
    // The page on show, compared with the new one where that is made.
    auto shown = state().page;
    // Everything the work needs is captured by value and `this` is not, so it can run on another
    // thread while the screen goes on changing.
    auto make = [model = model_.state(), screen = std::move(screen), lens = mode_.lens(), now, calendar,
                 shown = std::move(shown)]() mutable -> Made {
        // Freed off the screen thread by whichever owner drops it last: a
        // page holds thousands of rows.
        Made made{sharedReleasedInBackground(
                      std::make_unique<const ProjectsPageState>(presentProjectsPage(model, screen, lens, now, calendar))),
                  nullptr};
        if (shown) {
            auto change = std::make_shared<ProjectRowsChange>(projectRowsChange(shown->rows, made.page->rows));
            // This pointer shares ownership of the page but points at its rows. Stored as a weak
            // pointer, it lets a list check that it shows those very rows without keeping the old
            // page alive.
            change->since = std::shared_ptr<const std::vector<ProjectsRow>>(shown, &shown->rows);
            made.change = std::move(change);
        }
        // Gives up the hold on the old page here, not whenever the task object is destroyed.
        shown.reset();
        return made;
    };
    // Without an executor the page is built within the call and is in place when it returns.
    if (!executor_) {
        auto made = make();
        mutate([&](ProjectsScreenState& s) {
            s.page = std::move(made.page);
            s.rowsChange = std::move(made.change);
            s.isPresenting = false;
        });
        return;
    }
    mutate([](ProjectsScreenState& s) { s.isPresenting = true; });
    // A superseded result leaves isPresenting alone, since the newer request still has to finish
    // and will clear it.
    runForResult<Made>(*executor_, std::move(make),
                       [this, alive = std::weak_ptr<int>(alive_), generation](Outcome<Made> outcome) {
                           // A page begun later replaces this one.
                           if (alive.expired() || generation != presentGeneration_) return;
                           mutate([&](ProjectsScreenState& s) {
                               // A failed build leaves the page and its change as they were, still
                               // a matching pair, and only ends the busy mark.
                               if (outcome.succeeded()) {
                                   s.page = std::move(outcome.value->page);
                                   s.rowsChange = std::move(outcome.value->change);
                               }
                               s.isPresenting = false;
                           });
                       });
}

void ProjectsScreenModel::toggleExpanded(const ProjectID& project) {
    mutate([&](ProjectsScreenState& s) {
        // erase returns how many ids it removed, so 0 means the card was closed and is now opened.
        if (!s.expanded.erase(project.rawValue)) s.expanded.insert(project.rawValue);
    });
}

void ProjectsScreenModel::toggleHeld() {
    mutate([](ProjectsScreenState& s) { s.isShowingHeld = !s.isShowingHeld; });
}

void ProjectsScreenModel::openNewProject() {
    mutate([](ProjectsScreenState& s) { s.isAddingProject = true; });
}

void ProjectsScreenModel::setNewProjectName(std::string name) {
    mutate([&](ProjectsScreenState& s) { s.newProjectName = std::move(name); });
}

void ProjectsScreenModel::setNewProjectOffice(Office office) {
    mutate([&](ProjectsScreenState& s) { s.newProjectOffice = std::move(office); });
}

// Clears the name and the problem but keeps the chosen office for the next time the form opens.
void ProjectsScreenModel::cancelNewProject() {
    mutate([](ProjectsScreenState& s) {
        s.isAddingProject = false;
        s.newProjectName.clear();
        s.newProjectProblem.reset();
    });
}

// Trimming serves the check only: a name of blanks is refused, while " Plan " is passed to the
// model with its spaces.
bool ProjectsScreenModel::canCreate() const { return !text::trimmedSpacesAndTabs(state().newProjectName).empty(); }

void ProjectsScreenModel::create() {
    if (!canCreate()) return;
    std::weak_ptr<int> alive = alive_;
    model_.addProject(state().newProjectName, state().newProjectOffice, [this, alive](bool added) {
        if (alive.expired()) return;
        mutate([&](ProjectsScreenState& s) {
            if (added) {
                s.newProjectProblem.reset();
                s.isAddingProject = false;
                s.newProjectName.clear();
            } else {
                // The form stays open with the name in it, so the user can try again. The model's
                // own failure text is preferred, with a general one if it has none.
                const auto& failure = model_.state().failure;
                s.newProjectProblem = failure ? failure->summary : "Orvel could not create that project.";
            }
        });
    });
}

}  // namespace orvel
