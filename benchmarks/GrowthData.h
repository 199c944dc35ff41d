#pragma once

// The owner's data at a scale: 1 is a small owner (100 people, 300 actions,
// a busy week of 1,000 journal events, four meetings a day, 50 mails and 30
// Slack messages waiting), and every count grows with the scale. Names are
// drawn from fixed lists of 50 given names and 200 family names, as an
// address book's names repeat: at 100x every family name is shared by 50
// people, which is what makes a scan per name cost the square of the data.
// Every value is a function of the scale and an index; nothing is random.
//
// The brief reads its own copies of the actions and the journal, shaped as
// the brief benchmark's heavy day is: a tenth of the actions flagged and a
// tenth due later today, and level corrections on the meetings as well as on
// the tasks. The meetings recur in ten series (an occurrence's id is its
// series, "#" and a number, so that every occurrence reads the corrections of
// its series), and their corrections grow with the scale as the rest does, up
// to the most the brief reads.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/People/ContactJoiner.h"
#include "OrvelCore/People/Person.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelUI/People/PeopleSources.h"
#include "OrvelUI/Today/BriefSources.h"

namespace orvel::bench::growth {

inline const Instant now = *Instant::parseISO8601("2026-12-16T12:00:00Z");
constexpr double day = 86400;

inline std::string givenName(int i) {
    static const char* names[] = {"Ana",   "Ben",   "Carla", "Dmitri", "Elif",  "Farah", "Goran", "Hana",  "Ivo",
                                  "Jonas", "Kemal", "Lena",  "Marta",  "Nils",  "Oona",  "Pavel", "Rosa",  "Sami",
                                  "Tomas", "Una",   "Vera",  "Wim",    "Xenia", "Yusuf", "Zora",  "Alba",  "Bruno",
                                  "Chloé", "Dario", "Emma",  "Felix",  "Greta", "Hugo",  "Ines",  "Jakob", "Klara",
                                  "Luca",  "Mila",  "Noah",  "Olga",   "Piet",  "Rafa",  "Sofia", "Timo",  "Ugo",
                                  "Vito",  "Wanda", "Yara",  "Zeno",   "José"};
    return names[i % 50];
}

inline std::string familyName(int i) {
    static const char* roots[] = {"Abbott", "Brandt", "Castillo", "Dahl",   "Eriksen", "Fischer", "García", "Horvat",
                                  "Ilić",   "Jansen", "Kowalski", "Lind",   "Moreau",  "Novak",   "Okafor", "Petrov",
                                  "Quinn",  "Rossi",  "Schmidt",  "Tanaka", "Ueda",    "Varga",   "Weber",  "Young",
                                  "Zeller"};
    static const char* endings[] = {"", "son", "berg", "feld", "ova", "ini", "man", "ley"};
    return std::string(roots[i % 25]) + endings[(i / 25) % 8];
}

// Person i of the owner's directory: distinct for i under 10,000.
inline std::string personName(int i) { return givenName(i % 50) + " " + familyName((i / 50) % 200); }
inline std::string addressOf(int i) { return "person" + std::to_string(i) + "@example.org"; }

struct World {
    int scale = 1;
    int people = 100;
    std::vector<Person> records;          // every person, one record each (a tenth joined to another)
    std::vector<Project> projects;        // 10 per scale
    std::vector<NextAction> actions;      // 300 per scale, a seventh done
    std::vector<OrvelEvent> journal;      // 1,000 per scale over the week, a tenth of them corrections
    std::vector<NextAction> briefActions;  // the actions, a tenth more of them flagged and a tenth due today
    std::vector<OrvelEvent> briefJournal;  // the journal, a tenth more of it corrections of meetings
    std::vector<CalendarEvent> meetings;  // 4 a day per scale, from 60 days back to 14 ahead
    std::vector<SlackMessage> slack;      // 30 per scale
    std::vector<EmailSource::Waiting> mail;  // 50 per scale
    std::vector<ContactCard> cards;       // 50 per scale
    std::vector<PersonStanding::WaitingPair> waiting;  // the Slack and mail authors
};

inline World makeWorld(int scale) {
    World w;
    w.scale = scale;
    w.people = 100 * scale;
    const Provenance made(Provenance::Source::derived({}), now, Freshness::asOf(now));
    for (int i = 0; i < w.people; ++i) {
        const Instant seen = now - (i % 90) * day;
        std::optional<StatedStanding> standing;
        if (i % 5 == 0) standing = StatedStanding{std::string("colleague"), Significance::substantial, seen};
        // Every tenth person is a second record of the person before.
        std::optional<PersonID> into;
        if (i % 10 == 9) into = PersonID("p" + std::to_string(i - 1));
        w.records.emplace_back(PersonID("p" + std::to_string(i)), PersonChannel::email, addressOf(i), personName(i),
                               std::vector<PersonContact>{}, std::vector<Office>{Office::chiefOfStaff()},
                               Sensitivity::internal, standing, std::nullopt, into,
                               into ? std::optional(PersonMatch::fullName) : std::nullopt,
                               into ? std::optional(seen) : std::nullopt, std::vector<PersonID>{}, seen, seen, made);
    }
    for (int p = 0; p < 10 * scale; ++p)
        w.projects.push_back(Project{.id = ProjectID("project-" + std::to_string(p)),
                                     .name = "Project " + std::to_string(p),
                                     .office = p % 2 ? Office::kivara() : Office::chiefOfStaff(),
                                     .lastMeaningfulActivity = now - (p % 30) * day});
    for (int a = 0; a < 300 * scale; ++a) {
        const int who = (a * 7) % w.people;
        NextAction action{.id = TaskID("action-" + std::to_string(a)),
                          .title = "Send the draft to " + personName(who) + " (" + std::to_string(a) + ")",
                          .project = a % 5 ? std::optional(ProjectID("project-" + std::to_string(a % (10 * scale))))
                                           : std::nullopt,
                          .office = Office::chiefOfStaff()};
        if (a % 4 == 0) action.notes = "Ask " + givenName(a) + " about the figures before the meeting.";
        if (a % 3 == 0) action.dueBy = now - (a % 20 - 5) * day;
        if (a % 7 == 0) action.completedAt = now - (a % 6) * day;
        if (a % 11 == 0) action.blockedBy = personName((who + 1) % w.people);
        action.createdAt = action.modifiedAt = now - (a % 40) * day;
        w.actions.push_back(std::move(action));
    }
    const Instant weekStart = now - 6.5 * day;
    for (int n = 0; n < 1000 * scale; ++n) {
        OrvelEvent e;
        e.id = OrvelEventID("event-" + std::to_string(n));
        e.occurredAt = weekStart + n * (6.5 * day / (1000.0 * scale));
        e.actor = OrvelActor::user();
        e.office = Office::chiefOfStaff();
        if (n % 10 == 0) {
            e.kind = OrvelEventKind::modelCall;
            e.summary = "Asked the model";
            e.audit = AuditDetails{.action = "model.complete", .result = "answered"};
            e.audit->accounting = ModelCallAccounting{};
        } else if (n % 10 == 5) {
            BriefItem item;
            item.id = BriefItemID("task.action-" + std::to_string(n % (300 * scale)));
            item.headline = "Corrected " + std::to_string(n);
            e = item.overriding(n % 3 ? InterruptionLevel::important : InterruptionLevel::archive,
                                OrvelActor::user(), e.occurredAt)
                    .event;
        } else {
            e.kind = OrvelEventKind::userAction;
            e.summary = "Updated note \u201cPlan " + std::to_string(n % 97) + "\u201d";
            e.audit = AuditDetails{.action = "note.update", .result = "saved"};
        }
        w.journal.push_back(std::move(e));
    }
    w.briefActions = w.actions;
    for (std::size_t a = 0; a < w.briefActions.size(); ++a) {
        auto& action = w.briefActions[a];
        if (a % 10 == 2) action.isFlagged = true;
        if (a % 10 == 4) action.dueBy = now + 2.5 * 3600;  // later today
    }
    w.briefJournal = w.journal;
    for (std::size_t n = 8; n < w.briefJournal.size(); n += 10) {
        auto& e = w.briefJournal[n];
        BriefItem item;
        item.id = BriefItemID("meeting-" + std::to_string(n / 10 % 10) + "#" + std::to_string(n));
        item.headline = "Corrected " + std::to_string(n);
        e = item.overriding(n % 3 ? InterruptionLevel::important : InterruptionLevel::archive, OrvelActor::user(),
                            e.occurredAt)
                .event;
    }
    for (int d = -60; d < 14; ++d)
        for (int m = 0; m < 4 * scale; ++m) {
            CalendarEvent e;
            e.id = CalendarEventID("meeting-" + std::to_string(m % 10) + "#" + std::to_string(d + 60) + "-" +
                                   std::to_string(m));
            e.title = "Meeting " + std::to_string(m);
            e.interval = DateInterval(now + d * day + 8 * 3600.0 + (m % 40) * 900.0, 1800);
            e.calendarName = "Work";
            e.office = m % 3 ? Office::chiefOfStaff() : Office::kivara();
            for (int p = 0; p < 3; ++p) {
                const int who = (((d + 60) * 4 * scale + m) * 3 + p) % w.people;
                e.participants.push_back(personName(who) + " <" + addressOf(who) + ">");
            }
            e.provenance = made;
            w.meetings.push_back(std::move(e));
        }
    for (int i = 0; i < 30 * scale; ++i) {
        SlackMessage m;
        const int who = (i * 13) % w.people;
        m.id = CommunicationID("msg-" + std::to_string(i));
        m.conversationID = "C" + std::to_string(i % 25);
        m.conversationName = "channel-" + std::to_string(i % 25);
        m.isDirectMessage = i % 3 == 0;
        m.authorID = "U" + std::to_string(who);
        m.authorName = personName(who);
        m.text = "Could you look at the plan for " + std::to_string(i) + "?";
        m.sentAt = now - 600.0 * (i + 1);
        m.office = Office::chiefOfStaff();
        w.slack.push_back(m);
        w.waiting.push_back({m.authorName, WaitingMessage{"slack." + m.id.rawValue, WaitingMessage::Medium::slack,
                                                          m.conversationName, m.text, m.sentAt, m.sensitivity}});
    }
    for (int i = 0; i < 50 * scale; ++i) {
        const int who = (i * 17 + 3) % w.people;
        EmailSource::Waiting mail{"me#" + std::to_string(i), personName(who) + " <" + addressOf(who) + ">",
                                  "Subject " + std::to_string(i), now - 60.0 * i};
        w.waiting.push_back({personName(who), WaitingMessage{"email." + mail.id, WaitingMessage::Medium::email,
                                                             mail.subject, std::nullopt, mail.received,
                                                             Sensitivity::restricted}});
        w.mail.push_back(std::move(mail));
    }
    for (int i = 0; i < 50 * scale; ++i) {
        const int who = (i * 2) % w.people;
        w.cards.emplace_back(std::vector<std::string>{addressOf(who), "home." + addressOf(who)});
    }
    return w;
}

// ---- stores that hold the world in memory --------------------------------------

// A read hands over a copy of the records, as a store's read hands over
// fresh ones; the open actions are picked out once, when the store is made.
class WorldTasks final : public TaskRepository {
public:
    explicit WorldTasks(const World& w) : WorldTasks(w, w.actions) {}
    WorldTasks(const World& w, const std::vector<NextAction>& actions) : w_(w), actions_(actions) {
        for (const auto& a : actions_)
            if (!a.isComplete()) open_.push_back(a);
    }
    std::vector<Project> projects(bool) const override { return w_.projects; }
    std::optional<Project> project(const ProjectID&) const override { return std::nullopt; }
    std::vector<NextAction> actions(bool includingDone) const override { return includingDone ? actions_ : open_; }
    std::optional<NextAction> action(const TaskID&) const override { return std::nullopt; }
    void save(const Project&) override {}
    void save(const NextAction&) override {}
    void save(const std::vector<Project>&, const std::vector<NextAction>&) override {}
    void deleteAction(const TaskID&) override {}
    std::optional<NextAction> updateAction(const TaskID&, const std::function<void(NextAction&)>&) override {
        return std::nullopt;
    }

private:
    const World& w_;
    const std::vector<NextAction>& actions_;
    std::vector<NextAction> open_;
};

// Keeps what is saved, so that an indexing pass writes as it would. Its
// index by identifier is one flat table of places in the list (a table of
// nodes would cost the benchmark a node, a copy of the identifier and a
// trip to memory for every record written, at every scale a different
// share of the pass).
class WorldPeople final : public PersonRepository {
public:
    explicit WorldPeople(std::vector<Person> people) : people_(std::move(people)) { reindex(people_.size()); }
    std::vector<Person> allPeople() const override {
        std::lock_guard lock(mutex_);
        return people_;
    }
    void save(const Person& person) override {
        std::lock_guard lock(mutex_);
        put(Person(person));
    }
    // What a change hands back is the store's to keep: moved in, as a
    // store that writes it out has no use for it afterwards either.
    void update(const Change& change) override {
        std::lock_guard lock(mutex_);
        auto changed = change(people_);
        people_.reserve(people_.size() + changed.size());
        if ((people_.size() + changed.size()) * 2 > slots_.size()) reindex(people_.size() + changed.size());
        for (auto& person : changed) put(std::move(person));
    }

private:
    void put(Person person) {
        if ((people_.size() + 1) * 2 > slots_.size()) reindex(people_.size() + 1);
        const auto hash = std::hash<std::string_view>{}(person.id.rawValue);
        for (auto i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == 0) {
                slots_[i] = people_.size() + 1;
                people_.push_back(std::move(person));
                return;
            }
            if (people_[slots_[i] - 1].id == person.id) {
                people_[slots_[i] - 1] = std::move(person);
                return;
            }
        }
    }

    // Files every record again in a table for at least `records`, at most
    // half full; the first of a repeated identifier is the one found.
    void reindex(std::size_t records) {
        std::size_t capacity = 16;
        while (capacity < records * 2) capacity *= 2;
        slots_.assign(capacity, 0);
        for (std::size_t place = 0; place < people_.size(); ++place) {
            const auto hash = std::hash<std::string_view>{}(people_[place].id.rawValue);
            auto i = hash & (capacity - 1);
            bool repeated = false;
            for (; slots_[i] != 0; i = (i + 1) & (capacity - 1))
                if (people_[slots_[i] - 1].id == people_[place].id) repeated = true;
            if (!repeated) slots_[i] = place + 1;
        }
    }

    mutable std::mutex mutex_;
    std::vector<Person> people_;
    std::vector<std::size_t> slots_;  // a place in people_ plus one; 0 is empty
};

class WorldJournal final : public JournalRepository {
public:
    explicit WorldJournal(const World& w) : events_(w.journal) {}
    explicit WorldJournal(const std::vector<OrvelEvent>& events) : events_(events) {}
    void append(const OrvelEvent&) override {}
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds, const std::optional<Office>&,
                                   std::optional<Instant> since, std::int64_t limit) override {
        // Newest first, as the Vault answers.
        std::vector<OrvelEvent> out;
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            if (static_cast<std::int64_t>(out.size()) >= limit) break;
            if (since && it->occurredAt < *since) break;
            if (kinds && !kinds->contains(it->kind)) continue;
            out.push_back(*it);
        }
        return out;
    }
    std::vector<OrvelEvent> events(const OrvelReference&, std::int64_t) override { return {}; }

private:
    const std::vector<OrvelEvent>& events_;
};

class WorldRules final : public RuleRepository {
public:
    std::vector<Rule> rules(bool) const override { return {}; }
    std::optional<Rule> rule(const RuleID&) const override { return std::nullopt; }
    void save(const Rule&) override {}
    void retire(const RuleID&, Instant) override {}
};

inline std::vector<CalendarEvent> meetingsBetween(const World& w, Instant from, Instant to) {
    std::vector<CalendarEvent> out;
    for (const auto& e : w.meetings)
        if (e.interval.start < to && e.interval.end() > from) out.push_back(e);
    return out;
}

class WorldBriefCalendar final : public BriefCalendarSource {
public:
    explicit WorldBriefCalendar(const World& w) : w_(w) {}
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        return meetingsBetween(w_, from, to);
    }
    SourceHealth health() override { return {"Calendar", Freshness::asOf(now), now, std::nullopt}; }

private:
    const World& w_;
};

class WorldBriefSlack final : public BriefSlackSource {
public:
    explicit WorldBriefSlack(const World& w) : w_(w) {}
    std::vector<SlackMessage> waitingOnYou(Instant, Instant) override { return w_.slack; }
    SourceHealth health() override { return {"Slack", Freshness::asOf(now), now, std::nullopt}; }

private:
    const World& w_;
};

class WorldBriefMail final : public BriefEmailSource {
public:
    explicit WorldBriefMail(const World& w) : w_(w) {}
    ConnectorID identifier() const override { return ConnectorID("imap.email"); }
    bool isConfigured() override { return true; }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override { return w_.mail; }
    SourceHealth health() override { return {"Email", Freshness::asOf(now), now, std::nullopt}; }

private:
    const World& w_;
};

class WorldBriefPhotos final : public BriefPhotoSource {
public:
    ConnectorID identifier() const override { return ConnectorID("apple.photos"); }
    PhotoSource::DayInPictures day(Instant, const Calendar&) override { return {now, 12, {8, 9, 12}, 4}; }
    SourceHealth health() override { return {"Photos", Freshness::asOf(now), now, std::nullopt}; }
};

class WorldBriefContacts final : public BriefContactsSource {
public:
    SourceHealth health() override { return {"Contacts", Freshness::asOf(now), now, std::nullopt}; }
};

class WorldPeopleCalendar final : public PeopleCalendarReader {
public:
    explicit WorldPeopleCalendar(const World& w) : w_(w) {}
    CapabilityAvailability availability() const override { return CapabilityAvailability::available(); }
    SourceHealth health() override { return SourceHealth{}; }
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        return meetingsBetween(w_, from, to);
    }

private:
    const World& w_;
};

class WorldPeopleMail final : public PeopleMailReader {
public:
    explicit WorldPeopleMail(const World& w) : w_(w) {}
    bool isConfigured() const override { return true; }
    std::optional<EmailAccount> account() const override {
        return EmailAccount{"imap.example.org", 993, "me@example.org"};
    }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override { return w_.mail; }

private:
    const World& w_;
};

class WorldPeopleContacts final : public PeopleContactsReader {
public:
    explicit WorldPeopleContacts(const World& w) : w_(w) {}
    CapabilityAvailability availability() const override { return CapabilityAvailability::available(); }
    SourceHealth health() override { return SourceHealth{}; }
    ContactsSource::Reading cards(Instant) override {
        return {static_cast<int>(w_.cards.size()), w_.cards};
    }

private:
    const World& w_;
};

}  // namespace orvel::bench::growth
