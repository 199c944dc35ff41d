#pragma once

#include <mutex>

#include "OrvelVoice/AudioInputDevice.h"

namespace orvel {

// The default microphone through PortAudio (which reaches PulseAudio,
// PipeWire and ALSA). Captures one channel at the device's default rate.
class PortAudioInputDevice final : public AudioInputDevice {
public:
    PortAudioInputDevice();
    ~PortAudioInputDevice() override;

    AudioFormat inputFormat() override;
    void installTap(std::uint32_t framesPerBlock, Tap tap) override;
    void removeTap() override;
    void start() override;
    void stop() override;

    // Called on the audio thread with each captured block.
    void deliver(const float* samples, unsigned long frames);

private:

    std::mutex mutex_;
    bool initialised_ = false;
    void* stream_ = nullptr;
    AudioFormat format_{};
    std::uint32_t framesPerBlock_ = 4096;
    std::mutex tapMutex_;
    Tap tap_;
};

}  // namespace orvel
