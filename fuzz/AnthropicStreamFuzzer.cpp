#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzTarget.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Providers/AnthropicProvider.h"
#include "StreamReaderFuzzing.h"

// The cloud provider's reader of streamed answers, which may fail only with
// a model error (an "error" event ends the answer).

namespace {

using namespace orvel;

void fuzzAnthropic(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        fuzzing::feedStreamLines<AnthropicStreamState>(input, [](AnthropicStreamState& s, std::string_view line) {
            return s.read(line, "Anthropic · Claude Sonnet 5");
        });
    } catch (const ModelError&) {
    }
}

const orvel::fuzzing::FuzzTarget anthropic("AnthropicStreamFuzzer", fuzzAnthropic);

}  // namespace
