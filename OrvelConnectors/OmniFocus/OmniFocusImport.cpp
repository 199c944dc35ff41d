/*
 * Plans the projects and next actions an OmniFocus read should produce, reusing the identity of
 * records imported before. Stored records are indexed by reference, then the items are walked
 * twice: projects first, so that their ids are known when the second pass files actions under
 * them. The caller gets the records and their counts back, and the counts can be put into a
 * sentence for the owner.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"

#include <unordered_map>

namespace orvel {
namespace {

// Stored records by their original signal reference; the later of two
// records with one reference is the one found.
template <class Record>
std::unordered_map<std::string, const Record*> byReference(const std::vector<Record>& records) {
    // The index holds pointers into `records`, so that vector must outlive it and must not grow
    // meanwhile. Records without a reference are left out and can never match.
    std::unordered_map<std::string, const Record*> index;
    index.reserve(records.size());
    for (const auto& record : records)
        if (const auto& reference = record.provenance.originalSignalReference) index[*reference] = &record;
    return index;
}

template <class Record>
const Record* find(const std::unordered_map<std::string, const Record*>& index, const std::string& reference) {
    const auto it = index.find(reference);
    return it == index.end() ? nullptr : it->second;
}

// The project's own status wins over its completion: a "dropped" project that also has a
// completion date is abandoned, not complete. A missing or unlisted status falls through to the
// completion test.
ProjectStatus statusOf(const OmniFocusItem& item) {
    if (item.projectStatus == "done") return ProjectStatus::complete;
    if (item.projectStatus == "dropped") return ProjectStatus::abandoned;
    if (item.projectStatus == "on-hold") return ProjectStatus::deferred;
    return item.isComplete() ? ProjectStatus::complete : ProjectStatus::active;
}

std::string counted(std::int64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

OmniFocusImport::Result OmniFocusImport::plan(const std::vector<OmniFocusItem>& items,
                                              const std::vector<Project>& existingProjects,
                                              const std::vector<NextAction>& existingActions, bool includeCompleted,
                                              Instant now) {
    const auto storedProjects = byReference(existingProjects);
    const auto storedActions = byReference(existingActions);
    Result result;
    // OmniFocus project item id -> the project planned for it.
    std::unordered_map<std::string, ProjectID> plannedProjects;

    for (const auto& item : items) {
        const auto& reference = item.provenance.originalSignalReference;
        if (!item.isProject || !reference) continue;
        // A project skipped here never enters `plannedProjects`, so an open action inside it keeps
        // its stored project, or gets none if the action is new.
        if (item.isComplete() && !includeCompleted) {
            ++result.summary.skippedComplete;
            continue;
        }
        const auto* match = find(storedProjects, *reference);
        // The record is built afresh. A stored match supplies only the id, goal, creation time
        // and, when the item has no note, the purpose, so a name edited here gives way to the one
        // in OmniFocus.
        Project project;
        project.id = match ? match->id : ProjectID::fresh();
        project.name = item.name;
        project.purpose = item.note ? *item.note : match ? match->purpose : std::string();
        project.status = statusOf(item);
        project.office = item.office;
        project.sensitivity = item.sensitivity;
        project.goal = match ? match->goal : std::nullopt;
        project.lastMeaningfulActivity = item.modified;
        project.dueBy = item.due;
        project.sourceFolder = item.folderName;
        project.createdAt = match ? match->createdAt : now;
        project.modifiedAt = now;
        project.provenance = item.provenance;
        // The key must have the same form as an action's `projectID`; the parser gives both the
        // prefix "omnifocus:".
        plannedProjects.insert_or_assign(item.id.rawValue, project.id);
        result.projects.push_back(std::move(project));
        ++(match ? result.summary.projectsUpdated : result.summary.projectsCreated);
    }

    for (std::size_t position = 0; position < items.size(); ++position) {
        const auto& item = items[position];
        const auto& reference = item.provenance.originalSignalReference;
        if (item.isProject || !reference) continue;
        if (item.isComplete() && !includeCompleted) {
            ++result.summary.skippedComplete;
            continue;
        }
        const auto* match = find(storedActions, *reference);
        NextAction action;
        action.id = match ? match->id : TaskID::fresh();
        action.title = item.name;
        action.notes = item.note;
        // An item outside any project sets nothing here, even if its stored action had a project.
        // The stored project is used only when the item names one that was not planned.
        if (item.projectID) {
            if (const auto planned = plannedProjects.find(item.projectID->rawValue); planned != plannedProjects.end())
                action.project = planned->second;
            else if (match)
                action.project = match->project;  // a refresh must not unfile it
        }
        action.office = item.office;
        action.sensitivity = item.sensitivity;
        action.completedAt = item.completed;
        action.dueBy = item.due;
        action.deferUntil = item.deferUntil;
        action.isFlagged = item.isFlagged;
        action.tags = item.tags;
        action.estimatedMinutes = item.estimatedMinutes;
        if (item.isWaiting()) action.blockedBy = "Waiting on someone";
        // New actions are numbered by their place among all items, projects included: in a project
        // followed by two tasks, the tasks get 1 and 2. A stored order is kept, so importing again
        // does not reshuffle the list.
        action.sortOrder = match ? match->sortOrder : static_cast<std::int64_t>(position);
        action.createdAt = match ? match->createdAt : now;
        action.modifiedAt = now;
        action.provenance = item.provenance;
        result.actions.push_back(std::move(action));
        ++(match ? result.summary.actionsUpdated : result.summary.actionsCreated);
    }
    return result;
}

// One project and two new tasks give "Imported 1 project and 2 tasks."; three refreshed records
// alone give "Imported nothing new; refreshed 3 already here." Skipped items are not mentioned.
std::string OmniFocusImport::Summary::sentence() const {
    std::string created;
    if (projectsCreated >= 1) created = counted(projectsCreated, "project");
    if (actionsCreated >= 1) created += (created.empty() ? "" : " and ") + counted(actionsCreated, "task");
    if (created.empty()) created = "nothing new";
    const auto refreshed = projectsUpdated + actionsUpdated;
    if (refreshed != 0) return "Imported " + created + "; refreshed " + std::to_string(refreshed) + " already here.";
    return "Imported " + created + ".";
}

}  // namespace orvel
