/*
 * Takes one snapshot of the stated and observed context that bears on how much a brief item
 * matters, then answers lookups from it. `gather` reads each store inside its own try block, so a
 * failing store empties its own fields and leaves the others standing. Corrections are filed and
 * looked up through the same `correctionKey`, so numbered variants of one item id share their
 * history.
 */
#include "OrvelUI/Today/MatteringGatherer.h"

#include <algorithm>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Records/NameTokenIndex.h"
#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelUI/Today/BriefSources.h"

namespace orvel {

MatteringGatherer MatteringGatherer::gather(OfficeDirectory offices, PersonRepository* people,
                                            JournalRepository* journal, TaskRepository* tasks, std::vector<Rule> rules,
                                            BriefCalendarSource* calendar, Instant now, const Calendar& cal) {
    MatteringGatherer out;
    out.offices = std::move(offices);
    out.rules = std::move(rules);
    if (people) {
        try {
            out.directory = PersonDirectory::entries(people->allPeople());
            auto names = std::make_shared<NameTokenIndex>();
            for (std::size_t i = 0; i < out.directory.size(); ++i) {
                const auto& entry = out.directory[i];
                // Names are filed under the entry's position, so the directory must keep its order
                // while the index is in use. Merged names go under the same position and lead to
                // the same entry.
                names->add(i, PersonName::tokens(entry.head.name));
                for (const auto& merged : entry.merged) names->add(i, PersonName::tokens(merged.name));
            }
            out.directoryNames = std::move(names);
            // `entryNamed` compares this count with the directory's size and walks the directory
            // when they differ. Only the count is compared, so entries replaced one for one need a
            // new index.
            out.directoryNamesCover = out.directory.size();
        } catch (...) {
            // This is evidence that only raises scores: a store that cannot
            // be read leaves its part out and the items are scored without it.
            out.directory.clear();
            out.directoryNames.reset();
            out.directoryNamesCover = 0;
        }
    }
    if (journal) {
        try {
            auto events = journal->events(std::set<OrvelEventKind>{OrvelEventKind::correction}, std::nullopt,
                                          now.adding(-correctionWindow), correctionLimit);
            // `LevelCorrection::read` takes a list; passing one event at a time lets its
            // corrections be filed under that event's own key.
            std::vector<OrvelEvent> one(1);
            for (auto& event : events) {
                if (!event.subject || event.subject->kind != OrvelReference::Kind::briefItem) continue;
                // The key is taken before the event is moved into the list on the next line, which
                // leaves its subject unusable.
                const auto key = correctionKey(event.subject->id);
                one[0] = std::move(event);
                auto read = LevelCorrection::read(one);
                if (read.empty()) continue;
                auto& list = out.corrections[key];
                list.insert(list.end(), read.begin(), read.end());
            }
        } catch (...) {
            out.corrections.clear();
        }
    }
    if (tasks) {
        try {
            for (auto& project : tasks->projects(true)) out.projects.try_emplace(project.id.rawValue, project);
        } catch (...) {
            out.projects.clear();
        }
    }
    if (calendar) {
        try {
            Instant from = now;
            try {
                from = cal.addingDays(-7, now);
            } catch (...) {
                // The week back cannot be counted: the span starts now.
            }
            std::map<Office, std::vector<DateInterval>> byOffice;
            std::vector<DateInterval> all;
            for (const auto& event : calendar->events(from, now, now)) {
                // An all-day event would otherwise add its whole span to the committed minutes.
                if (event.isAllDay) continue;
                byOffice[event.office].push_back(event.interval);
                all.push_back(event.interval);
            }
            for (const auto& [office, intervals] : byOffice)
                out.minutesByOffice[office] = CommittedTime::minutes(intervals);
            out.weekMinutes = CommittedTime::minutes(all);
        } catch (...) {
            out.minutesByOffice.clear();
            out.weekMinutes.reset();
        }
    }
    return out;
}

// A known project is weighed by its own office, which may differ from the item's. When the project
// is unknown, or its office has no stated significance, the item's office decides, and the weight
// then carries no separate office name.
std::optional<StatedWeight> MatteringGatherer::stakes(const Office& office,
                                                      const std::optional<ProjectID>& project) const {
    if (project) {
        if (auto found = projects.find(project->rawValue); found != projects.end()) {
            if (auto weight = offices.significance(found->second.office))
                return StatedWeight{found->second.name, *weight, offices.name(found->second.office)};
        }
    }
    if (auto weight = offices.significance(office)) return StatedWeight{offices.name(office), *weight, std::nullopt};
    return std::nullopt;
}

std::optional<PersonDirectory::Entry> MatteringGatherer::entryNamed(const std::string& name) const {
    if (!directoryNames || directoryNamesCover != directory.size()) return PersonDirectory::entry(name, directory);
    // Names match in full, as PersonName::match reads them, when every token
    // of the shorter is in the longer and they share two tokens or all.
    const auto wanted = PersonName::tokens(name);
    // Distinct tokens are counted, so a repeated word does not make a one-word name count as
    // several.
    const bool several = std::set<std::string>(wanted.begin(), wanted.end()).size() >= 2;
    // One token: only that same one-token name; several: any name of two or
    // more within them, or any name holding them all.
    auto found = directoryNames->within(wanted, several ? 2 : 1);
    if (several) {
        // For a wanted "Ana Maria Silva", the first search finds a filed "Ana Silva", whose two
        // tokens both lie within it, and this one finds "Ana Maria Silva Costa", which holds all
        // three.
        const auto wider = directoryNames->holding(wanted);
        found.insert(found.end(), wider.begin(), wider.end());
        // A name equal to the wanted one turns up in both searches. Without removing the repeat,
        // that single entry would count as two and be dropped as ambiguous.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }
    if (found.size() != 1) return std::nullopt;  // an ambiguous name finds nobody
    return directory[found.front()];
}

// Results follow the order of `named`, and names that find nobody are skipped without a
// placeholder, so positions in the two lists need not correspond.
std::vector<StatedPerson> MatteringGatherer::people(const std::vector<std::string>& named) const {
    std::vector<StatedPerson> out;
    if (directory.empty()) return out;
    for (const auto& name : named) {
        auto entry = entryNamed(name);
        if (!entry) continue;
        auto standing = entry->standing();
        if (!standing) continue;
        // A standing with neither a relationship in words nor a significance says nothing about
        // the person, so it is left out.
        const bool says = (standing->relationship && !standing->relationship->empty()) || standing->significance;
        if (!says) continue;
        out.push_back(StatedPerson{entry->displayName(), *standing, entry->sensitivity()});
    }
    return out;
}

std::optional<RuleCitation> MatteringGatherer::quotedRule(const Office& office) const {
    const Rule* best = nullptr;
    for (const auto& rule : rules) {
        if (!rule.isActive() || !rule.office || *rule.office != office) continue;
        if (rule.terms.kind() != RuleTerms::Case::standing) continue;
        // The latest update wins, and equal times go to the greater id, so the choice does not
        // depend on the order of `rules`.
        if (!best || rule.updatedAt > best->updatedAt ||
            (rule.updatedAt == best->updatedAt && rule.id.rawValue > best->id.rawValue))
            best = &rule;
    }
    if (!best) return std::nullopt;
    return RuleCitation{best->id, best->statement};
}

std::optional<ObservedShare> MatteringGatherer::observed(const Office& office) const {
    // No calendar read or an empty week gives no share, so a returned share has a total above
    // zero. An office without meetings still gets one: with 600 minutes in the week it is 0 of
    // 600.
    if (!weekMinutes || *weekMinutes <= 0) return std::nullopt;
    auto found = minutesByOffice.find(office);
    return ObservedShare{offices.name(office), found == minutesByOffice.end() ? 0 : found->second, *weekMinutes};
}

const std::vector<LevelCorrection>& MatteringGatherer::correctionsFor(std::string_view itemID) const {
    // A miss needs something lasting to refer to, hence the static empty list. A hit refers into
    // `corrections` and is valid only while that entry stays in place.
    static const std::vector<LevelCorrection> none;
    auto found = corrections.find(correctionKey(itemID));
    return found == corrections.end() ? none : found->second;
}

std::string MatteringGatherer::correctionKey(std::string_view itemID) {
    const auto hash = itemID.rfind('#');
    if (hash == std::string_view::npos) return std::string(itemID);
    const auto tail = itemID.substr(hash + 1);
    if (tail.empty()) return std::string(itemID);
    bool ascii = true;
    // ASCII digits are settled byte by byte, and any other ASCII character keeps the id whole, as
    // in "abc#12x". The first byte of 0x80 or above stops the scan, because such characters span
    // several bytes and must be decoded before they can be judged.
    for (char c : tail) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c < '0' || c > '9') return std::string(itemID);
    }
    if (!ascii) {
        for (char32_t c : text::toUtf32(tail))
            if (!text::isNumber(c)) return std::string(itemID);
    }
    return std::string(itemID.substr(0, hash));
}

}  // namespace orvel
