/*
 * Files next actions under their projects and ranks the projects. ProjectPortfolio::from does the
 * building: it groups the actions by project identifier, hands each group to its entry, sorts it,
 * derives the status at the given moment and puts the entries that need attention first. The other
 * methods filter what was built and return copies in the stored order. The derived status is not
 * kept, so asking an entry about a later moment can give one that no longer fits its place in the
 * list.
 */
#include "OrvelCore/Records/ProjectPortfolio.h"

#include <algorithm>
#include <map>
#include <set>

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

// Copies in the order given, so what an entry returns stays in working order without another sort.
template <class Keep>
std::vector<NextAction> select(const std::vector<NextAction>& actions, Keep keep) {
    std::vector<NextAction> out;
    std::copy_if(actions.begin(), actions.end(), std::back_inserter(out), keep);
    return out;
}

void sortInWorkOrder(std::vector<NextAction>& actions) {
    std::stable_sort(actions.begin(), actions.end(), NextAction::workOrder);
}

}  // namespace

std::vector<NextAction> ProjectPortfolio::Entry::open() const {
    return select(actions, [](const NextAction& a) { return !a.isComplete(); });
}

std::vector<NextAction> ProjectPortfolio::Entry::finished() const {
    return select(actions, [](const NextAction& a) { return a.isComplete(); });
}

// Counts in place, sparing the copies that open() would make.
std::size_t ProjectPortfolio::Entry::openCount() const {
    return static_cast<std::size_t>(
        std::count_if(actions.begin(), actions.end(), [](const NextAction& a) { return !a.isComplete(); }));
}

// Waiting does not depend on the moment; the parameter is there to match the other state queries.
std::vector<NextAction> ProjectPortfolio::Entry::waiting(Instant) const {
    return select(actions, [](const NextAction& a) { return !a.isComplete() && a.isWaiting(); });
}

// An action both waiting and deferred counts as waiting, which keeps the two lists from sharing
// it.
std::vector<NextAction> ProjectPortfolio::Entry::deferred(Instant at) const {
    return select(actions, [at](const NextAction& a) { return !a.isComplete() && !a.isWaiting() && a.isDeferred(at); });
}

std::vector<NextAction> ProjectPortfolio::Entry::available(Instant at) const {
    return select(actions, [at](const NextAction& a) { return a.isAvailable(at); });
}

std::vector<NextAction> ProjectPortfolio::Entry::overdue(Instant at) const {
    return select(actions, [at](const NextAction& a) { return a.isOverdue(at); });
}

ProjectStatus ProjectPortfolio::Entry::derivedStatus(Instant at) const {
    switch (project.status) {
        case ProjectStatus::deferred:
        case ProjectStatus::complete:
        case ProjectStatus::abandoned: return project.status;
        // These stored statuses are not taken at their word: a project stored as blocked that has
        // an available action comes out active.
        case ProjectStatus::active:
        case ProjectStatus::blocked:
        case ProjectStatus::stalled: break;
    }
    auto any = [&](auto test) { return std::any_of(actions.begin(), actions.end(), test); };
    if (any([at](const NextAction& a) { return a.isAvailable(at); })) return ProjectStatus::active;
    if (any([](const NextAction& a) { return !a.isComplete() && a.isWaiting(); })) return ProjectStatus::blocked;
    // Needs no test for waiting, because an open waiting action has already returned blocked
    // above.
    if (any([at](const NextAction& a) { return !a.isComplete() && a.isDeferred(at); })) return ProjectStatus::deferred;
    // A project with no actions, or only completed ones, also ends here.
    return ProjectStatus::stalled;
}

std::vector<ProjectPortfolio::Entry> ProjectPortfolio::entriesIn(const Office& office) const {
    std::vector<Entry> out;
    for (const auto& entry : entries)
        if (entry.project.office == office) out.push_back(entry);
    return out;
}

// The set removes repeats and supplies the order.
std::vector<Office> ProjectPortfolio::occupiedOffices() const {
    std::set<Office> offices;
    for (const auto& entry : entries) offices.insert(entry.project.office);
    return {offices.begin(), offices.end()};
}

ProjectPortfolio ProjectPortfolio::from(std::vector<Project> projects, std::vector<NextAction> actions, Instant now) {
    struct Group {
        std::vector<NextAction> actions;
        int projects = 0;  // given with this identifier; the last one takes the actions over
    };
    std::map<std::string, Group> byProject;
    ProjectPortfolio portfolio;
    // A completed action without a project is dropped, while a completed one with a project stays
    // in its group.
    for (auto& action : actions) {
        if (action.project)
            byProject[action.project->rawValue].actions.push_back(std::move(action));
        else if (!action.isComplete())
            portfolio.unfiled.push_back(std::move(action));
    }
    // Has to run after the grouping, which creates the groups, and before the loop below moves the
    // projects away. A project without actions has no group and is not counted.
    for (const auto& project : projects)
        if (auto group = byProject.find(project.id.rawValue); group != byProject.end()) ++group->second.projects;
    sortInWorkOrder(portfolio.unfiled);

    // Keeps the result of the attention test beside the entry, so that sorting need not derive a
    // status for each comparison.
    struct Ranked {
        Entry entry;
        bool needsAttention;
    };
    std::vector<Ranked> ranked;
    for (auto& project : projects) {
        // The project is moved from here on, so its identifier is read through the entry.
        Entry entry{std::move(project), {}};
        if (auto group = byProject.find(entry.project.id.rawValue); group != byProject.end()) {
            // Two projects given with one identifier start at 2: the first brings it to 1 and
            // copies the actions, the second brings it to 0 and moves them. Moving earlier would
            // leave the second with none.
            if (--group->second.projects == 0)
                entry.actions = std::move(group->second.actions);
            else
                entry.actions = group->second.actions;
        }
        sortInWorkOrder(entry.actions);
        // Must follow the handover of the actions, since without them an active project would
        // derive as stalled.
        bool attention = needsAttention(entry.derivedStatus(now));
        ranked.push_back({std::move(entry), attention});
    }
    // Projects whose names differ only in letter case keep the order they were given in.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.needsAttention != b.needsAttention) return a.needsAttention;
        return text::localizedCaseInsensitiveCompare(a.entry.project.name, b.entry.project.name) < 0;
    });
    for (auto& r : ranked) portfolio.entries.push_back(std::move(r.entry));
    return portfolio;
}

}  // namespace orvel
