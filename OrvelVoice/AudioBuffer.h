#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

// The shape of PCM audio as Orvel passes it around: 32-bit float samples,
// channels interleaved. A sample rate or channel count of 0 means there is
// no usable audio at all.
struct AudioFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;

    bool isUsable() const { return sampleRate > 0 && channelCount != 0; }
    // "<rate> Hz, <n> ch, float32", as errors quote it.
    std::string description() const;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// A block of audio in one format.
struct AudioBuffer {
    AudioFormat format{};
    std::vector<float> samples{};  // frameLength() * channelCount values

    std::uint32_t frameLength() const;
};

}  // namespace orvel
