#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "OrvelVoice/AudioCaptureError.h"
#include "OrvelVoice/AudioInputDevice.h"
#include "OrvelVoice/CapturedBufferStream.h"

namespace orvel {

// Takes the default microphone and hands out its audio converted to the
// format a recogniser asks for, as a stream that keeps the newest 64 blocks.
// One turn at a time; every start makes a new stream, converter and tap.
class AudioCapture {
public:
    static constexpr std::uint32_t framesPerBlock = 4096;

    explicit AudioCapture(std::shared_ptr<AudioInputDevice> device);
    ~AudioCapture();

    // Throws AudioCaptureError; a failed start leaves nothing installed.
    std::shared_ptr<CapturedBufferStream> start(const AudioFormat& targetFormat);
    // Ends capturing and the stream; does nothing when not running.
    void stop();
    bool isRunning() const;

    // Frames a converted block may hold: the block's frames times the ratio,
    // cut toward zero, plus 1,024. Nothing when that does not fit 32 bits.
    static std::optional<std::uint32_t> outputCapacity(std::uint32_t inputFrames, double ratio);

private:
    std::shared_ptr<AudioInputDevice> device_;
    mutable std::mutex mutex_;
    std::shared_ptr<CapturedBufferStream> continuation_;
    bool isRunning_ = false;
};

}  // namespace orvel
