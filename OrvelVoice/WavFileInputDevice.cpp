/*
 * Plays a recording from a worker thread, handing blocks to the installed tap. Starting resets the
 * counters and launches the thread, which sends the recording, then a set number of silent blocks,
 * and then idles until stopped. The mutex covers the tap and the block size, while atomics carry
 * the running flag and progress between threads.
 */
#include "OrvelVoice/WavFileInputDevice.h"

#include <algorithm>

namespace orvel {

WavFileInputDevice::WavFileInputDevice(AudioBuffer recording, std::chrono::milliseconds pace,
                                       std::size_t silentBlocksAfter)
    : recording_(std::move(recording)), pace_(pace), silentBlocksAfter_(silentBlocksAfter) {}

WavFileInputDevice::~WavFileInputDevice() { stop(); }

void WavFileInputDevice::installTap(std::uint32_t framesPerBlock, Tap tap) {
    std::lock_guard lock(tapMutex_);
    framesPerBlock_ = framesPerBlock == 0 ? 4096 : framesPerBlock;
    tap_ = std::move(tap);
}

void WavFileInputDevice::removeTap() {
    std::lock_guard lock(tapMutex_);
    tap_ = nullptr;
}

void WavFileInputDevice::start() {
    if (!recording_.format.isUsable()) throw AudioDeviceError("no input device");
    // Joins an earlier run first, since assigning to a joinable std::thread terminates the
    // program.
    stop();
    delivered_ = 0;
    finished_ = false;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void WavFileInputDevice::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void WavFileInputDevice::run() {
    const std::size_t channels = recording_.format.channelCount;
    const std::size_t total = recording_.frameLength();
    std::size_t frame = 0;
    std::size_t silent = 0;
    while (running_) {
        std::uint32_t block;
        {
            std::lock_guard lock(tapMutex_);
            block = framesPerBlock_;
        }
        AudioBuffer chunk{recording_.format, {}};
        if (frame < total) {
            // The last block may be short: 10000 frames in blocks of 4096 go out as 4096, 4096 and
            // 1808.
            const std::size_t end = std::min(total, frame + block);
            chunk.samples.assign(recording_.samples.begin() + static_cast<std::ptrdiff_t>(frame * channels),
                                 recording_.samples.begin() + static_cast<std::ptrdiff_t>(end * channels));
            frame = end;
        } else if (silent < silentBlocksAfter_) {
            chunk.samples.assign(static_cast<std::size_t>(block) * channels, 0.0f);
            ++silent;
        } else {
            // Nothing more is delivered from here, but the thread stays alive and polls until
            // stop() clears the flag.
            finished_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        {
            // The tap runs under the lock, so removeTap() returns only once a call in progress has
            // ended. The tap must therefore not install or remove a tap itself.
            std::lock_guard lock(tapMutex_);
            if (tap_) {
                tap_(chunk);
                ++delivered_;
            }
        }
        if (pace_.count() > 0) std::this_thread::sleep_for(pace_);
    }
}

}  // namespace orvel
