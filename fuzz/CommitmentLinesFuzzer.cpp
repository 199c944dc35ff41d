/*
 * Reads the input as a commitment answer and reports a fault when the candidates break a limit on
 * count, title length, quote length or repetition.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Answers/CommitmentExtractor.h"
#include "RecordFuzzing.h"

// A commitment model's answer (any bytes, not always valid UTF-8), read for
// its "TASK:" lines as the commitment extractor reads it.

namespace {

using namespace orvel;

void fuzzCommitmentLines(const std::uint8_t* data, std::size_t size) {
    const auto answer = fuzzing::bytes(data, size);
    const auto candidates = CommitmentExtractor::candidates(answer);
    if (candidates.size() > 5) fuzzing::fault("More than five commitments were read:", std::string(answer));
    std::vector<std::string> seen;
    for (const auto& c : candidates) {
        // Lengths are counted in graphemes, not bytes, so an accented letter counts once. Titles
        // of exactly 3 and exactly 140 pass.
        const auto length = text::graphemeCount(c.title);
        if (length < 3 || length > 140) fuzzing::fault("A title of the wrong length was kept:", c.title);
        if (text::graphemeCount(c.quote) > 240) fuzzing::fault("A quote ran past its length:", c.quote);
        // Case is folded but accents are kept: "Call Ana" and "call ana" count as one title,
        // "Resume" and "Résumé" as two.
        auto key = text::folded(c.title, {.caseInsensitive = true, .diacriticInsensitive = false});
        for (const auto& earlier : seen)
            if (earlier == key) fuzzing::fault("A title was read twice:", c.title);
        seen.push_back(std::move(key));
    }
}

const fuzzing::FuzzTarget commitmentLines("CommitmentLinesFuzzer", fuzzCommitmentLines);

}  // namespace
