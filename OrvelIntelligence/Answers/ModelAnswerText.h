#pragma once

#include <cstddef>
#include <string_view>

namespace orvel {

// Model answers that Orvel reads back line by line are outside input: before
// any parsing they are cut to the whole lines that fit in a fixed number of
// bytes, so an answer of any length costs a bounded amount to read.
struct ModelAnswerText {
    // Far above what a 500-token reply holds.
    static constexpr std::size_t maximumBytes = 32 * 1024;

    // The answer when it fits; otherwise its lines up to the last line feed
    // within the first `maximumBytes` bytes (nothing when there is none).
    static std::string_view bounded(std::string_view answer);
};

}  // namespace orvel
