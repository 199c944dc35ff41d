#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/People/CompanyLens.h"
#include "OrvelCore/Records/ProjectPortfolio.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "OrvelUI/Shell/HeldBackNote.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct ProjectsPageState;
struct ProjectRowsChange;

// What the Projects screen keeps for itself, beside the model's state.
struct ProjectsScreenState {
    std::set<std::string> expanded{};  // raw project ids whose tasks are open
    bool isAddingProject = false;
    std::string newProjectName{};
    Office newProjectOffice = Office::chiefOfStaff();
    std::optional<std::string> newProjectProblem{};
    bool isShowingHeld = false;
    std::optional<std::string> revealed{};  // raw id of the row drawn with the ring
    // The page as last presented, off the screen thread; none before the
    // first lands.
    std::shared_ptr<const ProjectsPageState> page{};
    // How `page`'s rows differ from those of the page before it; none for
    // the first page.
    std::shared_ptr<const ProjectRowsChange> rowsChange{};
    bool isPresenting = false;  // a newer page is being made

    friend bool operator==(const ProjectsScreenState&, const ProjectsScreenState&) = default;
};

PaletteToken statusColor(ProjectStatus status);

// One chip of the filter bar: "All" has no status and no dot.
struct StatusChipState {
    std::optional<ProjectStatus> status{};
    std::string title{};
    std::size_t count = 0;
    PaletteToken color = PaletteToken::textSecondary;
    bool selected = false;

    friend bool operator==(const StatusChipState&, const StatusChipState&) = default;
};

// "Every office" has no office.
struct OfficeChipState {
    std::optional<Office> office{};
    std::string title{};
    bool selected = false;

    friend bool operator==(const OfficeChipState&, const OfficeChipState&) = default;
};

struct TaskRowState {
    NextAction action{};  // what an edit of the row is made on
    std::string completionSymbol{};  // "checkmark.circle.fill" or "circle"
    PaletteToken completionTone = PaletteToken::textTertiary;
    std::string completionTip{};  // "Reopen" or "Complete"
    PaletteToken titleTone = PaletteToken::text;
    bool struck = false;
    bool flagged = false;  // "flag.fill" in caution
    std::optional<std::string> due{};
    PaletteToken dueTone = PaletteToken::textTertiary;
    std::optional<ChipState> chip{};  // who it waits on, or its deferral

    friend bool operator==(const TaskRowState&, const TaskRowState&) = default;
};

struct ProjectCardState {
    ProjectID id{};
    ChipState status{};
    std::string name{};
    std::optional<ChipState> overdue{};
    std::string openText{};
    std::string officeName{};
    std::optional<ChipState> onDevice{};
    std::optional<std::string> staleness{};  // caution
    std::string sentence{};
    std::optional<std::string> expandTitle{};  // only with an open task

    friend bool operator==(const ProjectCardState&, const ProjectCardState&) = default;
};

// One row of the list: the rows of a card (its tasks) follow the card.
struct ProjectsRow {
    enum class Kind { inboxHeader, task, project, message, heldHeading };
    Kind kind = Kind::message;
    std::string id{};       // the raw id a reveal scrolls to (project or task rows)
    std::string title{};    // inbox header title; message text
    std::string subtitle{}; // inbox header subtitle
    std::optional<TaskRowState> task{};
    std::optional<ProjectCardState> project{};
    std::optional<HeldBackHeadingState> heading{};
    bool nested = false;  // a task listed inside its project's card
    bool ringed = false;

    friend bool operator==(const ProjectsRow&, const ProjectsRow&) = default;
};

// How a page's rows differ from the rows of the page made before it
// (`since`): the first `prefix` rows and the rows after the differing
// middle are the same rows (kind and id); in the middle `removed` rows of
// the page before gave way to `inserted` new ones; `changed` lists the
// rows of the new page, ascending, that are the same rows drawn
// differently. Found where the page is made, so the list showing the page
// before changes only what differs.
struct ProjectRowsChange {
    std::weak_ptr<const std::vector<ProjectsRow>> since{};
    std::size_t prefix = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::vector<std::size_t> changed{};
};

ProjectRowsChange projectRowsChange(const std::vector<ProjectsRow>& before, const std::vector<ProjectsRow>& after);

struct ProjectsPageState {
    std::string title{};
    std::string headline{};
    bool isLoading = false;
    std::optional<std::string> failureSummary{};
    std::optional<std::string> failureRecovery{};
    std::optional<std::string> quickAddHint{};

    enum class Body { notReady, empty, unread, list };
    Body body = Body::notReady;
    std::vector<std::string> bodyLines{};  // the card shown instead of the list

    std::vector<StatusChipState> statusChips{};
    bool showsFinished = false;
    std::vector<OfficeChipState> officeChips{};  // empty: no office row
    std::optional<HeldBackNoteState> heldNote{};
    std::vector<ProjectsRow> rows{};
    std::string footer{};

    friend bool operator==(const ProjectsPageState&, const ProjectsPageState&) = default;
};

// "Holding back one project and 2 unfiled tasks: 1 Acme and 2 Beta."
std::string projectsHeldSentence(std::size_t heldProjects, const std::vector<Holding>& projectHoldings,
                                 std::size_t heldUnfiled, const std::vector<Holding>& unfiledHoldings);
std::string statusSentence(const ProjectPortfolio::Entry& entry, Instant now);
ProjectCardState presentProjectCard(const ProjectPortfolio::Entry& entry, const OfficeDirectory& offices,
                                    bool expanded, Instant now);
TaskRowState presentTaskRow(const NextAction& action, Instant now, const Calendar& calendar);

// The task menu, in order; "File under" holds every project of the portfolio.
struct TaskMenuEntry {
    enum class Kind { flag, dueToday, clearDue, divider, fileUnder, remove };
    Kind kind = Kind::divider;
    std::string title{};
    std::optional<ProjectID> project{};  // fileUnder: none is the inbox
    bool destructive = false;

    friend bool operator==(const TaskMenuEntry&, const TaskMenuEntry&) = default;
};
struct TaskMenu {
    std::vector<TaskMenuEntry> entries{};  // the submenu's place is its title's entry
    std::string fileUnderTitle{};
    std::vector<TaskMenuEntry> fileUnder{};

    friend bool operator==(const TaskMenu&, const TaskMenu&) = default;
};
TaskMenu presentTaskMenu(const NextAction& action, const ProjectPortfolio& portfolio);

ProjectsPageState presentProjectsPage(const ProjectsModel& model, const ProjectsScreenState& screen,
                                      const std::optional<CompanyLens>& lens, Instant now, const Calendar& calendar);
// The same over a copy of the model's state: what the screen model runs off
// the screen thread.
ProjectsPageState presentProjectsPage(const ProjectsState& state, const ProjectsScreenState& screen,
                                      const std::optional<CompanyLens>& lens, Instant now, const Calendar& calendar);

}  // namespace orvel
