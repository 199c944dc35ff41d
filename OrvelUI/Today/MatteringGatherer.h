#pragma once

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvelCore/Attention/LevelCorrection.h"
#include "OrvelCore/Attention/MatteringEvidence.h"
#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

class BriefCalendarSource;
class JournalRepository;
class NameTokenIndex;
class PersonRepository;
class TaskRepository;

// The owner's stated context for one brief build: the people with their
// standing, the rules, the earlier level corrections, the projects and the
// week's committed time per office. Gathered once per build, read-only
// afterwards; answers the per-item questions the builder asks.
struct MatteringGatherer {
    OfficeDirectory offices{};
    std::vector<PersonDirectory::Entry> directory{};
    std::vector<Rule> rules{};
    // Keyed by `correctionKey` of the corrected item, in journal order.
    std::unordered_map<std::string, std::vector<LevelCorrection>> corrections{};
    std::map<Office, int> minutesByOffice{};
    std::optional<int> weekMinutes{};
    std::unordered_map<std::string, Project> projects{};  // by project id; the first of a repeated id
    // The name tokens of every record of each directory entry, filed once
    // per build under the entry's place so that looking a name up neither
    // folds every name again nor walks the directory; filled by `gather`,
    // absent when the directory was set by hand.
    std::shared_ptr<const NameTokenIndex> directoryNames{};
    std::size_t directoryNamesCover = 0;  // the entries filed

    // Reads people, corrections (last 182 days, at most 2,000), projects and
    // the past week's calendar, one after another. An absent store or a read
    // that throws leaves its part empty; never fails.
    static MatteringGatherer gather(OfficeDirectory offices, PersonRepository* people, JournalRepository* journal,
                                    TaskRepository* tasks, std::vector<Rule> rules, BriefCalendarSource* calendar,
                                    Instant now, const Calendar& cal);

    std::optional<StatedWeight> stakes(const Office& office, const std::optional<ProjectID>& project) const;
    std::vector<StatedPerson> people(const std::vector<std::string>& named) const;
    std::optional<RuleCitation> quotedRule(const Office& office) const;
    std::optional<ObservedShare> observed(const Office& office) const;
    // The one directory entry bearing the name in full; none when none or
    // several do (PersonDirectory::entry's rule).
    std::optional<PersonDirectory::Entry> entryNamed(const std::string& name) const;
    // The corrections recorded under the item's key; empty when none.
    const std::vector<LevelCorrection>& correctionsFor(std::string_view itemID) const;

    // The item id without a trailing "#" and digits after its last "#"
    // ("abc#1742" → "abc", "a#1#2" → "a#1"); other ids unchanged. Any
    // script's digits count.
    static std::string correctionKey(std::string_view itemID);

    static constexpr std::int64_t correctionLimit = 2000;
    static constexpr TimeInterval correctionWindow = 15724800;  // 182 days
};

}  // namespace orvel
