/*
 * Feeds the input line by line to a ChatCompletionStreamState and discards what it reads. No
 * exception is caught here, not even a model error. One that escapes ends the run as a finding.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelIntelligence/Providers/OpenAICompatibleProvider.h"
#include "StreamReaderFuzzing.h"

// The endpoint provider's reader of streamed answers, which never fails.

namespace {

using namespace orvel;

void fuzzChatCompletion(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzzing::feedStreamLines<ChatCompletionStreamState>(
        input, [](ChatCompletionStreamState& s, std::string_view line) { return s.read(line); });
}

const orvel::fuzzing::FuzzTarget chat("ChatCompletionStreamFuzzer", fuzzChatCompletion);

}  // namespace
