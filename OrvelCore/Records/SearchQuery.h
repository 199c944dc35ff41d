#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// A search text as typed, its words joined by single spaces (the phrase),
// and the runs of letters and digits in the phrase (the tokens), unfolded,
// each that folds alike once, in the order first met.
//
// The work a search does grows with its words, so a query is bounded: only
// its first `maximumBytes` bytes are read (cut before a word that does not
// fit whole, where there is a space to cut at), and only its first
// `maximumWords` different words are searched for. What was left out is
// counted, for the search to say so.
struct SearchQuery {
    static constexpr std::size_t minimumLength = 2;
    static constexpr std::size_t maximumBytes = 2048;
    static constexpr std::size_t maximumWords = 32;

    std::string raw;  // as typed, up to where it was cut
    std::string phrase;
    std::vector<std::string> tokens;
    std::size_t wordCount = 0;          // tokens of the phrase, repeats counted
    std::size_t wordsLeftOut = 0;       // different words after the first `maximumWords`
    std::size_t charactersLeftOut = 0;  // after the bytes read

    explicit SearchQuery(std::string_view raw);

    // The phrase has at least two characters and there is a token.
    bool isUsable() const;
    // Part of what was typed is not searched for.
    bool isCut() const { return wordsLeftOut > 0 || charactersLeftOut > 0; }

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

}  // namespace orvel
