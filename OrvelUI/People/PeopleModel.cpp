/*
 * Holds the state behind the People screen and changes it as background work lands. A load reads
 * people, tasks and waiting messages on the executor, has build turn them into one finished
 * directory, and swaps that in whole. A reindex runs a source pass first, then goes through the
 * same load before it records its event. A correction hands the store a change, and on success
 * records its event and loads again, so the screen shows what was stored. Work on the executor
 * takes copies of what it needs; its completion checks alive_ before touching the model. The
 * stores must be attached first: without them loads and corrections do nothing.
 */
#include "OrvelUI/People/PeopleModel.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "OrvelCore/Attention/FollowUpNudge.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Support/BackgroundRelease.h"
#include "OrvelUI/Support/Sentences.h"

namespace orvel {

namespace {

constexpr const char* recovery = "Nothing was changed. Try again, or check the audit trail.";

// Adds a plain "s", so the noun must be one that takes it: 1 gives "1 record", 0 gives "0
// records".
std::string plural(int count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (const auto& item : items) {
        // The separator depends on what is already written, not on the position, so empty items at
        // the front leave no stray separator.
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

// Rethrows to reach the message, the only way to look inside an exception_ptr. A null pointer, or
// something thrown that is not a std::exception, falls through to the fixed sentence.
std::string describe(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "An unknown error.";
}

// Makes "no affiliation" and "an affiliation with no offices" compare equal, which setAffiliation
// relies on to tell whether anything changed.
std::vector<Office> officesOf(const std::optional<StatedAffiliation>& affiliation) {
    return affiliation ? affiliation->offices : std::vector<Office>{};
}

// The stored record with that id; throws when there is none.
const Person& storedRecord(const std::vector<Person>& stored, const PersonID& id) {
    for (const auto& p : stored)
        if (p.id == id) return p;
    // Throwing, rather than returning an empty change, keeps a correction of a vanished record
    // from passing as a success.
    throw OrvelError("That person is no longer in the Vault.");
}

// A correction of one record: `change` applied to it as stored now, so two
// corrections in flight each keep what the other set.
PersonRepository::Change changing(PersonID id, std::function<Person(Person)> change) {
    // The id and the change are held by value because this runs later on the executor, when the
    // caller's arguments may be gone. Only the one corrected record is handed back.
    return [id = std::move(id), change = std::move(change)](const std::vector<Person>& stored) {
        return std::vector<Person>{change(storedRecord(stored, id))};
    };
}

// What tells one of two people who share a name from the other: an address
// the other lacks, else a source the other lacks, else its own address or
// source.
std::string tellingApart(const PersonDirectory::Entry& one, const PersonDirectory::Entry& other) {
    const auto ones = one.all();
    const auto others = other.all();
    // Mail and calendar keys are both addresses, so the same address seen once in mail and once in
    // a meeting does not count as a difference.
    auto addressed = [](const Person& p) { return p.channel == PersonChannel::email || p.channel == PersonChannel::calendar; };
    for (const auto& p : ones)
        if (addressed(p) && std::none_of(others.begin(), others.end(), [&](const Person& o) {
                return addressed(o) && text::canonicallyEqual(o.key, p.key);
            }))
            return p.key;
    // Reached when the other person has every address this one has. If one was seen in Slack and
    // the other was not, the Slack source's display name tells them apart.
    for (const auto& p : ones)
        if (std::none_of(others.begin(), others.end(), [&](const Person& o) { return o.channel == p.channel; }))
            return displayName(p.channel);
    // Nothing differs in this direction, so the person's own address or source is shown, even
    // though the other may have it too.
    return addressed(one.head) ? one.head.key : displayName(one.head.channel);
}

// Letter case is ignored: "Ana Ruiz" and "ana ruiz" are namesakes.
bool namesakes(const PersonDirectory::Suggestion& s) {
    return text::canonicallyEqual(text::lowercased(s.leftName), text::lowercased(s.rightName));
}

// "left  ·  right" for each suggestion; two people who share a name each
// followed by what tells them apart, so the row does not read as one name
// twice. One pass over the standings finds the people of every namesake pair.
std::vector<std::string> suggestionTexts(const std::vector<PersonDirectory::Suggestion>& suggestions,
                                         const std::vector<PersonStanding>& standings) {
    // The pointers lead into the caller's standings and are used only within this call, while that
    // list stays as it is.
    std::unordered_map<PersonID, const PersonDirectory::Entry*> entries;
    for (const auto& s : suggestions) {
        if (!namesakes(s)) continue;
        // Enters the id with no person yet. An id that appears in several suggestions is entered
        // once, since emplace leaves an existing key alone.
        entries.emplace(s.left, nullptr);
        entries.emplace(s.right, nullptr);
    }
    // With no namesakes there is nobody to look up, and the walk over the standings is skipped.
    if (!entries.empty())
        for (const auto& standing : standings)
            if (auto found = entries.find(standing.id()); found != entries.end()) found->second = &standing.person;
    std::vector<std::string> out;
    out.reserve(suggestions.size());
    for (const auto& s : suggestions) {
        std::string text = s.leftName + "  \u00B7  " + s.rightName;
        if (namesakes(s)) {
            // Both ids were entered in the first loop, so these lookups find existing keys. A
            // pointer is still null when no standing has that id, and the plain pair of names is
            // then kept.
            const auto* left = entries[s.left];
            const auto* right = entries[s.right];
            if (left && right)
                text = s.leftName + " (" + tellingApart(*left, *right) + ")  \u00B7  " + s.rightName + " (" +
                       tellingApart(*right, *left) + ")";
        }
        // One text is added for each suggestion, namesakes or not, so a position here matches the
        // same position in the suggestions.
        out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

// Built on the first call and shared after that. The static lives until the program ends, so the
// returned reference may be kept.
const std::shared_ptr<const PeopleDirectory>& emptyPeopleDirectory() {
    static const auto empty = std::make_shared<const PeopleDirectory>();
    return empty;
}

// The pointer leads into this directory's own list, so it is good only while the directory is
// held. Null when the id has no standing.
const PersonStanding* PeopleDirectory::standing(const PersonID& id) const {
    for (const auto& s : standings)
        if (s.id() == id) return &s;
    return nullptr;
}

// Searches all records read, including those merged into another and the owner's own. An id can
// therefore be found here and yet have no standing.
const Person* PeopleDirectory::record(const PersonID& id) const {
    for (const auto& r : records)
        if (r.id == id) return &r;
    return nullptr;
}

PeopleModel::PeopleModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                         std::shared_ptr<const Clock> clock)
    : recordEvent_(std::move(recordEvent)), executor_(std::move(executor)), clock_(std::move(clock)) {}

// Does not load; the caller must do that. Work already handed to the executor keeps the stores it
// captured, so replacing them here does not pull them from under it.
void PeopleModel::attach(std::shared_ptr<PersonRepository> people, std::shared_ptr<TaskRepository> tasks,
                         std::shared_ptr<ProposalRepository> proposals) {
    people_ = std::move(people);
    tasks_ = std::move(tasks);
    proposals_ = std::move(proposals);
    mutate([&](PeopleState& s) {
        s.isConnected = people_ != nullptr;
        s.canPropose = proposals_ != nullptr;
    });
}

void PeopleModel::attach(IndexPass index, Waiting waiting, OwnKeys owner) {
    // Replaced even by an empty function, which turns reindex into a no-op. The other two are kept
    // when nothing is given, because a load calls them without checking.
    index_ = std::move(index);
    if (waiting) waiting_ = std::move(waiting);
    if (owner) owner_ = std::move(owner);
}

std::vector<std::size_t> PeopleModel::visible() const { return visible(directory(), state().search); }

// Returns positions in the directory's summaries, which run in the same order as its standings.
// They mean nothing for another directory, so they must be worked out again after a load lands.
std::vector<std::size_t> PeopleModel::visible(const PeopleDirectory& directory, const std::string& search) {
    std::vector<std::size_t> out;
    const auto wanted = text::trimmed(search);
    const SearchText::Needle needle(wanted);
    // A search can hold text and still make an empty needle; that counts as no search, and all
    // people are shown.
    const bool all = wanted.empty() || needle.isEmpty();
    out.reserve(directory.summaries.size());
    for (std::size_t i = 0; i < directory.summaries.size(); ++i)
        if (all || directory.summaries[i].searchName.contains(needle)) out.push_back(i);
    return out;
}

// Must treat blank searches and matches just as visible does, or the screen would disagree with
// its own list. It stops at the first match and builds no list.
bool PeopleModel::anyVisible(const PeopleDirectory& directory, const std::string& search) {
    const auto wanted = text::trimmed(search);
    const SearchText::Needle needle(wanted);
    if (wanted.empty() || needle.isEmpty()) return !directory.summaries.empty();
    return std::any_of(directory.summaries.begin(), directory.summaries.end(),
                       [&](const PersonSummary& s) { return s.searchName.contains(needle); });
}

// Counts people, not messages: somebody with three waiting messages adds one.
int PeopleModel::peopleWaiting() const {
    const auto& summaries = directory().summaries;
    return static_cast<int>(
        std::count_if(summaries.begin(), summaries.end(), [](const PersonSummary& s) { return s.waitingCount > 0; }));
}

const PersonStanding* PeopleModel::selectedStanding() const {
    // The selection is kept as an id, so it outlives a reload. The person may be missing from the
    // new directory, and the result is then null.
    if (!state().selected) return nullptr;
    return directory().standing(*state().selected);
}

// Uses nothing of the model, so it can run on the executor. The order matters: suggestions read
// the kept entries before the standings take them over, and the suggestion texts need the finished
// standings.
PeopleModel::Built PeopleModel::build(std::vector<Person> records, const std::set<std::string>& own,
                                      const std::optional<std::vector<NextAction>>& actions,
                                      const std::vector<PersonStanding::WaitingPair>& waiting,
                                      bool findSuggestions) {
    Built built;
    // Freed off the screen thread: the screen drops a year's directory when
    // the next load lands.
    auto directory = sharedReleasedInBackground(std::make_unique<PeopleDirectory>());
    directory->records = std::move(records);
    built.knowsWhoYouAre = !own.empty();
    auto entries = PersonDirectory::entries(directory->records);
    std::vector<PersonDirectory::Entry> kept;
    kept.reserve(entries.size());
    for (auto& entry : entries) {
        // An entry is dropped only when its head and all records merged into it are the owner's.
        // If one merged record has a foreign key, the person stays listed. With no known
        // identities nobody is dropped.
        const bool allOwn = !own.empty() && own.contains(PersonSighting::normalizedKey(entry.head.key)) &&
                            std::all_of(entry.merged.begin(), entry.merged.end(), [&](const Person& p) {
                                return own.contains(PersonSighting::normalizedKey(p.key));
                            });
        if (!allOwn) kept.push_back(std::move(entry));
    }
    // Moving entries out does not shrink the list, so its size is still the full count: 5 entries
    // with 4 kept gives 1 excluded.
    built.excludedAsYou = static_cast<int>(entries.size() - kept.size());
    // No value means the tasks could not be read; an empty list means there are none. The
    // standings come out alike, so this flag alone carries the difference.
    built.tasksUnreadable = !actions.has_value();
    if (findSuggestions) {
        auto found = PersonDirectory::suggestions(kept);
        // Asked before the shown list is moved out of the same result on the next line.
        directory->suggestionsNotShown = found.notShown();
        directory->suggestions = std::move(found.shown);
    }
    // The standings take the entries over rather than copying them.
    static const std::vector<NextAction> noActions;
    // The named empty list lets both branches refer to an existing vector, so the actions are not
    // copied.
    directory->standings = PersonStanding::assemble(std::move(kept), actions ? *actions : noActions, waiting);
    directory->suggestionTexts = suggestionTexts(directory->suggestions, directory->standings);
    // One summary for each standing in the same order, so a position from visible serves for both
    // lists.
    directory->summaries.reserve(directory->standings.size());
    for (const auto& standing : directory->standings) {
        const auto& entry = standing.person;
        PersonSummary summary;
        summary.displayName = entry.displayName();
        // Prepared once here so that each change of the search only has to test it.
        summary.searchName = SearchText(summary.displayName);
        summary.restsOnAWeakName = entry.restsOnAWeakName();
        summary.standing = entry.standing();
        summary.affiliation = entry.affiliation();
        summary.placement = entry.placement();
        summary.headline = standing.headline();
        summary.waitingCount = static_cast<int>(standing.waitingOnYou.size());
        directory->summaries.push_back(std::move(summary));
    }
    built.directory = std::move(directory);
    return built;
}

void PeopleModel::load(Instant now) { loadThen(now, {}); }

void PeopleModel::loadThen(Instant now, std::function<void()> then) {
    if (!people_) {
        // Runs the follow-up at once although nothing was read; a reindex waiting on it could not
        // end otherwise.
        if (then) then();
        return;
    }
    // The number marks which load is newest, and the count tells whether any is still running. Say
    // loads 1 and 2 overlap and 1 lands first: 1 is not 2, so its result is dropped, the count
    // falls to 1, and the screen goes on loading until 2 lands.
    const auto generation = ++generation_;
    ++loadsInFlight_;
    mutate([](PeopleState& s) { s.isLoading = true; });

    struct Result {
        std::optional<Built> built;
        std::exception_ptr error;
    };
    // Shared by the work and its completion: the first fills in either the built directory or the
    // error, the second reads it.
    auto result = std::make_shared<Result>();
    executor_->run(
        [result, now, people = people_, tasks = tasks_, waiting = waiting_, owner = owner_] {
            try {
                auto records = people->allPeople();
                const auto own = owner();
                // Starts as an empty list, so having no task store reads as having no tasks. Only
                // a failed read clears it, and the load then goes on without tasks.
                std::optional<std::vector<NextAction>> actions = std::vector<NextAction>{};
                if (tasks) {
                    try {
                        actions = tasks->actions(false);
                    } catch (...) {
                        actions.reset();
                    }
                }
                std::vector<PersonStanding::WaitingPair> pairs;
                try {
                    pairs = waiting(now);
                } catch (...) {
                    // The sources of waiting messages record their own
                    // failures; the standings go without them.
                }
                result->built = build(std::move(records), own, actions, pairs);
            } catch (...) {
                // Reached when the people or the owner's identities cannot be read, or build
                // throws. Tasks and waiting messages have their own catches and do not fail the
                // load.
                result->error = std::current_exception();
            }
        },
        [this, alive = alive_, result, generation, then = std::move(then)] {
            if (!*alive) return;
            --loadsInFlight_;
            const bool newest = generation == generation_;
            // An overtaken load drops its error as well as its result. A failure in the newest one
            // leaves the previous directory on screen.
            if (newest && result->error) {
                fail(result->error, "read your people");
            } else if (newest && result->built) {
                auto& built = *result->built;
                mutate([&](PeopleState& s) {
                    s.directory = built.directory;
                    s.knowsWhoYouAre = built.knowsWhoYouAre;
                    s.excludedAsYou = built.excludedAsYou;
                    s.tasksUnreadable = built.tasksUnreadable;
                    // A good read clears whatever failure is showing, including one left by a
                    // correction or a pass.
                    s.failure.reset();
                    s.hasRead = true;
                });
            }
            // Worked out from the count, since another load may still be running when this one
            // lands.
            mutate([this](PeopleState& s) { s.isLoading = loadsInFlight_ > 0; });
            // Runs after failed and overtaken loads too, because reindex ends its pass from here.
            if (then) then();
        });
}

void PeopleModel::reindex(Instant now) {
    // Starts a pass without asking whether one is running; sourcesChanged is the entry that waits.
    if (!index_) return;
    ++passesBegun_;
    // A load under way still counts: a pass that fails leaves what it reads
    // on screen, and a good pass's own reload begins after it.
    mutate([](PeopleState& s) { s.isIndexing = true; });
    runForResult<PeopleIndexer::Pass>(
        *executor_, [index = index_, now] { return index(now); },
        [this, alive = alive_, now](Outcome<PeopleIndexer::Pass> outcome) {
            if (!*alive) return;
            if (!outcome.succeeded()) {
                fail(outcome.error, "read your sources for people");
                // No reload and no event follow a failed pass. This comes last because it may
                // start the next pass at once.
                indexingEnded();
                return;
            }
            const auto pass = *outcome.value;
            mutate([&](PeopleState& s) { s.lastPass = pass; });
            // The event is recorded once the reload has landed, and only then does indexing end,
            // so isIndexing covers both the pass and the reload that shows its result.
            loadThen(now, [this, alive, pass, now] {
                if (!*alive) return;
                recordEvent_(event(OrvelEventKind::system, passSummary(pass), now, OrvelActor::system(),
                                   "people.index", std::to_string(pass.written)));
                indexingEnded();
            });
        });
}

void PeopleModel::indexingEnded() {
    mutate([](PeopleState& s) { s.isIndexing = false; });
    // The wish is cleared before the new pass begins, so a change arriving during that pass can
    // ask for another. The time is read afresh because the request was made while the earlier pass
    // ran.
    if (std::exchange(passWanted_, false)) reindex(clock_->now());
}

void PeopleModel::sourcesChanged(Instant now) {
    if (state().isIndexing) {
        // A flag, not a queue: three changes during one pass lead to one more pass after it.
        passWanted_ = true;
        return;
    }
    reindex(now);
}

void PeopleModel::proposeFollowUp(const PersonStanding& standing, Instant now) {
    if (!proposals_) return;
    const auto name = standing.person.displayName();
    auto proposal = FollowUpNudge::proposal(standing, now, *clock_);
    if (!proposal) {
        // Having nothing to propose is an ordinary answer, so it goes into the nudge line and not
        // into a failure.
        mutate([&](PeopleState& s) {
            s.lastNudge = "Nothing to follow up: " + name +
                          " is not waiting on a reply, or something open already names them.";
        });
        return;
    }
    // The store checks for a waiting duplicate and saves in one step, so
    // two presses file one proposal. Only pending proposals count: a
    // declined follow-up may be proposed again.
    runForResult<bool>(
        *executor_, [store = proposals_, proposal = *proposal] { return store->saveIfNoPendingDuplicate(proposal); },
        [this, alive = alive_, name, office = proposal->office, now](Outcome<bool> outcome) {
            if (!*alive) return;
            if (!outcome.succeeded()) {
                fail(outcome.error, "propose that follow-up");
                return;
            }
            // False means the same proposal is already pending. Nothing was saved, so no event is
            // recorded.
            if (!*outcome.value) {
                mutate([](PeopleState& s) { s.lastNudge = "That follow-up is already waiting in Inbox & approvals."; });
                return;
            }
            mutate([](PeopleState& s) { s.lastNudge = "Waiting for you in Inbox & approvals. Nothing has been added."; });
            auto e = event(OrvelEventKind::userAction,
                           "Orvel proposed a follow-up with " + name + ". Nothing was added.", now,
                           OrvelActor::system(), "proposal.create", "1");
            e.office = office;
            recordEvent_(e);
        });
}

void PeopleModel::dismissFailure() {
    mutate([](PeopleState& s) { s.failure.reset(); });
}

void PeopleModel::dismissNudge() {
    mutate([](PeopleState& s) { s.lastNudge.reset(); });
}

void PeopleModel::setSearch(std::string search) {
    mutate([&](PeopleState& s) { s.search = std::move(search); });
}

void PeopleModel::select(std::optional<PersonID> id) {
    // The id is not checked against the directory; selectedStanding does the lookup and copes with
    // one that is not there.
    mutate([&](PeopleState& s) { s.selected = std::move(id); });
}

void PeopleModel::setOffices(OfficeDirectory offices) {
    mutate([&](PeopleState& s) { s.offices = std::move(offices); });
}

// ---- corrections --------------------------------------------------------------

void PeopleModel::setStanding(const PersonStanding& standing, std::optional<std::string> relationship,
                              std::optional<Significance> significance, Instant now) {
    if (!people_) return;
    // Looked up in the directory now on screen, so a standing left over from an earlier one, whose
    // person has gone, changes nothing.
    const auto* head = directory().record(standing.id());
    if (!head) return;
    const auto& entry = standing.person;
    const auto before = entry.standing();
    // No value here means the statement is being cleared.
    const auto after = StatedStanding::make(std::move(relationship), significance, now);
    // Clearing what was never said would write a record and an event for no change.
    if (!before && !after) return;
    if (before && after && *before == *after) return;

    const auto name = entry.displayName();
    // Changing or clearing an earlier statement is a correction; saying something for the first
    // time is a user action.
    auto e = event(before ? OrvelEventKind::correction : OrvelEventKind::userAction,
                   standingSentence(name, before, after), now, OrvelActor::user(), "person.standing",
                   after && after->significance ? std::string(rawValue(*after->significance)) : "not said");
    const auto offices = entry.offices();
    if (!offices.empty()) e.office = offices.front();
    e.subject = OrvelReference{OrvelReference::Kind::person, standing.id().rawValue, name};
    // The event is built here from what the screen shows, but correct records it only after the
    // write succeeds.
    correct(changing(head->id, [after](const Person& p) { return p.stating(after); }),
            "record what you said about " + name, std::move(e), now);
}

void PeopleModel::setAffiliation(const PersonStanding& standing, std::vector<Office> offices, Instant now) {
    if (!people_) return;
    const auto* head = directory().record(standing.id());
    if (!head) return;
    const auto& entry = standing.person;
    const auto before = entry.affiliation();
    const auto after = StatedAffiliation::make(std::move(offices), now);
    // Compares the offices alone, so naming the same ones again at a later time writes nothing.
    if (officesOf(before) == officesOf(after)) return;

    const auto name = entry.displayName();
    std::string result = "not said";
    if (after) {
        std::vector<std::string> raw;
        for (const auto& office : after->offices) raw.push_back(office.rawValue);
        result = joined(raw, ", ");
    }
    auto e = event(before ? OrvelEventKind::correction : OrvelEventKind::userAction,
                   affiliationSentence(name, before, after, state().offices), now, OrvelActor::user(),
                   "person.affiliation", result);
    const auto entryOffices = entry.offices();
    // The event is filed under the first office just stated. When the statement is cleared it
    // falls back to the first office the entry had before the change, if there is one.
    if (after && !after->offices.empty())
        e.office = after->offices.front();
    else if (!entryOffices.empty())
        e.office = entryOffices.front();
    e.subject = OrvelReference{OrvelReference::Kind::person, standing.id().rawValue, name};
    correct(changing(head->id, [after](const Person& p) { return p.affiliating(after); }),
            "record where " + name + " works", std::move(e), now);
}

void PeopleModel::separate(const Person& record, Instant now) {
    // Only a record that was merged into another can be separated.
    if (!people_ || !record.mergedInto) return;
    const auto head = *record.mergedInto;
    auto e = event(OrvelEventKind::correction,
                   "Separated " + record.name + " (" + displayName(record.channel) +
                       ") into its own record. Orvel will not join them again.",
                   now, OrvelActor::user(), "person.separate", "kept apart");
    // Takes the two ids and not the record, which is only a reference and may be gone when the
    // change runs.
    correct(
        [id = record.id, head](const std::vector<Person>& stored) {
            std::vector<Person> out{storedRecord(stored, id).separated(head)};
            for (const auto& p : stored) {
                if (p.id != head) continue;
                // Writes the head's side of the separation. A head that already lists the record
                // is left out of the write, so the id is not added twice.
                if (std::find(p.distinctFrom.begin(), p.distinctFrom.end(), id) == p.distinctFrom.end()) {
                    out.push_back(p);
                    out.back().distinctFrom.push_back(id);
                }
            }
            return out;
        },
        "separate those records", std::move(e), now);
}

void PeopleModel::merge(const PersonStanding& absorbed, const PersonStanding& kept, Instant now) {
    // A record cannot be joined to itself.
    if (!people_ || absorbed.id() == kept.id()) return;
    if (!directory().record(absorbed.id())) return;
    auto e = event(OrvelEventKind::correction,
                   "Filed " + absorbed.person.displayName() + " and " + kept.person.displayName() +
                       " as one person.",
                   now, OrvelActor::user(), "person.merge", "confirmed by you");
    correct(
        [from = absorbed.id(), into = kept.id(), now](const std::vector<Person>& stored) {
            Person moved = storedRecord(stored, from);
            // A join the user confirms overrules an earlier separation. The mark is removed here
            // and from the kept record below; otherwise the two would be joined and marked as
            // distinct at once.
            std::erase(moved.distinctFrom, into);
            std::vector<Person> out{moved.merged(into, PersonMatch::confirmedByYou, now)};
            for (const auto& p : stored)
                if (p.id == into) {
                    out.push_back(p);
                    std::erase(out.back().distinctFrom, from);
                }
            return out;
        },
        "join those two records", std::move(e), now);
}

// The one path by which corrections reach the store. Callers check people_ first, since the work
// uses it unchecked.
void PeopleModel::correct(PersonRepository::Change change, std::string verb, OrvelEvent e, Instant now) {
    auto error = std::make_shared<std::exception_ptr>();
    executor_->run(
        [change = std::move(change), store = people_, error] {
            try {
                store->update(change);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, alive = alive_, error, verb = std::move(verb), e = std::move(e), now] {
            if (!*alive) return;
            if (*error) {
                fail(*error, verb);
                return;
            }
            // Recorded only once the store has taken the change, so a failed write leaves a
            // failure on screen and no event. The reload then replaces the directory the
            // correction was made from.
            recordEvent_(e);
            load(now);
        });
}

// ---- failures and events --------------------------------------------------------

void PeopleModel::fail(const std::exception_ptr& error, const std::string& verb) {
    // The verb must read on from "Orvel could not", as in "read your people". The time comes from
    // the clock because the work may fail well after it was asked for.
    OrvelFailure failure{.id = FailureID(newUUIDString()),
                         .kind = FailureKind::localService,
                         .severity = FailureSeverity::degraded,
                         .summary = "Orvel could not " + verb + ".",
                         .detail = describe(error),
                         .recoveryAction = std::string(recovery),
                         .preservedInput = std::nullopt,
                         .occurredAt = clock_->now(),
                         .actor = OrvelActor::system(),
                         .subject = std::nullopt,
                         .attemptCount = 1,
                         .willRetry = false};
    // Holds one failure at a time; a newer one replaces it.
    mutate([&](PeopleState& s) { s.failure = std::move(failure); });
}

OrvelEvent PeopleModel::event(OrvelEventKind kind, std::string summary, Instant now, OrvelActor actor,
                              std::string action, std::string result) const {
    // Leaves the office and subject unset; callers that know them fill them in before recording.
    OrvelEvent e;
    e.id = OrvelEventID(newUUIDString());
    e.kind = kind;
    e.summary = std::move(summary);
    e.occurredAt = now;
    e.actor = std::move(actor);
    e.audit = AuditDetails{.action = std::move(action), .result = std::move(result)};
    return e;
}

// Begins with a comma so it can follow the counts directly, and is empty when there is nothing to
// add. One join and two held by name give ", 1 record joined from Contacts, 2 left apart because
// the names disagree".
std::string PeopleModel::passNotes(const PeopleIndexer::Pass& pass) {
    std::vector<std::string> clauses;
    if (pass.joinedFromContacts >= 1) clauses.push_back(plural(pass.joinedFromContacts, "record") + " joined from Contacts");
    if (pass.heldBySeparation >= 1)
        clauses.push_back(std::to_string(pass.heldBySeparation) + " left apart because you separated them");
    if (pass.heldByName >= 1) clauses.push_back(std::to_string(pass.heldByName) + " left apart because the names disagree");
    return clauses.empty() ? std::string() : ", " + joined(clauses, ", ");
}

std::string PeopleModel::passSummary(const PeopleIndexer::Pass& pass) {
    // With Calendar and Slack read, 12 sightings and 1 record written, this gives "Read Calendar,
    // Slack for people: 12 sightings, 1 record written", and the full stop is added after any
    // unreadable sources.
    std::string out = "Read " + (pass.read.empty() ? std::string("no sources") : joined(pass.read, ", ")) +
                      " for people: " + plural(pass.sightings, "sighting") + ", " + plural(pass.written, "record") +
                      " written" + passNotes(pass);
    if (!pass.unreadable.empty()) out += ". Could not read " + joined(pass.unreadable, ", ");
    out += ".";
    // These are the sources' own lines, so they come after the full stop and not in the list of
    // unreadable names.
    for (const auto& line : pass.withoutAccess) out = sentences::joined(out, line);
    return out;
}

std::string PeopleModel::standingSentence(const std::string& name, const std::optional<StatedStanding>& before,
                                          const std::optional<StatedStanding>& after) {
    // A statement may exist and still have no label, so both cases read as "nothing".
    auto label = [](const std::optional<StatedStanding>& s) {
        auto l = s ? s->fullLabel() : std::nullopt;
        return l ? *l : std::string("nothing");
    };
    // Tested first, so a missing new statement always reads as cleared. setStanding has already
    // returned when both are missing.
    if (!after)
        return "Cleared what you had said about " + name +
               ". Nothing is assumed in its place \u2014 Orvel is back to not knowing.";
    if (!before) return "You said " + name + " is " + label(after) + ".";
    return "You changed " + name + " from " + label(before) + " to " + label(after) + ".";
}

std::string PeopleModel::affiliationSentence(const std::string& name, const std::optional<StatedAffiliation>& before,
                                             const std::optional<StatedAffiliation>& after,
                                             const OfficeDirectory& offices) {
    // The sentence is chosen by the labels, not by the statements, so an affiliation without a
    // label counts as absent. Both labels give "moved", a new one alone gives "belongs to", and
    // the rest read as cleared.
    const auto afterLabel = after ? after->label(offices) : std::nullopt;
    const auto beforeLabel = before ? before->label(offices) : std::nullopt;
    if (afterLabel && beforeLabel) return "You moved " + name + " from " + *beforeLabel + " to " + *afterLabel + ".";
    if (afterLabel) return "You said " + name + " belongs to " + *afterLabel + ".";
    return "Cleared where " + name +
           " works. Nothing is assumed in its place \u2014 Orvel is back to knowing only where it has seen them.";
}

}  // namespace orvel
