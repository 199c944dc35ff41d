/*
 * Derives a suggestion's reference list and its one-line explanation from the signals and rule
 * citations it holds.
 */
#include "OrvelCore/Attention/Suggestion.h"

namespace orvel {

std::vector<OrvelReference> Suggestion::references() const {
    std::vector<OrvelReference> out;
    for (const auto& s : signals) out.insert(out.end(), s.references.begin(), s.references.end());
    for (const auto& c : citations) out.push_back(OrvelReference::rule(c));
    return out;
}

std::string Suggestion::because() const {
    std::string out;
    // Summaries A and B with a first rule C give: A; B. Following your rule: “C”
    for (std::size_t i = 0; i < signals.size(); ++i) {
        if (i > 0) out += "; ";
        out += signals[i].summary;
    }
    if (!citations.empty()) out += ". Following your rule: \u201C" + citations.front().statement + "\u201D";
    return out;
}

}  // namespace orvel
