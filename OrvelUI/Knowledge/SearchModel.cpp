/*
 * Reads the Vault's records into a snapshot with a word index, and searches that snapshot for the
 * query in two passes, publishing each outcome through `mutate`. `attach` supplies the stores,
 * `reload` fills `contents_` and `index_`, and `search` needs that index before it can find
 * anything. Slow work goes to `executor_` as a pair: a worker that uses only copied handles, then
 * a landing that touches the model. A landing checks `alive_` first and then its generation
 * number, so late work is dropped instead of overwriting newer state.
 */
#include "OrvelUI/Knowledge/SearchModel.h"

#include <atomic>
#include <future>

#include "OrvelCore/Records/SearchQuery.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
#include "OrvelIntelligence/Context/SemanticIndex.h"
#include "OrvelUI/Support/BackgroundRelease.h"

namespace orvel {

namespace {

// Thrown inside a read that had not begun when another failed. `reload` awaits no further read
// after the first failure, so this text never becomes the failure shown: it ends with its future.
struct ReadCancelled : std::exception {
    const char* what() const noexcept override { return "The read was cancelled."; }
};

// Gets the text by throwing the exception again and catching it by type. `error` must hold an
// exception, since rethrowing an empty pointer is undefined; `reload` calls this only when the
// read left no index, and then its catch has stored one.
std::string describeReadError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

template <class T, class Find>
const T* firstWhere(const std::vector<T>& list, Find&& matches) {
    for (const auto& item : list)
        if (matches(item)) return &item;
    return nullptr;
}

}  // namespace

SearchModel::SearchModel(std::shared_ptr<Executor> executor) : executor_(std::move(executor)) {}

void SearchModel::setQuery(std::string query) {
    mutate([&](SearchState& s) { s.query = std::move(query); });
}

void SearchModel::setIncludeSuperseded(bool include) {
    mutate([&](SearchState& s) { s.includeSuperseded = include; });
}

void SearchModel::attach(std::shared_ptr<NoteRepository> notes, std::shared_ptr<MemoryRepository> memory,
                         std::shared_ptr<JournalRepository> journal, std::shared_ptr<TaskRepository> tasks,
                         std::shared_ptr<SemanticIndex> semantics) {
    notes_ = std::move(notes);
    memory_ = std::move(memory);
    journal_ = std::move(journal);
    tasks_ = std::move(tasks);
    semantics_ = std::move(semantics);
    // The snapshot and its index belong to the former stores. A word pass still running over them
    // finds `index_` changed when it lands and calls `search` again, which has no index to use
    // until a read lands.
    contents_.reset();
    index_.reset();
    ++readGeneration_;  // a read of the stores before is not this Vault's
}

void SearchModel::reload(Instant now, std::function<void()> then) {
    // Taken before anything else, so even a call with no stores attached makes an earlier read
    // stale. If reads 4 and 5 overlap, only 5 matches `readGeneration_` when it lands, whichever
    // finishes first.
    const auto generation = ++readGeneration_;
    if (!isConnected()) {
        contents_.reset();
        index_.reset();
        mutate([](SearchState& s) { s.coverage.reset(); });
        if (then) then();
        return;
    }
    struct Read {
        std::shared_ptr<const VaultSearchIndex> index;  // and the snapshot it holds
        std::int64_t count = 0;
        std::exception_ptr error;
    };
    // Shared by the worker, which fills it, and the landing, which reads it. A null `index` is the
    // sign of failure, with the reason in `error`.
    auto read = std::make_shared<Read>();
    const bool includeSuperseded = state().includeSuperseded;
    executor_->run(
        [read, includeSuperseded, notes = notes_, memory = memory_, journal = journal_, tasks = tasks_] {
            // Six reads at once; they are awaited in a fixed order, and the
            // first failure met stops those that have not begun.
            std::atomic<bool> stopping{false};
            // Each read gets its own thread and looks at `stopping` once, as it begins; one
            // already inside a repository runs to its end. The reference to `stopping` holds
            // because it is declared before the futures, whose destructors wait, and so outlives
            // them.
            auto start = [&stopping](auto body) {
                return std::async(std::launch::async, [&stopping, body] {
                    if (stopping) throw ReadCancelled();
                    return body();
                });
            };
            auto notesRead = start([notes] { return notes->notes(true); });
            auto memoryRead = start([memory, includeSuperseded] {
                return memory->records(std::nullopt, std::nullopt, includeSuperseded);
            });
            auto journalRead = start(
                [journal] { return journal->events(std::nullopt, std::nullopt, std::nullopt, journalWindow); });
            auto projectsRead = start([tasks] { return tasks->projects(true); });
            auto actionsRead = start([tasks] { return tasks->actions(true); });
            auto countRead = start([journal] { return journal->eventCount(); });
            try {
                VaultContents contents;
                contents.notes = notesRead.get();
                contents.memory = memoryRead.get();
                contents.events = journalRead.get();
                contents.projects = projectsRead.get();
                contents.actions = actionsRead.get();
                read->count = countRead.get();
                // Folded here, off the screen thread, once for every search.
                // Whichever pass, landing or screen drops the snapshot or its
                // index last, hundreds of megabytes over a big Vault are
                // freed on the release thread, not where it was dropped.
                read->index = sharedReleasedInBackground(std::make_unique<const VaultSearchIndex>(
                    sharedReleasedInBackground(std::make_unique<const VaultContents>(std::move(contents)))));
            } catch (...) {
                stopping = true;
                read->error = std::current_exception();
            }
            // The futures' ends wait for the reads still running.
        },
        [this, alive = alive_, read, generation, now, then = std::move(then)] {
            // The flag is shared with the destructor and outlives the model, so it must be tested
            // before a member is touched. Nothing after this runs for a model that is gone, `then`
            // included.
            if (!*alive) return;
            if (generation == readGeneration_) {
                if (read->index) {
                    const auto& c = read->index->contents();
                    SearchCoverage coverage{
                        .notes = static_cast<std::int64_t>(c.notes.size()),
                        .memory = static_cast<std::int64_t>(c.memory.size()),
                        .journal = static_cast<std::int64_t>(c.events.size()),
                        .journalTotal = read->count,
                        .projects = static_cast<std::int64_t>(c.projects.size()),
                        .actions = static_cast<std::int64_t>(c.actions.size()),
                        .usedMeaning = false,
                        .readAt = now,
                    };
                    // Replaced together, from the same index, so that `destination` looks in the
                    // records the index covers. Until this point the earlier snapshot stays in
                    // use, and searches go on over it during the read.
                    contents_ = read->index->snapshot();
                    index_ = read->index;
                    mutate([&](SearchState& s) { s.coverage = coverage; });
                } else {
                    contents_.reset();
                    index_.reset();
                    OrvelFailure failure{
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::blocked,
                        .summary = "Orvel could not read the Vault to search it.",
                        .detail = describeReadError(read->error),
                        .recoveryAction = "No search has been run. Check the Vault in Settings \u203A Vault, then try again.",
                        .preservedInput = state().query,
                        .occurredAt = now,
                        .actor = OrvelActor::system(),
                        .attemptCount = 1,
                        .willRetry = false,
                    };
                    // The phase changes here without a new search generation. A word pass that
                    // lands afterwards sees that it is no longer `searching`, and a wording pass
                    // that it is no longer `results`, so neither puts hits over the failure.
                    mutate([&](SearchState& s) {
                        s.coverage.reset();
                        s.phase = SearchPhase::failed;
                        s.failure = std::move(failure);
                        s.hits.clear();
                    });
                }
            }
            if (then) then();
        });
}

void SearchModel::supersedeSearches() {
    ++searchGeneration_;  // whatever an earlier search still has to show is out of date
    // Raised on the old flag before it is swapped for a new one. Passes hold their own copy of the
    // old pointer; setting the same flag back to false could let an older pass miss the signal and
    // run on. The flag saves work, while the generation number decides what may be shown.
    searchStopped_->store(true);
    searchStopped_ = std::make_shared<std::atomic<bool>>(false);
}

void SearchModel::search(Instant now) {
    supersedeSearches();
    // Shared, not copied, by the passes: a query may be a long paste.
    auto q = std::make_shared<const std::string>(state().query);
    auto show = [this](SearchPhase phase, std::string reason = {}) {
        mutate([&](SearchState& s) {
            s.phase = phase;
            s.hits.clear();
            s.reason = std::move(reason);
            s.failure.reset();
            s.wordsLeftOut = 0;
            s.charactersLeftOut = 0;
        });
    };
    // Parsed within its bounds: a long query costs the screen thread little.
    const SearchQuery parsed(*q);
    // An empty phrase alone is not enough for `idle`: when characters were left out, something was
    // typed, and the next test judges it.
    if (parsed.phrase.empty() && parsed.charactersLeftOut == 0) return show(SearchPhase::idle);
    if (!parsed.isUsable()) return show(SearchPhase::tooShort);
    if (!index_)
        return show(SearchPhase::unavailable, isConnected()
                                                  ? "Orvel has not read the Vault yet. Try again in a moment."
                                                  : "The Vault is not open, so there is nothing to search yet.");
    // Must come before `searchWords`, whose landing shows nothing unless the phase is `searching`.
    show(SearchPhase::searching);
    searchWords(q, now);
}

void SearchModel::searchWords(std::shared_ptr<const std::string> q, Instant now) {
    const auto generation = searchGeneration_;
    auto index = index_;
    const bool includeSuperseded = state().includeSuperseded;
    struct Found {
        std::vector<SearchHit> hits;
        std::size_t wordsLeftOut = 0;
        std::size_t charactersLeftOut = 0;
    };
    auto found = std::make_shared<Found>();
    const auto stopped = searchStopped_;
    executor_->run(
        [index, q, includeSuperseded, now, found, stopped] {
            const SearchQuery parsed(*q);
            found->wordsLeftOut = parsed.wordsLeftOut;
            found->charactersLeftOut = parsed.charactersLeftOut;
            found->hits = VaultSearch::run(*q, *index, {}, meaningFloor, includeSuperseded, now, resultLimit,
                                           stopped.get());
        },
        [this, alive = alive_, generation, index, q, found, now, stopped] {
            if (!*alive || generation != searchGeneration_) return;
            // A failed read or a cleared query has said what the screen shows.
            if (state().phase != SearchPhase::searching) return;
            // The snapshot was replaced or dropped meanwhile: search again,
            // over what there is now.
            if (index != index_) return search(now);
            mutate([&](SearchState& s) {
                s.phase = SearchPhase::results;
                s.hits = std::move(found->hits);
                s.reason.clear();
                s.failure.reset();
                s.wordsLeftOut = found->wordsLeftOut;
                s.charactersLeftOut = found->charactersLeftOut;
            });
            if (!semantics_) return;

            auto similarities = std::make_shared<VaultSearch::Similarities>();
            // No value means the pass stopped early or found no similarities, and the word results
            // stay. A value, even an empty list, replaces them.
            auto meaningHits = std::make_shared<std::optional<std::vector<SearchHit>>>();
            const bool superseded = state().includeSuperseded;
            executor_->run(
                [semantics = semantics_, index, q, similarities, meaningHits, superseded, now, stopped] {
                    if (stopped->load()) return;  // a newer search began meanwhile
                    // A long query is judged by the part the word pass searched.
                    const SearchQuery parsed(*q);
                    *similarities =
                        semantics->similarities(parsed.isCut() ? parsed.phrase : *q, index->contents().memory);
                    if (similarities->empty()) return;
                    *meaningHits = VaultSearch::run(*q, *index, *similarities, meaningFloor, superseded, now,
                                                    resultLimit, stopped.get());
                },
                [this, alive = alive_, generation, index, q, meaningHits, superseded] {
                    if (!*alive) return;
                    // Only over the search that asked for it, its query and
                    // snapshot unchanged: a newer search's results, or a
                    // failed read, are never replaced by an older pass.
                    if (generation != searchGeneration_ || index != index_ || state().query != *q) return;
                    if (state().phase != SearchPhase::results || !*meaningHits) return;
                    // The setting may change without a new search, as `setIncludeSuperseded` only
                    // stores it; hits ranked under the old value are then dropped.
                    if (state().includeSuperseded != superseded) return;
                    mutate([&](SearchState& s) {
                        s.hits = std::move(**meaningHits);
                        s.reason.clear();
                        s.failure.reset();
                        if (s.coverage) s.coverage->usedMeaning = true;
                    });
                });
        });
}

void SearchModel::screenClosed() {
    // Stops at zero, so a close with no matching open cannot make the count negative. With two
    // screens open the first close only counts down to 1; the second releases the snapshot.
    if (screens_ > 0) --screens_;
    if (screens_ > 0) return;
    ++readGeneration_;  // a read under way lands for no screen
    supersedeSearches();
    contents_.reset();  // freed on the release thread by whichever owner is last
    index_.reset();
}

void SearchModel::reloadAndSearch(Instant now) {
    // The callback also runs when this read failed or was overtaken, so the search uses whatever
    // index the model holds at that moment. With no stores attached it all happens before this
    // call returns.
    reload(now, [this, alive = alive_, now] {
        if (*alive) search(now);
    });
}

void SearchModel::clear() {
    // Ends the passes under way. The snapshot, its coverage and the superseded setting are kept,
    // so the next search needs no new read.
    supersedeSearches();
    mutate([](SearchState& s) {
        s.query.clear();
        s.phase = SearchPhase::idle;
        s.hits.clear();
        s.reason.clear();
        s.failure.reset();
        s.wordsLeftOut = 0;
        s.charactersLeftOut = 0;
    });
}

// Looks only in the list of the hit's own kind, one record after another. The snapshot may be
// newer than the one the hit came from, so a miss is an ordinary result: the controller then shows
// `staleSelectionNote`.
std::optional<std::pair<OrvelSection, OrvelFocus>> SearchModel::destination(const SearchHit& hit) const {
    if (!contents_) return std::nullopt;
    const auto& c = *contents_;
    // A hit for note `a1` has the identifier `note.a1`. The whole string is compared, so record
    // `a1` does not match a hit for `a12`.
    const auto id = hit.id();
    // The hit's identifier is its kind's prefix and the record's id.
    auto named = [&](std::string_view prefix, const std::string& raw) { return id == std::string(prefix) + raw; };
    switch (hit.kind()) {
        case SearchKind::note:
            if (auto* n = firstWhere(c.notes, [&](const Note& n) { return named("note.", n.id.rawValue); }))
                return std::pair{OrvelSection::notes, OrvelFocus::note(n->id)};
            return std::nullopt;
        case SearchKind::memory:
            if (auto* m = firstWhere(c.memory, [&](const MemoryRecord& m) { return named("memory.", m.id.rawValue); }))
                return std::pair{OrvelSection::knowledge, OrvelFocus::memory(*m)};
            return std::nullopt;
        case SearchKind::journal:
            if (auto* e = firstWhere(c.events, [&](const OrvelEvent& e) { return named("journal.", e.id.rawValue); }))
                return std::pair{OrvelSection::settings, OrvelFocus::journalEvent(*e)};
            return std::nullopt;
        case SearchKind::project:
            if (auto* p = firstWhere(c.projects, [&](const Project& p) { return named("project.", p.id.rawValue); }))
                return std::pair{OrvelSection::projects, OrvelFocus::project(p->id)};
            return std::nullopt;
        case SearchKind::task:
            if (auto* a = firstWhere(c.actions, [&](const NextAction& a) { return named("task.", a.id.rawValue); }))
                return std::pair{OrvelSection::projects, OrvelFocus::action(a->id)};
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace orvel
