#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel::fuzzing {

// Feeds a provider's stream reader the input line by line. Whatever a
// server sends, the reader may only hand on text it also added to its
// answer: the pieces handed on, joined, must be the answer's text.
template <class State, class Read>
void feedStreamLines(std::string_view input, Read read) {
    State state;
    std::string handedOn;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        if (auto piece = read(state, input.substr(start, end - start))) handedOn += *piece;
        start = end + 1;
    }
    if (auto rest = state.finish()) handedOn += *rest;
    if (handedOn != state.text) __builtin_trap();
}

}  // namespace orvel::fuzzing
