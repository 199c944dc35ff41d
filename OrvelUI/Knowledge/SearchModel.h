#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Records/SearchHit.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Records/VaultContents.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

class SemanticIndex;
class VaultSearchIndex;

// What the last successful read of the Vault holds.
struct SearchCoverage {
    std::int64_t notes = 0;
    std::int64_t memory = 0;
    std::int64_t journal = 0;       // at most the journal window
    std::int64_t journalTotal = 0;  // the whole journal at the time of the read
    std::int64_t projects = 0;
    std::int64_t actions = 0;
    bool usedMeaning = false;  // a wording pass replaced the results since the read
    Instant readAt{};

    std::int64_t searchedCount() const { return notes + memory + journal + projects + actions; }
    bool isJournalTruncated() const { return journal < journalTotal; }
    friend bool operator==(const SearchCoverage&, const SearchCoverage&) = default;
};

enum class SearchPhase { results, unavailable, failed, idle, tooShort, searching };

struct SearchState {
    std::string query{};
    bool includeSuperseded = false;
    SearchPhase phase = SearchPhase::idle;
    std::vector<SearchHit> hits{};            // results
    std::string reason{};                     // unavailable
    std::optional<OrvelFailure> failure{};    // failed
    std::optional<SearchCoverage> coverage{};
    // Of the query the results are for: what a long one left out.
    std::size_t wordsLeftOut = 0;
    std::size_t charactersLeftOut = 0;

    friend bool operator==(const SearchState&, const SearchState&) = default;
};

// The model behind the search screen: one snapshot of everything searchable
// (notes, memory, the newest journal entries, projects and actions), read
// with six reads at once off the screen thread, and searched for the query
// by words, then memory once more by shared wording through the index. It
// only reads.
//
// Lives on the screen thread. The reads, the word pass (over an index of the
// snapshot, made with the read so that the first search is as quick as the
// rest) and the wording pass run through the executor. The newest search
// wins: a pass that lands after a newer search began, or after the snapshot
// it searched was replaced or dropped, is not shown; a word pass that finds
// its snapshot replaced searches the new one. A query is searched within
// the bounds `SearchQuery` sets, and the state says what it left out.
class SearchModel final : public Observable<SearchState> {
public:
    static constexpr std::int64_t journalWindow = 2000;
    static constexpr std::int64_t resultLimit = 60;
    static constexpr double meaningFloor = 0.62;

    explicit SearchModel(std::shared_ptr<Executor> executor);
    ~SearchModel() {
        *alive_ = false;
        searchStopped_->store(true);
    }

    void setQuery(std::string query);
    void setIncludeSuperseded(bool include);

    // The Vault opened. Drops the snapshot; reads nothing yet.
    void attach(std::shared_ptr<NoteRepository> notes, std::shared_ptr<MemoryRepository> memory,
                std::shared_ptr<JournalRepository> journal, std::shared_ptr<TaskRepository> tasks,
                std::shared_ptr<SemanticIndex> semantics);
    bool isConnected() const { return notes_ && memory_ && journal_ && tasks_; }

    // Reads the snapshot again; `then` runs on the screen thread once the
    // read has been applied (or dropped for a newer one).
    void reload(Instant now, std::function<void()> then = nullptr);
    void search(Instant now);
    void reloadAndSearch(Instant now);
    void clear();

    // Where a hit opens, looked up in the snapshot; none when its record is
    // no longer there or nothing has been read.
    std::optional<std::pair<OrvelSection, OrvelFocus>> destination(const SearchHit& hit) const;

    bool hasSnapshot() const { return contents_ != nullptr; }

    // A search screen came and went. Every appearance reads the snapshot
    // again, so once the last screen has gone the snapshot and its index
    // (a few hundred megabytes over a big Vault) are let go, freed off the
    // screen thread, and a read still under way is not kept. The query and
    // the hits shown stay.
    void screenOpened() { ++screens_; }
    void screenClosed();

private:
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<NoteRepository> notes_;
    std::shared_ptr<MemoryRepository> memory_;
    std::shared_ptr<JournalRepository> journal_;
    std::shared_ptr<TaskRepository> tasks_;
    std::shared_ptr<SemanticIndex> semantics_;
    std::shared_ptr<const VaultContents> contents_;
    std::shared_ptr<const VaultSearchIndex> index_;  // of contents_
    void searchWords(std::shared_ptr<const std::string> q, Instant now);
    // Begins a new search generation; the passes of the one before stop at
    // the next record they would read.
    void supersedeSearches();

    int screens_ = 0;  // search screens open
    std::uint64_t readGeneration_ = 0;
    std::uint64_t searchGeneration_ = 0;  // of the newest search begun
    // Raised once the newest search begun is replaced.
    std::shared_ptr<std::atomic<bool>> searchStopped_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
