#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvelCore/Records/SearchHit.h"
#include "OrvelCore/Records/VaultContents.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

class VaultSearchIndex;

// Finds notes, memory, journal events, projects and tasks by their words
// (case- and accent-blind, graded by where they fall) and memory also by
// meaning, through similarities the caller computed. Its results depend on
// its arguments alone. To answer as the owner types it searches folded
// texts: those of an index made where the snapshot is read
// (VaultSearchIndex, the quick way), or those it keeps with a snapshot
// (VaultContents::searchTexts), checked against the records on every
// search and folded again once their texts change.
struct VaultSearch {
    static constexpr std::int64_t defaultLimit = 60;
    static constexpr double defaultMeaningFloor = 0.62;

    using Similarities = std::unordered_map<MemoryRecordID, double>;

    // The best hits, best first, at most `limit` (a negative limit is 0).
    static std::vector<SearchHit> run(std::string_view query, const VaultContents& contents,
                                      const Similarities& meaning, double meaningFloor, bool includeSuperseded,
                                      Instant now, std::int64_t limit);
    // The same over an index's snapshot, which its folded texts match as
    // they stand: nothing is checked or folded. Once `stopped` holds true
    // (a newer search replaced this one) it stops at the next record it
    // would read and finds nothing.
    static std::vector<SearchHit> run(std::string_view query, const VaultSearchIndex& index,
                                      const Similarities& meaning, double meaningFloor, bool includeSuperseded,
                                      Instant now, std::int64_t limit, const std::atomic<bool>* stopped = nullptr);

    // Folds every record's texts into the snapshot's keeping, as a first
    // search would otherwise have to. Meant for the thread that reads the
    // snapshot from the Vault, so that the owner's first search is as quick
    // as the rest; results are the same either way.
    static void prepare(const VaultContents& contents);

    // Where `needle` best occurs in `haystack`: 3 the whole text, 2 whole
    // words, 1 the start of a word, 0 inside a word; nothing when it does
    // not occur (or either is empty).
    static std::optional<int> matchGrade(std::string_view needle, std::string_view haystack);

    // The texts a journal event and a task are found by besides their titles.
    static std::string searchText(const OrvelEvent& event);
    static std::string searchText(const NextAction& action);
};

}  // namespace orvel
