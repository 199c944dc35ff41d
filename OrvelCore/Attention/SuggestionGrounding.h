#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Attention/Suggestion.h"
#include "OrvelCore/Interruptions/Rule.h"

namespace orvel {

// Reads the noticing model's answer back. Its "SUGGEST:" lines are outside
// input: they are read leniently (prefix in any case, fields trimmed) and
// grounded strictly. A line naming a signal the model was not shown, or a
// rule that does not exist, is dropped whole and counted; nothing in a line
// is ever repaired, executed or trusted.
namespace SuggestionGrounding {

inline constexpr std::size_t maximumSuggestions = 5;

struct Reading {
    std::vector<Suggestion> suggestions{};  // at most five
    int dropped = 0;                        // suggestion lines discarded

    bool foundNothing() const { return suggestions.empty(); }

    friend bool operator==(const Reading&, const Reading&) = default;
};

// `signals` are those the model was shown; `rules` are the brief's, by handle.
Reading read(std::string_view answer, const std::vector<Signal>& signals, const std::map<std::string, Rule>& rules);

}  // namespace SuggestionGrounding

}  // namespace orvel
