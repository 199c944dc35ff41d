/*
 * Builds the dossier for the nearest meeting by matching participant names against waiting
 * messages, the people directory, tasks and memory records. `next` reads events through `today`,
 * picks one and hands it to `assemble`, which gathers the rest. An absent store, or one whose read
 * throws a standard exception, leaves its part empty, while an unreadable calendar yields no
 * dossier. The `attach` overloads supply optional stores, so a dossier can be built before either
 * is called.
 */
#include "OrvelUI/Today/MeetingPrepBuilder.h"

#include <algorithm>
#include <exception>

#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Records/TaskRepository.h"

namespace orvel {

MeetingPrepBuilder::MeetingPrepBuilder(MeetingPrepSources sources, Calendar calendar)
    : sources_(std::move(sources)), calendar_(std::move(calendar)) {}

void MeetingPrepBuilder::attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<MemoryRepository> memory) {
    tasks_ = std::move(tasks);
    memory_ = std::move(memory);
}

void MeetingPrepBuilder::attach(std::shared_ptr<PersonRepository> people) { people_ = std::move(people); }

// None means the calendar could not be read; an empty list means it was read and held nothing.
// With a reach of 1,200 seconds at 23:50, the end moves from midnight to 00:10:01; at noon the
// same reach changes nothing.
std::optional<std::vector<CalendarEvent>> MeetingPrepBuilder::today(Instant now, double reachAtLeast) const {
    if (!sources_.events) return std::nullopt;
    const auto start = calendar_.startOfDay(now);
    auto end = calendar_.addingDays(1, start);
    if (!(end > start)) end = now;
    // Late in the evening the horizon reaches into tomorrow: a meeting ten
    // minutes after midnight is as near as one ten minutes after nine. The
    // calendar's windows leave their end out, so the read runs a second past
    // the horizon: a meeting starting exactly on it is still read.
    if (reachAtLeast > 0 && !(end > now + reachAtLeast)) end = now + reachAtLeast + 1;
    try {
        return sources_.events(start, end, now);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<MeetingDossier> MeetingPrepBuilder::next(Instant now) const {
    auto events = today(now, horizon);
    if (!events) return std::nullopt;
    const CalendarEvent* chosen = nullptr;
    for (const auto& e : *events) {
        // The dossier is built around names, so an event without readable participants has nothing
        // to gather.
        if (e.isAllDay || e.readableParticipants().empty()) continue;
        // A meeting under way still qualifies, since its start minus now is negative and within
        // the horizon; one ending exactly now does not.
        if (!(e.interval.end() > now) || e.interval.start - now > horizon) continue;
        // The earliest start wins, so at 10:50 a meeting running from 10:00 to 11:00 is chosen
        // over one starting at 11:00. Equal starts keep the first listed.
        if (!chosen || e.interval.start < chosen->interval.start) chosen = &e;
    }
    if (!chosen) return std::nullopt;
    return assemble(*chosen, now);
}

std::vector<MeetingLink> MeetingPrepBuilder::meetingsToday(Instant now) const {
    auto events = today(now);
    if (!events) return {};
    return MeetingLink::candidates(*events, now, calendar_, meetingsListed);
}

// Each message is paired with its author's name, which `assemble` matches against the
// participants.
std::vector<std::pair<std::string, WaitingMessage>> MeetingPrepBuilder::waiting(Instant now) const {
    std::vector<std::pair<std::string, WaitingMessage>> out;
    auto since = calendar_.addingDays(-7, now);
    if (!(since < now)) since = now;
    if (sources_.slackWaiting) {
        try {
            // The "slack." and "email." prefixes keep ids from the two sources from colliding.
            for (const auto& m : sources_.slackWaiting(since, now))
                out.emplace_back(m.authorName, WaitingMessage{"slack." + m.id.rawValue, WaitingMessage::Medium::slack,
                                                              m.conversationName, m.text, m.sentAt, m.sensitivity});
        } catch (const std::exception&) {
            // Slack unreadable: mail is still read.
        }
    }
    try {
        if (sources_.emailWaiting && sources_.emailConfigured && sources_.emailConfigured()) {
            // Mail is carried without body text and always as restricted, whereas a Slack message
            // keeps its text and its own sensitivity.
            for (const auto& w : sources_.emailWaiting(since, now))
                out.emplace_back(w.from, WaitingMessage{"email." + w.id, WaitingMessage::Medium::email,
                                                        w.subject.empty() ? "No subject" : w.subject, std::nullopt,
                                                        w.received, Sensitivity::restricted});
        }
    } catch (const std::exception&) {
        // No mail pairs.
    }
    return out;
}

MeetingDossier MeetingPrepBuilder::assemble(const CalendarEvent& event, Instant now) const {
    const auto participants = event.readableParticipants();
    const auto waitingPairs = waiting(now);

    std::vector<PersonDirectory::Entry> entries;
    if (people_) {
        try {
            entries = PersonDirectory::entries(people_->allPeople());
        } catch (const std::exception&) {
            entries.clear();
        }
    }

    MeetingDossier dossier;
    dossier.event = event;
    dossier.assembledAt = now;
    for (const auto& name : participants) {
        DossierPerson person;
        person.name = name;
        bool firstNameOnly = false;
        // Pairs are not used up by a match, so one message can appear under several participants
        // with similar names.
        for (const auto& [author, message] : waitingPairs) {
            auto match = PersonName::match(name, author);
            if (!match) continue;
            person.waiting.push_back(message);
            if (*match == NameMatch::firstNameOnly) firstNameOnly = true;
        }
        // One first-name match is enough to mark the person, even when other messages match in
        // full. Someone with no waiting messages is marked as a full-name match.
        person.match = firstNameOnly ? NameMatch::firstNameOnly : NameMatch::fullName;
        if (auto entry = PersonDirectory::entry(name, entries)) {
            person.standing = entry->standing();
            person.affiliation = entry->affiliation();
            // The sensitivity belongs to the stated facts, so it is set only when a standing or an
            // affiliation is present.
            if (person.standing || person.affiliation) person.statedSensitivity = entry->sensitivity();
        }
        dossier.people.push_back(std::move(person));
    }

    auto mentionsAnyone = [&](const std::string& text) {
        return std::any_of(participants.begin(), participants.end(),
                           [&](const std::string& p) { return PersonName::mentions(text, p); });
    };

    if (tasks_ && !participants.empty()) {
        try {
            std::vector<NextAction> selected;
            for (const auto& action : tasks_->actions(false)) {
                std::string text = action.title;
                if (action.notes) text += " " + *action.notes;
                if (action.blockedBy) text += " " + *action.blockedBy;
                if (mentionsAnyone(text)) selected.push_back(action);
            }
            // Dated actions come first, soonest at the top, and undated ones keep their order
            // after them: Friday, none, Monday becomes Monday, Friday, none. Cutting the list
            // after the sort drops the least pressing.
            std::stable_sort(selected.begin(), selected.end(), [](const NextAction& a, const NextAction& b) {
                if (a.dueBy && b.dueBy) return *a.dueBy < *b.dueBy;
                return a.dueBy.has_value() && !b.dueBy.has_value();
            });
            if (selected.size() > commitmentsKept) selected.erase(selected.begin() + commitmentsKept, selected.end());
            dossier.commitments = std::move(selected);
        } catch (const std::exception&) {
            dossier.commitments.clear();
        }
    }

    if (memory_ && !participants.empty()) {
        try {
            std::vector<MemoryRecord> selected;
            for (const auto& record : memory_->records(std::nullopt, std::nullopt, false)) {
                // The record's own text is tried first; labels of related objects are matched only
                // when it mentions no participant.
                bool about = mentionsAnyone(record.searchableText());
                for (const auto& ref : record.relatedObjects) {
                    if (about) break;
                    if (!ref.label) continue;  // nothing to match; the next may name someone
                    for (const auto& p : participants)
                        if (PersonName::match(p, *ref.label)) about = true;
                }
                if (about) selected.push_back(record);
            }
            // Newest first, so the cut below drops the records left untouched longest.
            std::stable_sort(selected.begin(), selected.end(),
                             [](const MemoryRecord& a, const MemoryRecord& b) { return a.updatedAt > b.updatedAt; });
            if (selected.size() > memoryKept) selected.erase(selected.begin() + memoryKept, selected.end());
            dossier.memory = std::move(selected);
        } catch (const std::exception&) {
            dossier.memory.clear();
        }
    }
    return dossier;
}

}  // namespace orvel
