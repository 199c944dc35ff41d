/*
 * Gives each section and sidebar group of the main window its fixed names, symbol and grouping.
 * One constant table holds a row per section: the per-section accessors fetch a row by enum value,
 * while the section list and the raw-value lookup walk the rows in order. Group contents are
 * filtered from that list, so the row order decides both which row a lookup finds and how the
 * sidebar is ordered.
 */
#include "OrvelUI/Shell/OrvelSection.h"

#include <array>

#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

namespace {

// The views point at string literals, which live as long as the program, so accessors can hand
// them out without copying.
struct SectionInfo {
    OrvelSection section;
    std::string_view raw;
    std::string_view title;  // empty: the family office's own name
    std::string_view shortTitle;
    std::string_view symbol;
    SectionGroup group;
};

// Row N must describe the enumerator with value N, because info() indexes by position: projects
// has value 6 and sits in row 6. A section inserted into the enum needs its row at the same place;
// the array size follows from the rows.
constexpr std::array sectionTable{
    SectionInfo{OrvelSection::search, "search", "Search", "Search", "magnifyingglass", SectionGroup::find},
    SectionInfo{OrvelSection::chiefOfStaff, "chiefOfStaff", "Chief of Staff", "Chief of Staff", "sun.horizon",
                SectionGroup::today},
    SectionInfo{OrvelSection::noticing, "noticing", "Noticing", "Noticing", "sparkle.magnifyingglass",
                SectionGroup::today},
    SectionInfo{OrvelSection::tomorrow, "tomorrow", "Tomorrow", "Tomorrow", "moon.stars", SectionGroup::today},
    SectionInfo{OrvelSection::weeklyReview, "weeklyReview", "The week", "The week", "calendar", SectionGroup::today},
    SectionInfo{OrvelSection::constitution, "constitution", "Constitution", "Constitution", "building.columns",
                SectionGroup::governance},
    SectionInfo{OrvelSection::projects, "projects", "Projects & Tasks", "Projects", "list.bullet.rectangle",
                SectionGroup::companies},
    SectionInfo{OrvelSection::companies, "companies", "Company builder", "Company builder", "building.2",
                SectionGroup::companies},
    SectionInfo{OrvelSection::knowledge, "knowledge", "Knowledge", "Knowledge", "books.vertical",
                SectionGroup::memory},
    SectionInfo{OrvelSection::notes, "notes", "Notes", "Notes", "note.text", SectionGroup::memory},
    SectionInfo{OrvelSection::people, "people", "People", "People", "person.crop.circle", SectionGroup::memory},
    SectionInfo{OrvelSection::kivara, "kivara", "", "", "house", SectionGroup::memory},
    SectionInfo{OrvelSection::office, "office", "Orvel Office", "Orvel Office", "person.2", SectionGroup::companies},
    SectionInfo{OrvelSection::settings, "settings", "Settings & Permissions", "Settings", "gearshape",
                SectionGroup::governance},
};

// The section must be a declared enumerator, since operator[] does not check the range. Text from
// outside goes through sectionFromRaw(), which yields only sections that have a row.
const SectionInfo& info(OrvelSection section) { return sectionTable[static_cast<std::size_t>(section)]; }

}  // namespace

const std::vector<OrvelSection>& allSections() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<OrvelSection> all = [] {
        std::vector<OrvelSection> out;
        for (const auto& s : sectionTable) out.push_back(s.section);
        return out;
    }();
    return all;
}

std::string_view rawValue(OrvelSection section) { return info(section).raw; }

// The comparison is case-sensitive: "notes" finds a section, "Notes" does not.
std::optional<OrvelSection> sectionFromRaw(std::string_view raw) {
    for (const auto& s : sectionTable)
        if (s.raw == raw) return s.section;
    return std::nullopt;
}

// The family office's section keeps the office's built-in name whatever the
// owner calls the office.
std::string title(OrvelSection section) {
    const auto& i = info(section);
    return i.title.empty() ? Office::kivara().fallbackName() : std::string(i.title);
}

// Differs from title() for two sections: "Projects & Tasks" becomes "Projects" and "Settings &
// Permissions" becomes "Settings".
std::string shortTitle(OrvelSection section) {
    const auto& i = info(section);
    return i.shortTitle.empty() ? Office::kivara().fallbackName() : std::string(i.shortTitle);
}

std::string_view systemImage(OrvelSection section) { return info(section).symbol; }

SectionGroup group(OrvelSection section) { return info(section).group; }

const std::vector<SectionGroup>& allGroups() {
    // Written by hand, not derived from the table: a new group has to be added here and to both
    // switches below.
    static const std::vector<SectionGroup> all{SectionGroup::find, SectionGroup::today, SectionGroup::companies,
                                               SectionGroup::memory, SectionGroup::governance};
    return all;
}

std::string_view rawValue(SectionGroup group) {
    switch (group) {
        case SectionGroup::find: return "find";
        case SectionGroup::today: return "today";
        case SectionGroup::companies: return "companies";
        case SectionGroup::memory: return "memory";
        case SectionGroup::governance: return "governance";
    }
    return "";
}

std::string title(SectionGroup group) {
    switch (group) {
        case SectionGroup::find: return "Find";
        case SectionGroup::today: return "Today";
        case SectionGroup::companies: return "Companies";
        case SectionGroup::memory: return "Memory";
        case SectionGroup::governance: return "Governance";
    }
    return "";
}

// For companies this gives projects, companies, office, although office stands apart from the
// other two in the table. The parameter is called g because one named group would hide the group()
// function called in the loop.
std::vector<OrvelSection> sections(SectionGroup g) {
    std::vector<OrvelSection> out;
    for (auto s : allSections())
        if (group(s) == g) out.push_back(s);
    return out;
}

}  // namespace orvel
