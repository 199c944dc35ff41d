/*
 * Takes name and sender text apart into a readable name, an address and tokens for comparison.
 * tokens and readable share the same first steps: trim the text, take its name part, and fall back
 * to the local part where that is an address. match and mentions build on tokens and look words up
 * in sets, so word order and repeated words make no difference to them.
 */
#include "OrvelCore/Records/PersonName.h"

#include <algorithm>
#include <set>

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Non-empty pieces of `s` between `separator`s.
std::vector<std::string> pieces(std::string_view s, char separator) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // The end of the text serves as a last separator, so the final piece needs no code after the
    // loop. Neighbouring separators give at == from and add nothing. After the last piece from is
    // size + 1, which ends the loop.
    while (from <= s.size()) {
        auto at = s.find(separator, from);
        if (at == std::string_view::npos) at = s.size();
        if (at > from) out.emplace_back(s.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

// The name part of an already trimmed sender line: the text before the first
// "<" when the line holds both angle brackets, or, when nothing stands there,
// what follows the "<" less its last character.
std::string namePart(const std::string& line) {
    auto lt = line.find('<');
    if (lt == std::string::npos || !contains(line, ">")) return line;
    auto before = text::trimmedSpacesAndTabs(std::string_view(line).substr(0, lt));
    if (!before.empty()) return before;
    // For "<jane@x>" this holds "jane@x>", and dropping one character leaves "jane@x". The line
    // must come in trimmed, or a trailing blank would be dropped in place of the bracket.
    auto after = line.substr(lt + 1);
    auto count = text::graphemeCount(after);
    return count == 0 ? after : text::prefix(after, count - 1);
}

// The local part of an address-like name; the name itself when it has none.
std::string localPart(const std::string& name) {
    if (!contains(name, "@")) return name;
    auto parts = pieces(name, '@');
    // A name of nothing but "@" signs has no pieces and is returned unchanged.
    return parts.empty() ? name : parts.front();
}

// Works in graphemes, so a first letter of several bytes is raised whole. The rest is lowered:
// "DOE" becomes "Doe".
std::string capitalised(const std::string& word) {
    auto count = text::graphemeCount(word);
    if (count == 0) return word;
    return text::uppercased(text::prefix(word, 1)) + text::lowercased(text::substring(word, 1, count - 1));
}

// The set is sorted, which set_intersection in match relies on, and holds a repeated word once.
std::set<std::string> tokenSet(std::string_view name) {
    auto list = PersonName::tokens(name);
    return {list.begin(), list.end()};
}

}  // namespace

std::vector<std::string> PersonName::tokens(std::string_view name) {
    auto part = localPart(namePart(text::trimmed(name)));
    auto folded = text::folded(part, {}, text::currentLocale());
    auto runs = text::splitKeeping(folded, text::isLetterOrNumber);
    // Drops initials, so "J. Doe" yields only "doe".
    std::erase_if(runs, [](const std::string& run) { return text::graphemeCount(run) < 2; });
    return runs;
}

std::string PersonName::readable(std::string_view sender) {
    auto line = text::trimmed(sender);
    if (line.empty()) return line;
    auto name = namePart(line);
    if (!contains(name, "@")) return name;

    auto local = localPart(name);
    // Turns the usual joiners into spaces, so "jane_m.doe@x" is split into three words and becomes
    // "Jane M Doe".
    std::replace_if(local.begin(), local.end(), [](char c) { return c == '.' || c == '_' || c == '-'; }, ' ');
    auto words = pieces(local, ' ');
    // A local part made only of joiners leaves no word; the whole address is shown then.
    if (words.empty()) return name;
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += capitalised(word);
    }
    return out;
}

std::optional<std::string> PersonName::address(std::string_view sender) {
    auto line = text::trimmed(sender);
    auto lt = line.find('<');
    auto gt = line.rfind('>');
    std::string candidate = line;
    // The test lt < gt also keeps the length gt - lt - 1 from wrapping round when the brackets
    // stand in reverse order.
    if (lt != std::string::npos && gt != std::string::npos && lt < gt)
        candidate = text::trimmedSpacesAndTabs(std::string_view(line).substr(lt + 1, gt - lt - 1));
    if (!contains(candidate, "@")) return std::nullopt;
    return text::lowercased(candidate);
}

std::optional<NameMatch> PersonName::match(std::string_view a, std::string_view b) {
    auto first = tokenSet(a);
    auto second = tokenSet(b);
    if (first.empty() || second.empty()) return std::nullopt;
    std::vector<std::string> shared;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(shared));
    // The smaller set must lie wholly within the larger. "Jane Doe" and "Jane Roe" share one token
    // of two and do not match.
    if (shared.empty() || shared.size() != std::min(first.size(), second.size())) return std::nullopt;
    // "Jane Doe" and "Jane Mary Doe" share two tokens and count as a full name, as do "Jane" and
    // "Jane", being equal. "Jane" and "Jane Doe" share one and fall to the weaker result.
    if (shared.size() >= 2 || first == second) return NameMatch::fullName;
    return NameMatch::firstNameOnly;
}

bool PersonName::mentions(std::string_view text, std::string_view person) {
    auto wanted = tokens(person);
    // all_of is true for an empty range, so without this test a person with no tokens would be
    // mentioned in every text.
    if (wanted.empty()) return false;
    auto present = tokenSet(text);
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& t) { return present.contains(t); });
}

}  // namespace orvel
