#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// Converts blocks of one format into another: resampling through libsoxr,
// keeping its state from block to block, and channels mixed down to mono or
// copied up from mono. Other channel pairs cannot be converted.
class AudioConverter {
public:
    // Nothing when the pair cannot be converted.
    static std::unique_ptr<AudioConverter> make(const AudioFormat& from, const AudioFormat& to);
    ~AudioConverter();
    AudioConverter(const AudioConverter&) = delete;
    AudioConverter& operator=(const AudioConverter&) = delete;

    const AudioFormat& targetFormat() const { return to_; }
    double ratio() const { return to_.sampleRate / from_.sampleRate; }

    // Feeds one block and returns at most `capacity` converted frames (the
    // resampler may hold some back until later blocks arrive). Nothing when
    // the resampler reports an error.
    std::optional<AudioBuffer> convert(const AudioBuffer& input, std::uint32_t capacity);

private:
    AudioConverter(const AudioFormat& from, const AudioFormat& to, void* resampler);
    AudioFormat from_;
    AudioFormat to_;
    void* resampler_;
};

}  // namespace orvel
