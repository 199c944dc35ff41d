#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"

// The endpoint provider's reader of streamed answers, fed the input line
// by line. Whatever the server sends, it may only hand on text it also
// added to its answer, and never fails.

namespace {

using namespace orvel;

template <class State, class Read>
void feedChatLines(std::string_view input, Read read) {
    State state;
    std::string handedOn;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        if (auto piece = read(state, input.substr(start, end - start))) handedOn += *piece;
        start = end + 1;
    }
    if (handedOn != state.text) __builtin_trap();
}

void fuzzChatCompletion(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    feedChatLines<ChatCompletionStreamState>(input,
                                    [](ChatCompletionStreamState& s, std::string_view line) { return s.read(line); });
}

const orvel::fuzzing::FuzzTarget chat("ChatCompletionStreamFuzzer", fuzzChatCompletion);

}  // namespace
