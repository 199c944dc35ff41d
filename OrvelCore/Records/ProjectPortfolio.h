#pragma once

#include <cstddef>
#include <vector>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Records/ProjectStatus.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// Every next action filed under its project, the projects that need
// attention first; computed whenever a screen needs it, never stored.
struct ProjectPortfolio {
    struct Entry {
        Project project{};
        std::vector<NextAction> actions{};  // finished ones included, in working order

        const ProjectID& id() const { return project.id; }

        std::vector<NextAction> open() const;
        std::vector<NextAction> finished() const;
        std::size_t openCount() const;
        // Open actions by state; an open action is in exactly one of
        // waiting, deferred and available.
        std::vector<NextAction> waiting(Instant at) const;
        std::vector<NextAction> deferred(Instant at) const;
        std::vector<NextAction> available(Instant at) const;
        // Open actions due before `at`, whatever their state.
        std::vector<NextAction> overdue(Instant at) const;

        // Deferred, complete and abandoned projects keep their status; any
        // other is active with an available action, else blocked with a
        // waiting one, else deferred with a deferred one, else stalled.
        ProjectStatus derivedStatus(Instant at) const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> entries{};
    std::vector<NextAction> unfiled{};  // open actions of no project, in working order

    bool isEmpty() const { return entries.empty() && unfiled.empty(); }

    // The entries whose project belongs to `office`, in the order of `entries`.
    std::vector<Entry> entriesIn(const Office& office) const;
    // The distinct offices of the entries' projects, in office order.
    std::vector<Office> occupiedOffices() const;

    // Actions naming a project that is not given appear nowhere. Takes the
    // records over: pass them moved when they are not needed after.
    static ProjectPortfolio from(std::vector<Project> projects, std::vector<NextAction> actions, Instant now);

    friend bool operator==(const ProjectPortfolio&, const ProjectPortfolio&) = default;
};

}  // namespace orvel
