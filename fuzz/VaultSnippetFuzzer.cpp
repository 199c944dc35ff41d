#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
#include "OrvelCore/Support/Text.h"
#include "RecordFuzzing.h"

// Snippets of long bodies: the query before the first NUL byte (its first
// 64 bytes), a piece of text after it (its first 128 bytes), repeated into a
// body of more than 512 bytes with the query once more near the end. An index's
// search reads such a body from a little before each place its folded text
// says the hit could be; the search of the bare snapshot reads it from the
// start: their hits, snippets included, must be the same, and no snippet may
// hold more than 160 characters and two marks. And the body cut where
// text::separableBoundaryFrom says, at a place the input picks, must keep
// its characters on both sides. Bodies of megabytes are the tests' and the
// benchmark's: kept small here, thousands of inputs run a minute.

namespace {

using namespace orvel;

void fuzzSnippets(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzing::bytes(data, size);
    const auto cut = input.find('\0');
    if (cut == std::string_view::npos) return;
    const auto query = input.substr(0, std::min<std::size_t>(cut, 64));
    const auto piece = input.substr(cut + 1, 128);
    if (piece.empty()) return;

    std::string body;
    while (body.size() < 560) body += piece;
    body += " ";
    body += query;
    body += " ";
    body += piece;

    const auto at = static_cast<std::size_t>(static_cast<unsigned char>(piece[0])) * body.size() / 256;
    const auto place = text::separableBoundaryFrom(body, at);
    if (place < at || place > body.size()) fuzzing::fault("A cut fell outside the text:", std::to_string(place));
    auto joined = text::graphemes(std::string_view(body).substr(0, place));
    const auto rest = text::graphemes(std::string_view(body).substr(place));
    joined.insert(joined.end(), rest.begin(), rest.end());
    if (joined != text::graphemes(body)) fuzzing::fault("A cut changed the characters at", std::to_string(place));

    const auto now = Instant::fromSeconds(1'800'000'000);
    VaultContents contents;
    Note note;
    note.id = NoteID("N1");
    note.title = "Note";
    note.body = std::move(body);
    note.createdAt = note.updatedAt = now;
    contents.notes.push_back(std::move(note));

    const auto bare = VaultSearch::run(query, contents, {}, VaultSearch::defaultMeaningFloor, false, now, 5);
    const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
    const auto indexed = VaultSearch::run(query, index, {}, VaultSearch::defaultMeaningFloor, false, now, 5);
    if (bare.size() != indexed.size()) fuzzing::fault("The index found other hits for", std::string(query));
    for (std::size_t i = 0; i < bare.size(); ++i) {
        if (bare[i].snippet && text::boundedGraphemeStarts(*bare[i].snippet).size() > 1 + 160 + 2)
            fuzzing::fault("A snippet ran over its length:", *bare[i].snippet);
        if (bare[i].snippet != indexed[i].snippet)
            fuzzing::fault("The index cut another snippet:",
                           indexed[i].snippet.value_or("<none>") + "\nnot\n" + bare[i].snippet.value_or("<none>"));
    }
}

const fuzzing::FuzzTarget snippets("VaultSnippetFuzzer", fuzzSnippets);

}  // namespace
