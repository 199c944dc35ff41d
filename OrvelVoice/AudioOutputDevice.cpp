/*
 * Plays a buffer and blocks until it ends or is aborted. The null device only keeps time and
 * counts frames, while the PortAudio device writes to the default output. Both work in small steps
 * and check aborted_ between them, returning false when cut short.
 */
#include "OrvelVoice/AudioOutputDevice.h"

#include <algorithm>
#include <thread>

#include <portaudio.h>

namespace orvel {

bool NullAudioOutputDevice::play(const AudioBuffer& audio) {
    if (!audio.format.isUsable()) return true;
    const std::uint32_t total = audio.frameLength();
    const auto slice = static_cast<std::uint32_t>(audio.format.sampleRate / 100);  // 10 ms
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t done = 0; done < total;) {
        if (aborted_) return false;
        // At 48000 Hz a slice is 480 frames; below 100 Hz it would be 0, so at least one frame
        // keeps the loop moving.
        const std::uint32_t next = std::min(total, done + std::max<std::uint32_t>(slice, 1));
        played_ += next - done;
        done = next;
        // Measured from the common start, so late wake-ups do not add up.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(done / audio.format.sampleRate));
    }
    return !aborted_;
}

PortAudioOutputDevice::PortAudioOutputDevice() { initialised_ = Pa_Initialize() == paNoError; }

PortAudioOutputDevice::~PortAudioOutputDevice() {
    if (initialised_) Pa_Terminate();
}

bool PortAudioOutputDevice::play(const AudioBuffer& audio) {
    if (!initialised_ || !audio.format.isUsable()) return true;
    PaStream* stream = nullptr;
    if (Pa_OpenDefaultStream(&stream, 0, static_cast<int>(audio.format.channelCount), paFloat32,
                             audio.format.sampleRate, 1024, nullptr, nullptr) != paNoError)
        return true;  // no output device: nothing to hear, nothing to wait for
    Pa_StartStream(stream);
    const std::uint32_t total = audio.frameLength();
    bool complete = true;
    for (std::uint32_t done = 0; done < total;) {
        if (aborted_) {
            complete = false;
            break;
        }
        const std::uint32_t n = std::min<std::uint32_t>(1024, total - done);
        Pa_WriteStream(stream, audio.samples.data() + static_cast<std::size_t>(done) * audio.format.channelCount, n);
        done += n;
    }
    // Stopping lets the buffered audio play out; aborting drops it.
    if (complete) Pa_StopStream(stream);
    else Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    return complete;
}

}  // namespace orvel
