#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "OrvelVoice/AudioInputDevice.h"

namespace orvel {

// An input device that plays recorded audio through the capture path, block
// by block on its own thread, as a microphone would deliver it: used where
// there is no microphone (tests, demonstrations). After the recording it
// goes on delivering silence until stopped, as a quiet room would.
class WavFileInputDevice final : public AudioInputDevice {
public:
    // `pace` is the wait between blocks (zero: as fast as possible).
    explicit WavFileInputDevice(AudioBuffer recording, std::chrono::milliseconds pace = std::chrono::milliseconds(0),
                                std::size_t silentBlocksAfter = 4);
    ~WavFileInputDevice() override;

    AudioFormat inputFormat() override { return recording_.format; }
    void installTap(std::uint32_t framesPerBlock, Tap tap) override;
    void removeTap() override;
    void start() override;
    void stop() override;

    // Blocks handed to the tap since the last start.
    std::size_t deliveredBlocks() const { return delivered_; }
    // The recording and the silence after it have all been delivered.
    bool finishedRecording() const { return finished_; }

private:
    void run();

    AudioBuffer recording_;
    std::chrono::milliseconds pace_;
    std::size_t silentBlocksAfter_;
    std::mutex tapMutex_;
    Tap tap_;
    std::uint32_t framesPerBlock_ = 4096;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> delivered_{0};
    std::atomic<bool> finished_{false};
};

}  // namespace orvel
