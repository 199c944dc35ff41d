#pragma once

#include <chrono>
#include <mutex>
#include <atomic>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// Where spoken audio goes. `play` blocks while the device takes the audio,
// at the pace a sound card would; `abort` (from any thread) makes a `play`
// under way return at once and drops what it had not played.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    // False when the audio was cut short by abort.
    virtual bool play(const AudioBuffer& audio) = 0;
    virtual void abort() = 0;
    // Clears an abort, before new audio.
    virtual void reset() = 0;
};

// A sink that plays nothing, at real-time pace: where there is no sound card
// (tests, servers) speech still takes as long as it would to hear.
class NullAudioOutputDevice final : public AudioOutputDevice {
public:
    bool play(const AudioBuffer& audio) override;
    void abort() override { aborted_ = true; }
    void reset() override { aborted_ = false; }
    // Frames taken since construction.
    std::uint64_t framesPlayed() const { return played_; }

private:
    std::atomic<bool> aborted_{false};
    std::atomic<std::uint64_t> played_{0};
};

// The default output through PortAudio.
class PortAudioOutputDevice final : public AudioOutputDevice {
public:
    PortAudioOutputDevice();
    ~PortAudioOutputDevice() override;
    bool play(const AudioBuffer& audio) override;
    void abort() override { aborted_ = true; }
    void reset() override { aborted_ = false; }

private:
    bool initialised_ = false;
    std::atomic<bool> aborted_{false};
};

}  // namespace orvel
