/*
 * Turns a search hit's kind into its label and its place in the application, and builds its text
 * identifier from the kind and the id held.
 */
#include "OrvelCore/Records/SearchTarget.h"

namespace orvel {

std::string displayName(SearchKind kind) {
    switch (kind) {
        case SearchKind::note: return "Note";
        case SearchKind::memory: return "Memory";
        case SearchKind::journal: return "Journal";
        case SearchKind::task: return "Task";
        case SearchKind::project: return "Project";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::string homeName(SearchKind kind) {
    switch (kind) {
        case SearchKind::note: return "Notes";
        case SearchKind::memory: return "Knowledge";
        case SearchKind::journal: return "Settings \u203A Audit trail";
        case SearchKind::task:
        case SearchKind::project: return "Projects & Tasks";
    }
    return {};
}

SearchKind SearchTarget::kind() const {
    // The numbers follow the order of the alternatives in `Value`, not of SearchKind: a ProjectID
    // is index 3, though project is the enum's fifth value. Reordering `Value` alone would change
    // kinds and identifier prefixes.
    switch (value_.index()) {
        case 0: return SearchKind::note;
        case 1: return SearchKind::memory;
        case 2: return SearchKind::journal;
        case 3: return SearchKind::project;
        default: return SearchKind::task;
    }
}

std::string SearchTarget::identifier() const {
    // One generic lambda serves every alternative, so each id type must have a `rawValue` that can
    // be appended to a string.
    return std::visit([this](const auto& id) { return std::string(rawValue(kind())) + "." + id.rawValue; }, value_);
}

}  // namespace orvel
