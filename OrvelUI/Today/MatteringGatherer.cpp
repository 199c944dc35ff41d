#include "OrvelUI/Today/MatteringGatherer.h"

#include <algorithm>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/People/PersonRepository.h"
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
        } catch (...) {
            out.directory.clear();
        }
    }
    if (journal) {
        try {
            const auto events = journal->events(std::set<OrvelEventKind>{OrvelEventKind::correction}, std::nullopt,
                                                now.adding(-correctionWindow), correctionLimit);
            for (const auto& event : events) {
                if (!event.subject || event.subject->kind != OrvelReference::Kind::briefItem) continue;
                auto read = LevelCorrection::read({event});
                if (read.empty()) continue;
                auto& list = out.corrections[correctionKey(event.subject->id)];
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
            }
            std::map<Office, std::vector<DateInterval>> byOffice;
            std::vector<DateInterval> all;
            for (const auto& event : calendar->events(from, now, now)) {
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

std::vector<StatedPerson> MatteringGatherer::people(const std::vector<std::string>& named) const {
    std::vector<StatedPerson> out;
    if (directory.empty()) return out;
    for (const auto& name : named) {
        auto entry = PersonDirectory::entry(name, directory);
        if (!entry) continue;
        auto standing = entry->standing();
        if (!standing) continue;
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
        if (!best || rule.updatedAt > best->updatedAt ||
            (rule.updatedAt == best->updatedAt && rule.id.rawValue > best->id.rawValue))
            best = &rule;
    }
    if (!best) return std::nullopt;
    return RuleCitation{best->id, best->statement};
}

std::optional<ObservedShare> MatteringGatherer::observed(const Office& office) const {
    if (!weekMinutes || *weekMinutes <= 0) return std::nullopt;
    auto found = minutesByOffice.find(office);
    return ObservedShare{offices.name(office), found == minutesByOffice.end() ? 0 : found->second, *weekMinutes};
}

const std::vector<LevelCorrection>& MatteringGatherer::correctionsFor(std::string_view itemID) const {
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
