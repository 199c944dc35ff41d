/*
 * Checks AudioCapture, which taps an input device, converts its blocks to the format asked for and
 * hands them out through a stream. Most cases use a fake microphone: the capture's start()
 * installs the tap, deliver() pushes a block through it, and the test reads the stream that
 * start() returned. They cover refused starts, the limit on waiting blocks and what stop() leaves
 * readable. The last case feeds a recording through a file-backed device instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "OrvelVoice/AudioCapture.h"
#include "OrvelVoice/WavFile.h"
#include "OrvelVoice/WavFileInputDevice.h"

namespace orvel {
namespace {

// A microphone the test drives by hand: blocks go to the tap when the test
// says so, on the test's thread.
class HandDrivenMicrophone final : public AudioInputDevice {
public:
    explicit HandDrivenMicrophone(AudioFormat format) : format_(format) {}
    AudioFormat inputFormat() override { return format_; }
    void installTap(std::uint32_t frames, Tap tap) override {
        framesPerBlock = frames;
        tap_ = std::move(tap);
    }
    void removeTap() override { tap_ = nullptr; }
    // The throw comes before the count, so starts holds successful starts only. refuseStart stays
    // in force until the test clears it.
    void start() override {
        if (refuseStart) throw AudioDeviceError("device busy");
        ++starts;
    }
    void stop() override { ++stops; }

    bool hasTap() const { return static_cast<bool>(tap_); }
    // Fills a block with one sample per channel for each frame: 4,096 frames are 4,096 floats in
    // mono and 8,192 in stereo. The count need not match framesPerBlock, and without a tap the
    // block is dropped.
    void deliver(std::uint32_t frames, float value = 0.25f) {
        AudioBuffer block{format_, std::vector<float>(static_cast<std::size_t>(frames) * format_.channelCount, value)};
        if (tap_) tap_(block);
    }

    bool refuseStart = false;
    int starts = 0;
    int stops = 0;
    std::uint32_t framesPerBlock = 0;

private:
    AudioFormat format_;
    Tap tap_;
};

const AudioFormat microphone48k{48'000, 1};
const AudioFormat recogniser16k{16'000, 1};

TEST(AudioCapture, OutputCapacityFollowsTheRatioPlusSlack) {
    EXPECT_EQ(AudioCapture::outputCapacity(4096, 16'000.0 / 48'000.0), 2389u);  // 1,365 + 1,024
    EXPECT_EQ(AudioCapture::outputCapacity(0, 1.0), 1024u);
    // 4,000,000,000 times 4 is 16,000,000,000, more than the 4,294,967,295 a 32-bit frame count
    // can hold, so no value comes back instead of a wrapped one.
    EXPECT_EQ(AudioCapture::outputCapacity(4'000'000'000u, 4.0), std::nullopt);
}

TEST(AudioCapture, StartConditionsAndTheirErrors) {
    auto none = std::make_shared<HandDrivenMicrophone>(AudioFormat{0, 1});
    auto mute = std::make_shared<HandDrivenMicrophone>(AudioFormat{48'000, 0});
    // A zero sample rate and a zero channel count each mean "no input device", even though a
    // device object exists.
    for (auto& device : {none, mute}) {
        AudioCapture capture(device);
        try {
            capture.start(recogniser16k);
            FAIL() << "started without an input device";
        } catch (const AudioCaptureError& e) {
            EXPECT_EQ(e.kind(), AudioCaptureError::Case::noInputDevice);
            EXPECT_EQ(e.summary(), "No microphone is available.");
        }
    }

    auto stereo = std::make_shared<HandDrivenMicrophone>(AudioFormat{48'000, 2});
    AudioCapture odd(stereo);
    try {
        odd.start(AudioFormat{16'000, 3});
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Case::unsupportedFormat);
        EXPECT_EQ(e.summary(), "This microphone's audio format cannot be used for transcription.");
        EXPECT_FALSE(stereo->hasTap());
    }

    auto device = std::make_shared<HandDrivenMicrophone>(microphone48k);
    AudioCapture capture(device);
    auto first = capture.start(recogniser16k);
    EXPECT_EQ(device->framesPerBlock, 4096u);
    try {
        capture.start(recogniser16k);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Case::alreadyRunning);
        EXPECT_EQ(e.recoveryAction(), "Stop the current session first.");
    }
    // The refused second start must not disturb the first: the capture still runs and the earlier
    // stream stays open.
    EXPECT_TRUE(capture.isRunning());
    EXPECT_FALSE(first->isFinished());
}

TEST(AudioCapture, AnEngineThatWillNotStartLeavesNothingBehind) {
    auto device = std::make_shared<HandDrivenMicrophone>(microphone48k);
    device->refuseStart = true;
    AudioCapture capture(device);
    try {
        capture.start(recogniser16k);
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Case::engineFailed);
        EXPECT_EQ(e.first(), "device busy");
        EXPECT_EQ(e.summary(), "The audio engine could not start.");
    }
    EXPECT_FALSE(device->hasTap());
    EXPECT_FALSE(capture.isRunning());
    device->refuseStart = false;
    // Starting the same capture again shows that the failed attempt left no running state, which
    // would raise alreadyRunning here.
    EXPECT_NO_THROW(capture.start(recogniser16k));
}

TEST(AudioCapture, ConvertsBlocksAndKeepsTheNewest64) {
    auto device = std::make_shared<HandDrivenMicrophone>(microphone48k);
    AudioCapture capture(device);
    auto stream = capture.start(recogniser16k);
    // Nothing reads the stream meanwhile, so 36 of the 100 blocks are dropped. The count is
    // checked without a wait, so conversion has to be done by the time deliver() returns.
    for (int i = 0; i < 100; ++i) device->deliver(4096, static_cast<float>(i) / 200.0f);
    EXPECT_EQ(stream->pendingCount(), 64u);
    auto block = stream->next();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->buffer.format, recogniser16k);
    EXPECT_GT(block->buffer.frameLength(), 0u);
    EXPECT_LE(block->buffer.frameLength(), 2389u);

    capture.stop();
    EXPECT_EQ(device->stops, 1);
    EXPECT_FALSE(device->hasTap());
    // Starts at 1 for the block taken before stop(); the 63 still waiting bring it to 64.
    std::size_t drained = 1;
    while (stream->next()) ++drained;  // what was buffered, then the end
    EXPECT_EQ(drained, 64u);
    capture.stop();  // not running: nothing happens
    EXPECT_EQ(device->stops, 1);
}

TEST(AudioCapture, ABlockTooShortToYieldAFrameSendsNothing) {
    auto device = std::make_shared<HandDrivenMicrophone>(microphone48k);
    AudioCapture capture(device);
    auto stream = capture.start(recogniser16k);
    device->deliver(1);  // the resampler holds a single frame back
    EXPECT_EQ(stream->pendingCount(), 0u);
}

TEST(AudioCapture, ARecordingPlaysThroughTheCapturePath) {
    AudioBuffer tone{AudioFormat{22'050, 1}, {}};
    // 22,050 samples at 22,050 Hz are one second of sound, hence the 16,000 converted frames
    // awaited below.
    for (int i = 0; i < 22'050; ++i) tone.samples.push_back(0.5f * static_cast<float>(std::sin(i * 0.05)));
    const AudioBuffer reread = wav::parse(wav::encode(tone));
    ASSERT_EQ(reread.format, tone.format);
    ASSERT_EQ(reread.frameLength(), tone.frameLength());

    auto device = std::make_shared<WavFileInputDevice>(reread);
    AudioCapture capture(device);
    auto stream = capture.start(recogniser16k);
    std::size_t frames = 0;
    // Counts frames because block lengths may differ. The assertion leaves the test at the first
    // missing block, so a stream that ends early cannot keep the loop going.
    while (frames < 16'000) {
        auto block = stream->next();
        ASSERT_TRUE(block);
        frames += block->buffer.frameLength();
    }
    capture.stop();
    EXPECT_GE(frames, 16'000u);
}

}  // namespace
}  // namespace orvel
