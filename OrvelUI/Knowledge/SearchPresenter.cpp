/*
 * Turns a `SearchState` into the words, colours, chips and rows the search screen shows, without
 * changing the model. `presentSearch` is the way in: it picks a card or rows by the phase and, for
 * results, calls `presentHit` for each hit and adds the lines of `leftOutSentence` and
 * `presentCoverage`. These functions keep no state between calls; the time and calendar come in as
 * arguments, so ages and dates follow from what the caller passes.
 */
#include "OrvelUI/Knowledge/SearchPresenter.h"

#include "OrvelCore/Records/SearchQuery.h"

namespace orvel {

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// kind is added. The last return covers a value that none of the cases names.
PaletteToken colorFor(SearchKind kind) {
    switch (kind) {
        case SearchKind::note: return PaletteToken::gold;
        case SearchKind::memory: return PaletteToken::cool;
        case SearchKind::journal: return PaletteToken::textSecondary;
        case SearchKind::project: return PaletteToken::caution;
        case SearchKind::task: return PaletteToken::vital;
    }
    return PaletteToken::textSecondary;
}

namespace {

// Relies on the case to say what is there: `time()` is dereferenced only for `asOf` and `stale`,
// `reason()` only for `unavailable`, and each must hold a value then. `asOf` gives date and time,
// `stale` the date alone.
std::string freshnessText(const Freshness& f, const Calendar& calendar) {
    switch (f.kind()) {
        case Freshness::Case::asOf:
            return "as of " + formatDate(*f.time(), DateStyle::medium, DateStyle::shortStyle, calendar);
        case Freshness::Case::stale:
            return "stale since " + formatDate(*f.time(), DateStyle::medium, DateStyle::none, calendar);
        case Freshness::Case::unavailable: return "unavailable \u2014 " + *f.reason();
        case Freshness::Case::live: return "current";
        case Freshness::Case::sample: return "sample data, not real";
    }
    return "";
}

}  // namespace

SearchHitRow presentHit(const SearchHit& hit, Instant now, const Calendar& calendar) {
    SearchHitRow row;
    row.id = hit.id();
    row.kind = {displayName(hit.kind()), colorFor(hit.kind()), false};
    row.title = hit.title;
    row.age = hit.age(now);
    if (hit.snippet && !hit.snippet->empty()) row.snippet = hit.snippet;
    row.source = hit.origin.describedSource();
    row.freshness = "\u00B7 " + freshnessText(hit.freshness(), calendar);
    // The tests are independent and the chips keep this order: a restricted sample record found by
    // wording gets `On device`, `Sample` and `By wording`.
    if (hit.sensitivity == Sensitivity::restricted) row.chips.push_back({"On device", PaletteToken::vital, false});
    if (hit.origin.isSample()) row.chips.push_back({"Sample", PaletteToken::sample, false});
    if (hit.isSuperseded) row.chips.push_back({"Superseded", PaletteToken::caution, false});
    // The built-in index measures shared wording, so that is what it claims.
    if (!hit.isLiteral) row.chips.push_back({"By wording", PaletteToken::cool, false});
    row.opensIn = "Opens in " + homeName(hit.kind());
    return row;
}

std::vector<CoverageLine> presentCoverage(const SearchCoverage& c, const Calendar& calendar) {
    std::vector<CoverageLine> lines;
    // With 12 notes, 5 memory records, 2000 journal entries, 3 projects and 10 actions this reads
    // `Searched 2030 things`. The journal figure counts entries read, not those the journal holds,
    // so the sum stays true when the journal was cut.
    lines.push_back({"Searched " + std::to_string(c.searchedCount()) + " things as of " +
                     formatShortTime(c.readAt, calendar) + ": " + std::to_string(c.notes) + " notes, " +
                     std::to_string(c.memory) + " memory records, " + std::to_string(c.journal) +
                     " journal entries, " + std::to_string(c.projects) + " projects, " + std::to_string(c.actions) +
                     " tasks."});
    if (c.isJournalTruncated())
        lines.push_back({"The journal holds " + std::to_string(c.journalTotal) +
                             " entries; search reads the most recent " + std::to_string(c.journal) +
                             ". Older entries are in the Vault and are not covered here.",
                         PaletteToken::caution});
    lines.push_back({c.usedMeaning ? "Memory was also ranked by shared wording, on this computer."
                                   : "Word matching only \u2014 the wording index had nothing to add."});
    return lines;
}

// For 1 word and 40 characters the two parts are joined, and the sentence ends `and the last 40
// characters.` Either count may be zero; with both zero there is no sentence, and `presentSearch`
// adds no line.
std::optional<std::string> leftOutSentence(std::size_t words, std::size_t characters) {
    std::vector<std::string> parts;
    if (words > 0)
        parts.push_back(std::to_string(words) + (words == 1 ? " word" : " words") + " after the first " +
                        std::to_string(SearchQuery::maximumWords) + " different ones");
    if (characters > 0)
        parts.push_back("the last " + std::to_string(characters) + (characters == 1 ? " character" : " characters"));
    if (parts.empty()) return std::nullopt;
    std::string out = "Orvel searched only part of what you typed: it left out " + parts[0];
    if (parts.size() > 1) out += " and " + parts[1];
    return out + ".";
}

SearchScreenState presentSearch(const SearchState& state, const std::optional<std::string>& staleNote, Instant now,
                                const Calendar& calendar) {
    SearchScreenState out;
    out.staleNote = staleNote;
    // Goes by the query now in the state, which may be newer than the one the hits answer.
    out.clearShown = !state.query.empty();
    // Builds a card with no tint, symbol or spinner. The fields are given by position, so this and
    // the other two `SearchCard` initialisers depend on the order in the header.
    auto plain = [](std::string headline, std::vector<CoverageLine> lines = {}) {
        return SearchCard{std::nullopt, std::nullopt, std::move(headline), PaletteToken::text, std::move(lines), false};
    };
    switch (state.phase) {
        case SearchPhase::idle:
            out.card = plain("Nothing typed yet.",
                             {{"Orvel looks for the words you type \u2014 case and accents ignored, every word "
                               "required. Memory is also ranked by shared wording when the wording index can judge "
                               "it, and a record found that way is marked as such."}});
            break;
        case SearchPhase::tooShort:
            out.card = plain("", {{"Type at least " + std::to_string(SearchQuery::minimumLength) +
                                       " characters. One letter matches most of the Vault, which is the same as "
                                       "matching none of it.",
                                   PaletteToken::textSecondary}});
            break;
        case SearchPhase::searching:
            out.card = plain("Searching\u2026");
            out.card->spinner = true;
            out.card->headlineColor = PaletteToken::textSecondary;
            break;
        case SearchPhase::unavailable:
            out.card = SearchCard{PaletteToken::caution,
                                  "exclamationmark.triangle",
                                  "Orvel cannot search yet.",
                                  PaletteToken::caution,
                                  {{state.reason, PaletteToken::textSecondary},
                                   {"This is not the same as finding nothing. Nothing has been looked at."}},
                                  false};
            break;
        case SearchPhase::failed:
            // A `failed` phase without a failure still gives a card, with an empty headline, since
            // `failure` is optional and must be tested before use.
            out.card = SearchCard{PaletteToken::alarm, "exclamationmark.octagon.fill",
                                  state.failure ? state.failure->summary : "", PaletteToken::alarm, {}, false};
            if (state.failure && state.failure->recoveryAction)
                out.card->lines.push_back({*state.failure->recoveryAction, PaletteToken::textSecondary});
            break;
        case SearchPhase::results:
            if (state.hits.empty())
                out.card = plain("Nothing in your Vault matches that.",
                                 {{"The search ran. Try fewer words, or part of one \u2014 Orvel matches the start "
                                   "of a word as you type it."}});
            // Rows keep the order of `state.hits`, one for one. An empty list adds no rows, and
            // the card above stands alone over the coverage lines.
            for (const auto& hit : state.hits) out.rows.push_back(presentHit(hit, now, calendar));
            if (auto leftOut = leftOutSentence(state.wordsLeftOut, state.charactersLeftOut))
                out.coverage.push_back({std::move(*leftOut), PaletteToken::caution});
            if (state.coverage)
                for (auto& line : presentCoverage(*state.coverage, calendar)) out.coverage.push_back(std::move(line));
            break;
    }
    return out;
}

}  // namespace orvel
