/*
 * Connects the input device to a stream of converted blocks. start checks the formats, builds a
 * converter and installs a tap that converts each block and sends it on; stop takes this down
 * again. The mutex guards start, stop and the running flag, while the tap works without it.
 */
#include "OrvelVoice/AudioCapture.h"

#include <cmath>
#include <limits>

#include "OrvelVoice/AudioConverter.h"

namespace orvel {

AudioCapture::AudioCapture(std::shared_ptr<AudioInputDevice> device) : device_(std::move(device)) {}

AudioCapture::~AudioCapture() { stop(); }

std::optional<std::uint32_t> AudioCapture::outputCapacity(std::uint32_t inputFrames, double ratio) {
    // For 4096 frames from 48000 to 16000 Hz the product is 1365.33, cut to 1365, and the capacity
    // is 2389.
    const double scaled = std::trunc(static_cast<double>(inputFrames) * ratio);
    // Written as a negated comparison so that NaN is rejected along with negative values.
    if (!(scaled >= 0) || scaled + 1024 > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(scaled) + 1024;
}

std::shared_ptr<CapturedBufferStream> AudioCapture::start(const AudioFormat& targetFormat) {
    std::lock_guard lock(mutex_);
    if (isRunning_) throw AudioCaptureError::alreadyRunning();

    const AudioFormat input = device_->inputFormat();
    if (!input.isUsable()) throw AudioCaptureError::noInputDevice();

    std::shared_ptr<AudioConverter> converter = AudioConverter::make(input, targetFormat);
    if (!converter) throw AudioCaptureError::unsupportedFormat(input.description(), targetFormat.description());

    auto stream = std::make_shared<CapturedBufferStream>();
    continuation_ = stream;

    // The tap holds the converter and its own end of the stream; it never
    // touches this object.
    device_->installTap(framesPerBlock, [converter, stream](const AudioBuffer& block) {
        auto capacity = outputCapacity(block.frameLength(), converter->ratio());
        if (!capacity) return;
        auto output = converter->convert(block, *capacity);
        // The resampler may hold early input back, so an empty result is normal and is not sent.
        if (!output || output->frameLength() == 0) return;
        stream->send(CapturedBuffer{std::move(*output)});
    });

    try {
        device_->start();
    } catch (const std::exception& error) {
        device_->removeTap();
        stream->finish();
        continuation_.reset();
        throw AudioCaptureError::engineFailed(error.what());
    }
    isRunning_ = true;
    return stream;
}

void AudioCapture::stop() {
    std::lock_guard lock(mutex_);
    if (!isRunning_) return;
    device_->removeTap();
    device_->stop();
    // Finishing the stream lets a reader waiting for another block come to an end.
    if (continuation_) continuation_->finish();
    continuation_.reset();
    isRunning_ = false;
}

bool AudioCapture::isRunning() const {
    std::lock_guard lock(mutex_);
    return isRunning_;
}

}  // namespace orvel
