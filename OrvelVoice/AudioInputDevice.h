#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// The microphone, as the audio capture needs it: its format, a tap that
// receives every captured block on the device's own thread, start and stop.
// PortAudioInputDevice is the real one; WavFileInputDevice plays a file
// through the same operations.
class AudioInputDevice {
public:
    using Tap = std::function<void(const AudioBuffer&)>;

    virtual ~AudioInputDevice() = default;

    // The default input's format; unusable when there is no input device.
    virtual AudioFormat inputFormat() = 0;
    virtual void installTap(std::uint32_t framesPerBlock, Tap tap) = 0;
    virtual void removeTap() = 0;
    // Throws AudioDeviceError when the device will not start.
    virtual void start() = 0;
    virtual void stop() = 0;
};

// A device that refused to start, with the device layer's own words.
class AudioDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvel
