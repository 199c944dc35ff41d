/*
 * Describes an audio format in words and counts a buffer's frames.
 */
#include "OrvelVoice/AudioBuffer.h"

#include <fmt/format.h>

namespace orvel {

std::string AudioFormat::description() const {
    return fmt::format("{:g} Hz, {} ch, float32", sampleRate, channelCount);
}

std::uint32_t AudioBuffer::frameLength() const {
    // Avoids dividing by zero; 960 stereo samples give 480 frames.
    if (format.channelCount == 0) return 0;
    return static_cast<std::uint32_t>(samples.size() / format.channelCount);
}

}  // namespace orvel
