/*
 * Holds the plain values a search screen draws and declares the functions that make them from a
 * `SearchState`. `presentSearch` returns one `SearchScreenState` that carries everything for a
 * phase: an optional card, rows and coverage lines. The values are finished text and colour
 * tokens, and the equality operators let two results be compared field by field.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Knowledge/SearchModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct SearchHitRow {
    std::string id{};
    ChipState kind{};
    std::string title{};
    // Worded for the `now` given to `presentHit`, so it does not advance until the row is made
    // again.
    std::string age{};
    std::optional<std::string> snippet{};
    std::string source{};
    std::string freshness{};  // "· as of …"
    std::vector<ChipState> chips{};
    std::string opensIn{};  // "Opens in Knowledge"
    friend bool operator==(const SearchHitRow&, const SearchHitRow&) = default;
};

struct CoverageLine {
    std::string text{};
    // Used by lines built from text alone; warnings name `caution` instead.
    PaletteToken color = PaletteToken::textTertiary;
    friend bool operator==(const CoverageLine&, const CoverageLine&) = default;
};

// A card standing for the model's state.
struct SearchCard {
    // `presentSearch` fills these fields by position, so their order must not change without its
    // initialisers.
    std::optional<PaletteToken> tint{};
    std::optional<std::string> symbol{};
    std::string headline{};
    PaletteToken headlineColor = PaletteToken::text;
    std::vector<CoverageLine> lines{};
    bool spinner = false;
    friend bool operator==(const SearchCard&, const SearchCard&) = default;
};

struct SearchScreenState {
    std::optional<std::string> staleNote{};
    std::optional<SearchCard> card{};     // every state but results with hits
    std::vector<SearchHitRow> rows{};
    std::vector<CoverageLine> coverage{};  // under results only, when read
    bool clearShown = false;
    friend bool operator==(const SearchScreenState&, const SearchScreenState&) = default;
};

// Fixed wording that does not depend on the state.
struct SearchTexts {
    std::string eyebrow = "Find";
    std::string title = "Search";
    std::string subtitle = "Notes, memory, the audit trail, projects and tasks \u2014 all at once.";
    std::string prompt = "What are you looking for?";
    std::string includeSuperseded = "Include superseded memory";
    std::string refresh = "Refresh";
};

// Shown when `SearchModel::destination` finds no record for a chosen hit.
inline constexpr const char* staleSelectionNote =
    "That has been archived, completed, or superseded since this search ran. Refresh to see where it went.";

SearchScreenState presentSearch(const SearchState& state, const std::optional<std::string>& staleNote, Instant now,
                                const Calendar& calendar);
// What a long query left out, said under its results; none when nothing was.
std::optional<std::string> leftOutSentence(std::size_t words, std::size_t characters);
SearchHitRow presentHit(const SearchHit& hit, Instant now, const Calendar& calendar);
std::vector<CoverageLine> presentCoverage(const SearchCoverage& coverage, const Calendar& calendar);
PaletteToken colorFor(SearchKind kind);

}  // namespace orvel
