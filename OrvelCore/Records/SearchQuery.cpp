#include "OrvelCore/Records/SearchQuery.h"

#include <algorithm>
#include <unordered_set>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
using text::isAsciiSpace;

// Where the text is cut to at most `limit` bytes: at the start of a
// character, and before a word the cut would split, when a space comes
// earlier.
std::size_t cutAt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    while (cut > 0 && isContinuationByte(text[cut])) --cut;
    if (!isAsciiSpace(text[cut])) {
        const auto space = std::find_if(text.rend() - static_cast<std::ptrdiff_t>(cut), text.rend(), isAsciiSpace);
        if (space != text.rend()) cut = static_cast<std::size_t>(text.rend() - space);
    }
    return cut;
}

}  // namespace

SearchQuery::SearchQuery(std::string_view typed) {
    // Spaces before the first word take none of the bytes read.
    const auto start = static_cast<std::size_t>(std::find_if_not(typed.begin(), typed.end(), isAsciiSpace) - typed.begin());
    const auto text = typed.substr(start);
    const auto cut = cutAt(text, maximumBytes);
    const auto kept = text.substr(0, cut);
    raw = std::string(typed.substr(0, start + cut));
    charactersLeftOut = static_cast<std::size_t>(
        std::count_if(text.begin() + static_cast<std::ptrdiff_t>(cut), text.end(),
                      [](char c) { return !isContinuationByte(c); }));
    // Spaces after the cut leave out no character worth naming.
    const auto rest = text.substr(cut);
    if (std::all_of(rest.begin(), rest.end(), isAsciiSpace)) charactersLeftOut = 0;

    for (const auto& word : text::words(kept)) {
        if (!phrase.empty()) phrase += ' ';
        phrase += word;
    }
    auto found = text::splitKeeping(phrase, text::isLetterOrNumber);
    wordCount = found.size();
    std::unordered_set<std::string> seen;
    for (auto& token : found) {
        if (!seen.insert(text::folded(token)).second) continue;
        if (tokens.size() < maximumWords)
            tokens.push_back(std::move(token));
        else
            ++wordsLeftOut;
    }
}

bool SearchQuery::isUsable() const { return text::graphemeCount(phrase) >= minimumLength && !tokens.empty(); }

}  // namespace orvel
