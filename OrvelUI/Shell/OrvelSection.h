#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The fourteen sections of the main window, in declaration order (which is
// also their order inside a sidebar group).
enum class OrvelSection {
    search,
    chiefOfStaff,
    noticing,
    tomorrow,
    weeklyReview,
    constitution,
    projects,
    companies,
    knowledge,
    notes,
    people,
    kivara,
    office,
    settings,
};

// The five sidebar groups, in sidebar order.
enum class SectionGroup { find, today, companies, memory, governance };

const std::vector<OrvelSection>& allSections();
std::string_view rawValue(OrvelSection section);
// Exactly one of the raw values, else nothing.
std::optional<OrvelSection> sectionFromRaw(std::string_view raw);
// The long name: window title and toolbar help texts.
std::string title(OrvelSection section);
// The sidebar label.
std::string shortTitle(OrvelSection section);
// The symbol name; views map it to a bundled icon.
std::string_view systemImage(OrvelSection section);
SectionGroup group(OrvelSection section);

const std::vector<SectionGroup>& allGroups();
std::string_view rawValue(SectionGroup group);
std::string title(SectionGroup group);
// Every section of the group, in declaration order, computed on each call.
std::vector<OrvelSection> sections(SectionGroup group);

}  // namespace orvel
