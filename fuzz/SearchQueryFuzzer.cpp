/*
 * Splits one input into a query and a record text, checks the parsed query by itself, then
 * searches a vault built afresh for that input. The hits are checked for their number and for the
 * length of their snippets, and a broken check aborts through fault with the text that broke it.
 * The match grade is worked out last and dropped, so that call is there only to show crashes and
 * sanitizer reports.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelCore/Records/SearchQuery.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Support/Text.h"
#include "RecordFuzzing.h"

// What the owner types into the search field, run over a small Vault whose
// note and memory record hold text from the same input: the query before
// the first NUL byte, the record text after it (any bytes, not always valid
// UTF-8).

namespace {

using namespace orvel;

void fuzzSearch(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzing::bytes(data, size);
    const auto cut = input.find('\0');
    // Without a NUL, cut is npos and substr takes the whole input as the query, leaving the text
    // empty. "ab", NUL, "cd" gives the query "ab" and the text "cd".
    const auto query = input.substr(0, cut);
    const auto text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    const SearchQuery parsed{query};
    if (parsed.isUsable() && parsed.tokens.empty()) fuzzing::fault("A query without words was usable:", parsed.raw);

    // A fixed time, not the clock, so a failing input fails the same way when replayed.
    const auto now = Instant::fromSeconds(1'800'000'000);
    VaultContents contents;
    Note note;
    note.id = NoteID("N1");
    // Cut at 40 bytes, not characters, so the title can end inside a UTF-8 sequence even when the
    // body is valid.
    note.title = std::string(text.substr(0, 40));
    note.body = std::string(text);
    note.createdAt = note.updatedAt = now;
    contents.notes.push_back(note);
    MemoryRecord memory{.id = MemoryRecordID("M1"),
                        .title = std::string(query),
                        .payload = MemoryPayload::fact({std::string(text), std::nullopt}),
                        .provenance = {},
                        .createdAt = now,
                        .updatedAt = now,
                        .lastVerifiedAt = std::nullopt,
                        .confidence = {},
                        .sensitivity = Sensitivity::general,
                        .owningOffice = Office::chiefOfStaff(),
                        .dataClasses = {},
                        .relatedObjects = {},
                        .retention = RetentionPolicy::permanent,
                        .externalModelPolicy = ExternalModelPolicy::denied,
                        .supersedes = std::nullopt,
                        .supersededBy = std::nullopt};
    contents.memory.push_back(memory);

    const VaultSearch::Similarities meaning{{MemoryRecordID("M1"), 0.7}};
    const auto hits = VaultSearch::run(query, contents, meaning, VaultSearch::defaultMeaningFloor, true, now, 5);
    if (hits.size() > 2) fuzzing::fault("A search of two records found more than two hits:", std::string(query));
    for (const auto& hit : hits) {
        // 160 characters and an ellipsis at either end.
        if (hit.snippet && text::graphemeCount(*hit.snippet) > 162)
            fuzzing::fault("A snippet ran past its length:", *hit.snippet);
    }
    (void)VaultSearch::matchGrade(query, text);
}

const fuzzing::FuzzTarget search("SearchQueryFuzzer", fuzzSearch);

}  // namespace
