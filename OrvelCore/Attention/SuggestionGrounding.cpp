/*
 * Parses a model's free-text answer into suggestions tied to known signals and rules. Each
 * prefixed line is split into text, signal ids and rule ids, then checked for length, known
 * signals and known rules, in that order. A line failing a check adds to the dropped count, while
 * lines without the prefix and repeats of an accepted text are passed over uncounted. Survivors
 * copy their signals, so the result does not depend on the caller's vector.
 */
#include "OrvelCore/Attention/SuggestionGrounding.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "OrvelCore/Support/Text.h"

namespace orvel::SuggestionGrounding {

namespace {

constexpr std::size_t prefixLength = 8;  // "SUGGEST:"
constexpr std::size_t shortestLine = 3;
constexpr std::size_t longestLine = 200;

// At most `limit` parts, the last keeping any further separators; empty
// parts are kept.
std::vector<std::string> splitFields(const std::string& text, std::size_t limit) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Stopping one short of the limit leaves the remainder whole: with limit 3, a|b|c|d gives a, b
    // and c|d. Text without a bar comes back as a single part.
    while (parts.size() + 1 < limit) {
        const auto at = text.find('|', from);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    for (auto& p : parts) p = text::trimmedSpacesAndTabs(p);
    return parts;
}

// The ids of one field: split at commas and spaces, trimmed, upper-cased,
// empty pieces left out.
std::vector<std::string> ids(const std::string& field) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Comma and space each separate, so "s1, s2" yields S1, an empty piece that is skipped, and
    // S2. Allowing from to equal the size handles an empty field or trailing separator; the next
    // step then goes past the end and stops the loop.
    while (from <= field.size()) {
        auto at = field.find_first_of(", ", from);
        if (at == std::string::npos) at = field.size();
        auto piece = text::uppercased(text::trimmed(field.substr(from, at - from)));
        if (!piece.empty()) out.push_back(std::move(piece));
        from = at + 1;
    }
    return out;
}

// Expects an id already upper-cased by ids(), which is why "none" is recognised too.
bool isNoRule(const std::string& id) { return id == "NONE" || id == "-" || id == "NIL" || id == "N/A"; }

std::string caseless(const std::string& s) { return text::folded(s, {.caseInsensitive = true, .diacriticInsensitive = false}); }

}  // namespace

Reading read(std::string_view answer, const std::vector<Signal>& signals, const std::map<std::string, Rule>& rules) {
    std::unordered_map<std::string, const Signal*> byHandle;
    // Keys are upper-cased to match what ids() returns. The pointers refer into the caller's
    // vector and are used only during this call.
    for (const auto& s : signals) byHandle.emplace(text::uppercased(s.handle), &s);

    Reading reading;
    std::vector<std::string> acceptedTexts;
    for (const auto raw : text::nonEmptyLines(answer)) {
        const auto line = text::trimmedSpacesAndTabs(raw);
        if (!text::uppercased(line).starts_with("SUGGEST:")) continue;
        // Once the limit is reached, reading ends, so later lines are neither checked nor counted
        // as dropped.
        if (reading.suggestions.size() >= maximumSuggestions) break;

        const auto fields = splitFields(text::substring(line, prefixLength, line.size()), 3);
        // The third field must be present but may be empty: "text | S1 |" passes and simply cites
        // no rule.
        if (fields.size() < 3) {
            ++reading.dropped;
            continue;
        }
        const auto& suggestionText = fields[0];
        // The limits apply to characters as a reader sees them, not bytes, and both 3 and 200 are
        // accepted.
        const auto length = text::graphemeCount(suggestionText);
        if (length < shortestLine || length > longestLine) {
            ++reading.dropped;
            continue;
        }

        std::vector<const Signal*> named;
        bool grounded = true;
        for (const auto& id : ids(fields[1])) {
            const auto found = byHandle.find(id);
            if (found == byHandle.end()) {
                grounded = false;
                break;
            }
            if (std::find(named.begin(), named.end(), found->second) == named.end()) named.push_back(found->second);
        }
        // A signal field with no ids in it never enters the loop, so it is rejected here; this
        // also guarantees that named.front() below exists.
        if (named.empty()) grounded = false;

        std::vector<RuleCitation> citations;
        if (grounded) {
            for (const auto& id : ids(fields[2])) {
                // A no-rule word is skipped, not treated as the end of the list, so "NONE, R1"
                // still cites R1.
                if (isNoRule(id)) continue;
                const auto rule = rules.find(id);
                if (rule == rules.end()) {
                    grounded = false;
                    break;
                }
                auto citation = rule->second.citation();
                if (std::find(citations.begin(), citations.end(), citation) == citations.end())
                    citations.push_back(std::move(citation));
            }
        }
        if (!grounded) {
            ++reading.dropped;
            continue;
        }

        // Compared only after grounding, so a rejected line does not block a later, well-grounded
        // one with the same text.
        const auto key = caseless(suggestionText);
        if (std::find(acceptedTexts.begin(), acceptedTexts.end(), key) != acceptedTexts.end()) continue;
        acceptedTexts.push_back(key);

        Suggestion suggestion{.id = Uuid::random(), .line = suggestionText, .citations = std::move(citations)};
        suggestion.office = named.front()->office;
        suggestion.sensitivity = named.front()->sensitivity;
        for (const auto* s : named) {
            // A single mismatch settles on chief of staff for good, since later signals either
            // equal it or set it again.
            if (s->office != suggestion.office) suggestion.office = Office::chiefOfStaff();
            suggestion.sensitivity = std::max(suggestion.sensitivity, s->sensitivity);
            suggestion.signals.push_back(*s);
        }
        reading.suggestions.push_back(std::move(suggestion));
    }
    return reading;
}

}  // namespace orvel::SuggestionGrounding
