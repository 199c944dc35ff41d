#include "OrvelUI/People/PeopleIndexer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "OrvelCore/People/ContactJoiner.h"
#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/People/PersonMatcher.h"
#include "OrvelCore/Records/NameTokenIndex.h"
#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Support/SourceLine.h"

namespace orvel {

namespace {

// Writes what `work` makes of the stored records without undoing a write
// that lands while it runs. `work` runs first over a copy read beforehand,
// without holding the store, as it may take a while; when the store still
// holds that copy at the write, its records are written, and otherwise
// `work` runs again over the records as stored, inside the store's update.
// So what the owner set meanwhile (a standing, an affiliation, a merge, a
// separation) is what the pass builds on. Gives how many records were
// written; the records themselves go to the store, not copied.
template <class Work>
std::size_t writeBack(PersonRepository& people, Work&& work) {
    const auto before = people.allPeople();
    auto planned = work(before);
    std::size_t written = 0;
    people.update([&](const std::vector<Person>& stored) {
        auto records = stored == before ? std::move(planned) : work(stored);
        written = records.size();
        return records;
    });
    return written;
}

// A source Orvel may not read is named by the line it says of itself, as
// Today shows it; one whose report cannot be had is only unreadable.
template <class Health>
void noteWithoutAccess(PeopleIndexer::Pass& pass, const char* name, Health&& health) {
    try {
        pass.withoutAccess.push_back(sourceLine(health()));
    } catch (...) {
        pass.unreadable.emplace_back(name);
    }
}

// What a source whose read failed says of it: its failure's summary and
// recovery, when it names one.
template <class Health>
void noteWhyUnreadable(PeopleIndexer::Pass& pass, Health&& health) {
    try {
        const auto report = health();
        if (!report.activeFailure) return;
        std::string line = report.activeFailure->summary;
        if (const auto& recovery = report.activeFailure->recoveryAction; recovery && !recovery->empty())
            line += " " + *recovery;
        pass.unreadableSaid.push_back(std::move(line));
    } catch (...) {
        // Named as unreadable all the same.
    }
}

}  // namespace

PeopleIndexer::PeopleIndexer(Sources sources, std::shared_ptr<PersonRepository> people,
                             std::shared_ptr<TaskRepository> tasks)
    : sources_(std::move(sources)), people_(std::move(people)), tasks_(std::move(tasks)) {}

void PeopleIndexer::attach(std::shared_ptr<PersonRepository> people, std::shared_ptr<TaskRepository> tasks) {
    std::lock_guard lock(mutex_);
    people_ = std::move(people);
    tasks_ = std::move(tasks);
}

bool PeopleIndexer::isConnected() const { return stores().first != nullptr; }

std::pair<std::shared_ptr<PersonRepository>, std::shared_ptr<TaskRepository>> PeopleIndexer::stores() const {
    std::lock_guard lock(mutex_);
    return {people_, tasks_};
}

PeopleIndexer::Pass PeopleIndexer::refresh(Instant now) const {
    const auto [people, tasks] = stores();
    Pass pass;
    if (!people) return pass;

    // Each source's sightings stay in the list it made; the fold reads them
    // through one list of places, in source order.
    std::vector<std::vector<PersonSighting>> gathered;
    auto append = [&gathered](std::vector<PersonSighting> more) { gathered.push_back(std::move(more)); };
    // Reads one source; its failure only names it.
    auto readSource = [&pass](const char* name, auto&& read) {
        try {
            read();
            pass.read.emplace_back(name);
        } catch (...) {
            pass.unreadable.emplace_back(name);
        }
    };

    if (const auto& calendar = sources_.calendar) {
        std::optional<CapabilityAvailability> availability;
        try {
            availability = calendar->availability();
        } catch (...) {
            pass.unreadable.emplace_back(calendarName);
        }
        if (availability && availability->isAvailable()) {
            readSource(calendarName, [&] {
                append(sightingsFromMeetings(
                    calendar->events(now - calendarLookBack, now + calendarLookAhead, now)));
            });
            if (!pass.unreadable.empty() && pass.unreadable.back() == calendarName)
                noteWhyUnreadable(pass, [&] { return calendar->health(); });
        } else if (availability)
            noteWithoutAccess(pass, calendarName, [&] { return calendar->health(); });
    }

    const Instant since = now - messageLookBack;
    if (const auto& slack = sources_.slack)
        readSource(slackName, [&] { append(sightingsFromSlack(slack->waitingOnYou(since, now))); });

    if (const auto& email = sources_.email) {
        bool configured = false;
        try {
            configured = email->isConfigured();
        } catch (...) {
            pass.unreadable.emplace_back(emailName);
        }
        if (configured) readSource(emailName, [&] { append(sightingsFromEmail(email->messages(since, now))); });
    }

    if (tasks) readSource(tasksName, [&] { append(sightingsFromTasks(tasks->actions(false))); });

    // The owner's own sightings are left out of the places.
    const auto own = ownKeys();
    std::vector<const PersonSighting*> kept;
    for (const auto& list : gathered) {
        pass.sightings += static_cast<int>(list.size());
        for (const auto& sighting : list)
            if (!own.contains(sighting.key)) kept.push_back(&sighting);
    }
    pass.skippedAsYou = pass.sightings - static_cast<int>(kept.size());
    pass.knowsWhoYouAre = !own.empty();

    // A failure here throws: nothing written.
    pass.written = static_cast<int>(
        writeBack(*people, [&](const std::vector<Person>& stored) { return foldInOrder(kept, stored, now); }));

    if (const auto& contacts = sources_.contacts) {
        // Nothing in the join may fail the pass: the fold's records are
        // written, and an unreadable address book is only named.
        try {
            if (!contacts->availability().isAvailable()) {
                noteWithoutAccess(pass, contactsName, [&] { return contacts->health(); });
                return pass;  // the join is the pass's last step
            }
            const auto reading = contacts->cards(now);
            ContactJoiner::Result joins;
            writeBack(*people, [&](const std::vector<Person>& stored) {
                joins = ContactJoiner::joins(reading.cards, stored, now);
                return joins.changed;
            });
            pass.read.emplace_back(contactsName);
            pass.joinedFromContacts = joins.joined();
            pass.heldBySeparation = joins.heldBySeparation;
            pass.heldByName = joins.heldByName;
        } catch (...) {
            pass.unreadable.emplace_back(contactsName);
            noteWhyUnreadable(pass, [&] { return contacts->health(); });
        }
    }
    return pass;
}

std::set<std::string> PeopleIndexer::ownKeys() const {
    std::set<std::string> keys;
    try {
        if (sources_.slack)
            if (auto identity = sources_.slack->connection().identity()) {
                auto key = PersonSighting::normalizedKey(identity->userID);
                if (!key.empty()) keys.insert(std::move(key));
            }
    } catch (...) {
        // Without the owner's own identity a sighting of the owner is kept
        // as anyone's; nothing is lost.
    }
    try {
        if (sources_.email)
            if (auto account = sources_.email->account(); account && account->username.find('@') != std::string::npos)
                keys.insert(PersonSighting::normalizedKey(account->username));
    } catch (...) {
        // As above: the owner's address is simply not known this pass.
    }
    return keys;
}

std::vector<PersonSighting> PeopleIndexer::sightingsFromMeetings(const std::vector<CalendarEvent>& events) {
    std::vector<PersonSighting> out;
    std::size_t participants = 0;
    for (const auto& event : events)
        if (!event.isAllDay) participants += event.participants.size();
    out.reserve(participants);
    for (const auto& event : events) {
        if (event.isAllDay) continue;
        for (const auto& participant : event.participants) {
            auto name = PersonName::readable(participant);
            if (name.empty()) continue;
            PersonContact contact{.id = "calendar." + event.id.rawValue,
                                  .channel = PersonChannel::calendar,
                                  .direction = PersonContact::Direction::together,
                                  .context = event.title,
                                  .occurredAt = event.interval.start,
                                  .office = event.office,
                                  .sensitivity = event.sensitivity};
            out.emplace_back(PersonChannel::calendar, PersonSighting::normalizedKey(participant), std::move(name),
                             std::move(contact), event.office, event.sensitivity, event.interval.start);
        }
    }
    return out;
}

std::vector<PersonSighting> PeopleIndexer::sightingsFromSlack(const std::vector<SlackMessage>& messages) {
    std::vector<PersonSighting> out;
    out.reserve(messages.size());
    for (const auto& message : messages) {
        PersonContact contact{.id = "slack." + message.id.rawValue,
                              .channel = PersonChannel::slack,
                              .direction = PersonContact::Direction::fromThem,
                              .context = message.conversationName,
                              .occurredAt = message.sentAt,
                              .office = message.office,
                              .sensitivity = message.sensitivity};
        out.emplace_back(PersonChannel::slack, PersonSighting::normalizedKey(message.authorID),
                         PersonName::readable(message.authorName), std::move(contact), message.office,
                         message.sensitivity, message.sentAt);
    }
    return out;
}

std::string PeopleIndexer::senderAddress(std::string_view from) {
    const auto open = from.find('<');
    if (open != std::string_view::npos) {
        const auto close = from.find('>', open + 1);
        if (close != std::string_view::npos) return std::string(from.substr(open + 1, close - open - 1));
    }
    return std::string(from);
}

std::vector<PersonSighting> PeopleIndexer::sightingsFromEmail(const std::vector<EmailSource::Waiting>& messages) {
    std::vector<PersonSighting> out;
    for (const auto& message : messages) {
        auto key = PersonSighting::normalizedKey(senderAddress(message.from));
        if (key.empty()) continue;
        const Instant seen = message.received.value_or(Instant::distantPast());
        PersonContact contact{.id = "email." + message.id,
                              .channel = PersonChannel::email,
                              .direction = PersonContact::Direction::fromThem,
                              .context = message.subject.empty() ? std::string("No subject") : message.subject,
                              .occurredAt = seen,
                              .office = Office::chiefOfStaff(),
                              .sensitivity = Sensitivity::restricted};
        out.emplace_back(PersonChannel::email, key, PersonName::readable(message.from), std::move(contact),
                         Office::chiefOfStaff(), Sensitivity::restricted, seen);
    }
    return out;
}

std::vector<PersonSighting> PeopleIndexer::sightingsFromTasks(const std::vector<NextAction>& actions) {
    std::vector<PersonSighting> out;
    for (const auto& action : actions) {
        if (!action.blockedBy) continue;
        const auto blocker = text::trimmed(*action.blockedBy);
        if (blocker.empty()) continue;
        auto name = PersonName::readable(blocker);
        std::string joined;
        for (const auto& token : PersonName::tokens(name)) {
            if (!joined.empty()) joined += ' ';
            joined += token;
        }
        auto key = PersonSighting::normalizedKey(joined);
        if (key.empty()) continue;
        out.emplace_back(PersonChannel::task, key, std::move(name), std::nullopt, action.office, action.sensitivity,
                         action.modifiedAt);
    }
    return out;
}

namespace {

// The first record of each channel and key: a flat table of open
// addressing over one block of the keys' text. A pass looks a key up for
// every sighting; with a table of nodes, each look-up walked from a bucket
// to a node to the key's own block, and over a large directory each of
// those was a trip to memory.
class KeyTable {
public:
    explicit KeyTable(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        slots_.resize(capacity);
    }

    std::optional<std::size_t> find(PersonChannel channel, std::string_view key) const {
        return find(channel, key, hashOf(channel, key));
    }

    std::optional<std::size_t> find(PersonChannel channel, std::string_view key, std::uint64_t hash) const {
        for (auto i = hash & mask();; i = (i + 1) & mask()) {
            const auto& slot = slots_[i];
            if (!slot.used) return std::nullopt;
            if (matches(slot, hash, channel, key)) return slot.place;
        }
    }

    // Files the key at `place` unless it is filed already.
    void tryEmplace(PersonChannel channel, std::string_view key, std::size_t place) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        const auto hash = hashOf(channel, key);
        auto i = hash & mask();
        for (; slots_[i].used; i = (i + 1) & mask())
            if (matches(slots_[i], hash, channel, key)) return;
        auto& slot = slots_[i];
        slot = Slot{hash, text_.size(), place, static_cast<std::uint32_t>(key.size()), channel, true};
        text_.append(key);
        ++count_;
    }

    // Asks for the slot a key's look-up starts at, so that it has arrived
    // from memory by the time the look-up comes.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask()]); }

    static std::uint64_t hashOf(PersonChannel channel, std::string_view key) {
        const std::uint64_t h = std::hash<std::string_view>{}(key);
        return h ^ ((static_cast<std::uint64_t>(channel) + 1) * 0x9E3779B97F4A7C15ULL);
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0;  // of the key in text_
        std::size_t place = 0;
        std::uint32_t length = 0;  // a key's length: far below four billion
        PersonChannel channel = PersonChannel::calendar;
        bool used = false;
    };

    bool matches(const Slot& slot, std::uint64_t hash, PersonChannel channel, std::string_view key) const {
        return slot.hash == hash && slot.channel == channel && slot.length == key.size() &&
               std::string_view(text_).substr(slot.offset, slot.length) == key;
    }

    std::size_t mask() const { return slots_.size() - 1; }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const auto& slot : old) {
            if (!slot.used) continue;
            auto i = slot.hash & mask();
            while (slots_[i].used) i = (i + 1) & mask();
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two, at most half full
    std::string text_;
    std::size_t count_ = 0;
};

// The records being folded into, with what a sighting is matched by: the
// first record of each channel and key, and the names of each directory
// entry filed by their tokens. Gives the same decisions as PersonMatcher
// over the whole list, without reading the whole list per sighting.
class FoldDirectory {
public:
    explicit FoldDirectory(std::vector<Person> records) : working_(std::move(records)), byKey_(working_.size()) {
        // The first record of each id: a record stored twice under one id
        // (never written so, but read as it is) is noted on through the
        // first.
        std::unordered_map<std::string_view, std::size_t> firstOfID;
        firstOfID.reserve(working_.size());
        for (std::size_t i = 0; i < working_.size(); ++i) {
            const auto first = firstOfID.emplace(working_[i].id.rawValue, i).first->second;
            byKey_.tryEmplace(working_[i].channel, working_[i].key, first);
        }
        for (const auto& group : PersonDirectory::groups(working_)) {
            const auto at = entryIDs_.size();
            entryIDs_.push_back(working_[group.head].id);
            file(at, working_[group.head].name);
            for (auto merged : group.merged) file(at, working_[merged].name);
        }
    }

    // The place of the record a sighting of a known key is noted on.
    std::optional<std::size_t> known(const PersonSighting& sighting) const {
        return byKey_.find(sighting.channel, sighting.key);
    }
    // The same, with the key's hash worked out beforehand (`hashOf`).
    std::optional<std::size_t> known(const PersonSighting& sighting, std::uint64_t hash) const {
        return byKey_.find(sighting.channel, sighting.key, hash);
    }
    static std::uint64_t hashOf(const PersonSighting& sighting) {
        return KeyTable::hashOf(sighting.channel, sighting.key);
    }
    void prefetch(std::uint64_t hash) const { byKey_.prefetch(hash); }

    // Notes the sighting on the record at `place`; true when that changed it.
    bool note(std::size_t place, const PersonSighting& sighting) {
        return working_[place].note(sighting.contact, sighting.office, sighting.sensitivity, sighting.seenAt);
    }

    // A sighting of a key no record holds: a fresh record for it, at the
    // place given.
    std::size_t add(const PersonSighting& sighting, Instant now) {

        // A new key: joined to the one entry whose name is beyond doubt the
        // sighting's (PersonMatcher::isSamePersonBeyondDoubt: both of two
        // tokens or more, and either's all in the other's, sharing two or all).
        const auto tokens = PersonName::tokens(sighting.name);
        std::optional<std::size_t> entry;
        if (tokens.size() >= 2) {
            const bool several = std::set<std::string>(tokens.begin(), tokens.end()).size() >= 2;
            auto found = names_.within(tokens, several ? 2 : 1);
            if (several) {
                const auto wider = names_.holding(tokens);
                found.insert(found.end(), wider.begin(), wider.end());
                std::sort(found.begin(), found.end());
                found.erase(std::unique(found.begin(), found.end()), found.end());
            }
            if (found.size() == 1) entry = found.front();
        }
        const std::optional<PersonID> target = entry ? std::optional(entryIDs_[*entry]) : std::nullopt;
        const auto at = working_.size();
        working_.push_back(PersonMatcher::freshRecord(sighting, target, now));
        const auto& noted = working_.back();
        // A fresh identifier: no record before it has it, so it is the first.
        byKey_.tryEmplace(noted.channel, noted.key, at);
        // Joined: one more name of that entry; else an entry of its own.
        const auto into = entry ? *entry : entryIDs_.size();
        if (!entry) entryIDs_.push_back(noted.id);
        file(into, noted.name);
        return at;
    }

    const Person& at(std::size_t place) const { return working_[place]; }
    std::size_t size() const { return working_.size(); }
    // The record at `place`, moved out: the directory is done with it.
    Person take(std::size_t place) { return std::move(working_[place]); }

private:
    // Only names of two tokens or more can be beyond doubt.
    void file(std::size_t entry, const std::string& name) {
        const auto tokens = PersonName::tokens(name);
        if (tokens.size() >= 2) names_.add(entry, tokens);
    }

    std::vector<Person> working_;
    // The first record of each channel and key, given as the first record of
    // that record's id: the one a sighting of the key is noted on.
    KeyTable byKey_;
    std::vector<PersonID> entryIDs_;
    NameTokenIndex names_;
};

}  // namespace

std::vector<Person> PeopleIndexer::fold(const std::vector<PersonSighting>& sightings, const std::vector<Person>& into,
                                        Instant now) {
    std::vector<const PersonSighting*> places;
    places.reserve(sightings.size());
    for (const auto& sighting : sightings) places.push_back(&sighting);
    return foldInOrder(std::move(places), into, now);
}

std::vector<Person> PeopleIndexer::foldInOrder(std::vector<const PersonSighting*> seen, const std::vector<Person>& into,
                                               Instant now) {
    // In the order they were seen, the first of equal times first; the
    // sightings are put in order by their places, not moved.
    {
        // Sorted with each time beside its place, so that the sort does not
        // go to every sighting for its time at each comparison.
        std::vector<std::pair<Instant, const PersonSighting*>> timed;
        timed.reserve(seen.size());
        for (const auto* sighting : seen) timed.emplace_back(sighting->seenAt, sighting);
        std::stable_sort(timed.begin(), timed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < timed.size(); ++i) seen[i] = timed[i].second;
    }
    FoldDirectory directory(into);

    // Which record each sighting concerns is settled in the order seen, as
    // a fresh record's name joins it to those seen before it. What a
    // sighting notes on a record of a known key changes nothing that
    // settling reads (names, keys), so those notes are made afterwards,
    // record by record and in the order seen for each: the same notes, with
    // one record's contacts at hand for all of its sightings rather than
    // fetched again for each.
    std::vector<bool> isChanged;
    std::vector<std::size_t> changed;
    std::vector<std::pair<std::size_t, const PersonSighting*>> notes;
    notes.reserve(seen.size());
    // Over a large directory most of a look-up is waiting for memory. So
    // each sighting is asked for well ahead of its turn, its key's text a
    // little later, and its key's hash worked out and the table's slot
    // asked for a few turns before it: none of which changes what is found.
    constexpr std::size_t ahead = 8;
    std::array<std::uint64_t, ahead> hashes{};
    auto askFor = [&](std::size_t i) {
        if (i + 3 * ahead < seen.size()) __builtin_prefetch(seen[i + 3 * ahead]);
        if (i + 2 * ahead < seen.size()) __builtin_prefetch(seen[i + 2 * ahead]->key.data());
        if (i + ahead < seen.size()) {
            hashes[i % ahead] = FoldDirectory::hashOf(*seen[i + ahead]);
            directory.prefetch(hashes[i % ahead]);
        }
    };
    for (std::size_t i = 0; i < std::min(ahead, seen.size()); ++i) {
        hashes[i] = FoldDirectory::hashOf(*seen[i]);
        directory.prefetch(hashes[i]);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto* sighting = seen[i];
        const auto hash = hashes[i % ahead];
        askFor(i);
        if (const auto known = directory.known(*sighting, hash)) {
            notes.emplace_back(*known, sighting);
            continue;
        }
        changed.push_back(directory.add(*sighting, now));
    }
    isChanged.resize(directory.size(), false);
    for (auto at : changed) isChanged[at] = true;
    // Grouped by place, each group in the order seen.
    std::vector<std::size_t> start(directory.size() + 1, 0);
    for (const auto& [place, sighting] : notes) ++start[place + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<const PersonSighting*> grouped(notes.size());
    {
        auto next = start;
        for (const auto& [place, sighting] : notes) grouped[next[place]++] = sighting;
    }
    for (std::size_t place = 0; place + 1 < start.size(); ++place)
        for (auto i = start[place]; i < start[place + 1]; ++i) {
            // The sightings of one record lie anywhere: the next few are
            // asked for while this one is noted.
            if (i + 2 * ahead < grouped.size()) __builtin_prefetch(grouped[i + 2 * ahead]);
            if (i + ahead < grouped.size())
                if (const auto& contact = grouped[i + ahead]->contact) __builtin_prefetch(contact->id.data());
            if (directory.note(place, *grouped[i]) && !isChanged[place]) {
                isChanged[place] = true;
                changed.push_back(place);
            }
        }

    // Put in order by their places, then moved out once: each place is a
    // distinct identifier, so the order is total. Each record's time and
    // identifier are set beside its place first, so that the sort reads one
    // list rather than going to the records.
    struct Keyed {
        Instant firstSeenAt;
        std::string_view id;
        std::size_t place;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(changed.size());
    for (auto at : changed) keyed.push_back({directory.at(at).firstSeenAt, directory.at(at).id.rawValue, at});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.firstSeenAt != b.firstSeenAt) return a.firstSeenAt < b.firstSeenAt;
        return a.id < b.id;
    });
    std::vector<Person> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(directory.take(k.place));
    return out;
}

}  // namespace orvel
