#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// A search text as typed, its words joined by single spaces (the phrase),
// and the runs of letters and digits in the phrase (the tokens), unfolded.
struct SearchQuery {
    static constexpr std::size_t minimumLength = 2;

    std::string raw;
    std::string phrase;
    std::vector<std::string> tokens;

    explicit SearchQuery(std::string_view raw);

    // The phrase has at least two characters and there is a token.
    bool isUsable() const;

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

}  // namespace orvel
