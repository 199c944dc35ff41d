/*
 * Converts audio in two steps: channels are remapped first, then soxr resamples the result. make
 * refuses pairs it cannot handle, so an existing converter has a working resampler. That resampler
 * carries state between blocks, so the blocks of one stream must go through one converter in
 * order.
 */
#include "OrvelVoice/AudioConverter.h"

#include <soxr.h>

namespace orvel {

namespace {

// Stereo to mono and mono to six channels pass; stereo to six is refused, as there is no mixing
// rule for it.
bool channelsConvertible(std::uint32_t from, std::uint32_t to) { return from == to || from == 1 || to == 1; }

// Input frames remapped to the target's channel count.
std::vector<float> remapChannels(const AudioBuffer& input, std::uint32_t to) {
    const std::uint32_t from = input.format.channelCount;
    if (from == to) return input.samples;
    const std::uint32_t frames = input.frameLength();
    std::vector<float> out(static_cast<std::size_t>(frames) * to);
    for (std::uint32_t f = 0; f < frames; ++f) {
        if (to == 1) {
            float sum = 0;
            for (std::uint32_t c = 0; c < from; ++c) sum += input.samples[static_cast<std::size_t>(f) * from + c];
            // Averaging keeps the level in range: 0.2 and 0.6 become 0.4.
            out[f] = sum / static_cast<float>(from);
        } else {
            // The source is mono here, so the frame number is also the sample index.
            for (std::uint32_t c = 0; c < to; ++c) out[static_cast<std::size_t>(f) * to + c] = input.samples[f];
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& from, const AudioFormat& to) {
    if (!from.isUsable() || !to.isUsable() || !channelsConvertible(from.channelCount, to.channelCount)) return nullptr;
    soxr_error_t error = nullptr;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
    // Created with the target's channel count, because the samples are remapped before they reach
    // it.
    soxr_t resampler = soxr_create(from.sampleRate, to.sampleRate, to.channelCount, &error, &io, &quality, nullptr);
    if (error || !resampler) return nullptr;
    return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, resampler));
}

AudioConverter::AudioConverter(const AudioFormat& from, const AudioFormat& to, void* resampler)
    : from_(from), to_(to), resampler_(resampler) {}

AudioConverter::~AudioConverter() { soxr_delete(static_cast<soxr_t>(resampler_)); }

std::optional<AudioBuffer> AudioConverter::convert(const AudioBuffer& input, std::uint32_t capacity) {
    if (input.format != from_) return std::nullopt;
    std::vector<float> remapped = remapChannels(input, to_.channelCount);
    AudioBuffer output{to_, std::vector<float>(static_cast<std::size_t>(capacity) * to_.channelCount)};
    std::size_t used = 0;
    std::size_t produced = 0;
    soxr_error_t error = soxr_process(static_cast<soxr_t>(resampler_), remapped.data(), input.frameLength(), &used,
                                      output.samples.data(), capacity, &produced);
    if (error) return std::nullopt;
    // The buffer was sized for the full capacity; cutting it to the frames produced keeps unused
    // zeros from being heard as silence.
    output.samples.resize(produced * to_.channelCount);
    return output;
}

}  // namespace orvel
