/*
 * Puts the input through the same two steps as a model's answer, bounding and then grounding, and
 * checks what comes out. A kept suggestion must have a line of 3 to 200 characters and rest on at
 * least one of the signals passed in. The signals and the rule are constant and built once, so no
 * run can affect the next.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "OrvelCore/Attention/SuggestionGrounding.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Answers/ModelAnswerText.h"
#include "RecordFuzzing.h"

// A noticing model's answer (any bytes, not always valid UTF-8), bounded and
// grounded as the suggestion engine grounds it, against three signals and
// one rule.

namespace {

using namespace orvel;

void fuzzSuggestionLines(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Signal> signals = [] {
        std::vector<Signal> out;
        for (const char* handle : {"S1", "S2", "S3"})
            out.push_back(Signal{.handle = handle, .summary = std::string("Signal ") + handle});
        return out;
    }();
    static const std::map<std::string, Rule> rules{
        {"R1", Rule{.id = RuleID("rule-1"), .statement = "Mornings are for deep work."}}};

    const auto answer = fuzzing::bytes(data, size);
    const auto reading = SuggestionGrounding::read(ModelAnswerText::bounded(answer), signals, rules);
    if (reading.suggestions.size() > SuggestionGrounding::maximumSuggestions)
        fuzzing::fault("More than five suggestions were read:", std::string(answer));
    for (const auto& s : reading.suggestions) {
        // Counted in graphemes, not bytes, so a line of 200 accented letters still fits.
        const auto length = text::graphemeCount(s.line);
        if (length < 3 || length > 200) fuzzing::fault("A suggestion of the wrong length was kept:", s.line);
        if (s.signals.empty()) fuzzing::fault("A suggestion rests on no signal:", s.line);
        // The whole signal is looked up with its own ==, not just its handle.
        for (const auto& named : s.signals)
            if (std::find(signals.begin(), signals.end(), named) == signals.end())
                fuzzing::fault("A suggestion names a signal it was not shown:", named.handle);
    }
}

const fuzzing::FuzzTarget suggestionLines("SuggestionLinesFuzzer", fuzzSuggestionLines);

}  // namespace
