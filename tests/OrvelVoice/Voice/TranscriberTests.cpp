/*
 * Checks AppleSpeechTranscriber from start to final event. Most tests use a scripted engine:
 * startStream creates an analysis, the test pushes results into it or makes it end or fail, and
 * the events drained from the stream show what the transcriber made of that. Audio comes from a
 * WAV-style input device and permissions are granted up front, so no hardware or prompt is
 * involved. The last test replaces the script with PocketSphinx listening to a file spoken by
 * espeak-ng.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>

#include "OrvelVoice/AppleSpeechTranscriber.h"
#include "OrvelVoice/PocketSphinxEngine.h"
#include "OrvelVoice/Transcript.h"
#include "OrvelVoice/WavFile.h"
#include "OrvelVoice/WavFileInputDevice.h"
#include "Support/FixedClock.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

// Grants everything without asking, so a start that fails does so for a reason other than
// permissions.
struct GrantedPermissions final : VoicePermissionBackend {
    VoicePermissionStatus microphoneStatus() override { return VoicePermissionStatus::authorized; }
    bool requestMicrophoneAccess() override { return true; }
    VoicePermissionStatus speechRecognitionStatus() override { return VoicePermissionStatus::authorized; }
    VoicePermissionStatus requestSpeechRecognition() override { return VoicePermissionStatus::authorized; }
};

// An analysis whose results the test scripts.
struct TranscriberAnalysis final : SpeechAnalysis {
    // Guards all the fields below, which the test thread and the transcriber's reader may touch at
    // the same time. Each change that can end a wait in nextResult notifies the condition
    // variable.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SpeechResult> results;
    bool ended = false, cancelled = false, failing = false;
    std::size_t fed = 0;

    // Audio is only counted; it has no influence on the results, which come from push alone.
    void feed(const AudioBuffer&) override {
        std::lock_guard lock(mutex);
        ++fed;
    }
    // The end of input does not end the results here. That takes finalizeAndFinish, or a direct
    // call to end.
    void finishInput() override {}
    std::optional<SpeechResult> nextResult() override {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !results.empty() || ended || cancelled || failing; });
        // Queued results go out before any flag is looked at, so what was pushed ahead of a stop
        // is still delivered. With two results queued and ended set, two calls return them and the
        // third returns nullopt.
        if (!results.empty()) {
            auto r = results.front();
            results.pop_front();
            return r;
        }
        // Cancelling and failing throw the same error, so the transcriber can't tell them apart
        // from here and has to remember for itself that it was cancelled.
        if (cancelled || failing) throw OrvelError("analysis broke off");
        return std::nullopt;
    }
    void finalizeAndFinish() override { end(); }
    void cancelAndFinishNow() override {
        std::lock_guard lock(mutex);
        cancelled = true;
        changed.notify_all();
    }
    void push(SpeechResult r) {
        std::lock_guard lock(mutex);
        results.push_back(std::move(r));
        changed.notify_all();
    }
    void end() {
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
    void fail() {
        std::lock_guard lock(mutex);
        failing = true;
        changed.notify_all();
    }
};

struct TranscriberEngine final : SpeechRecognitionEngine {
    // Replaced at each startAnalysis, so tests must fetch it after startStream to reach the
    // current session. The initial object keeps the pointer from being null before that.
    std::shared_ptr<TranscriberAnalysis> analysis = std::make_shared<TranscriberAnalysis>();
    bool installed = true;
    int installs = 0;
    std::optional<std::string> supportedLocale(const std::string& locale) override {
        // A prefix test: en_GB and en_US both resolve to en-US, while fr_FR has no supported
        // locale.
        if (locale.rfind("en", 0) == 0) return "en-US";
        return std::nullopt;
    }
    std::vector<std::string> installedLocales() override { return installed ? std::vector<std::string>{"en-US"} : std::vector<std::string>{}; }
    bool needsInstallation(const std::string&) override { return !installed; }
    void downloadAndInstall(const std::string&) override {
        ++installs;
        installed = true;
    }
    std::optional<AudioFormat> bestAudioFormat(const std::string&) override { return AudioFormat{16'000, 1}; }
    std::shared_ptr<SpeechAnalysis> startAnalysis(const std::string&, const AudioFormat&) override {
        // A fresh object for each session, so that ended, cancelled or failing flags from an
        // earlier one don't carry over.
        analysis = std::make_shared<TranscriberAnalysis>();
        return analysis;
    }
};

// Mono silence at 16,000 samples a second; the rig's 0.5 seconds give 8,000 zero samples.
AudioBuffer silentRecording(double seconds) {
    return AudioBuffer{AudioFormat{16'000, 1}, std::vector<float>(static_cast<std::size_t>(16'000 * seconds), 0.0f)};
}

// The engine and input are declared first because the transcriber's initializer uses them. Tests
// keep access to the engine in order to script it.
struct TranscriberRig {
    std::shared_ptr<TranscriberEngine> engine = std::make_shared<TranscriberEngine>();
    std::shared_ptr<WavFileInputDevice> input = std::make_shared<WavFileInputDevice>(silentRecording(0.5));
    AppleSpeechTranscriber transcriber{std::make_shared<AudioCapture>(input), engine,
                                       VoicePermissions(std::make_shared<GrantedPermissions>()),
                                       std::make_shared<testing::FixedClock>(Instant::fromSeconds(1'800'000'000))};
};

TEST(Transcriber, ConfidenceComesFromTheLowestRun) {
    struct Case {
        std::vector<double> runs;
        Confidence expected;
    };
    // The lowest run decides: 0.9, 0.35 and 0.8 give low at 0.35, though their mean is about 0.68.
    // The rows also pin 0.4 as medium and 0.75 as high, cap 1.2 at 1.0, and give unknown when
    // there are no runs at all.
    const Case cases[] = {
        {{0.9, 0.35, 0.8}, Confidence(Confidence::Band::low, 0.35)},
        {{0.75, 0.9}, Confidence(Confidence::Band::high, 0.75)},
        {{0.4}, Confidence(Confidence::Band::medium, 0.4)},
        {{1.2}, Confidence(Confidence::Band::high, 1.0)},
        {{}, Confidence::unknown()},
    };
    for (const auto& c : cases) {
        auto s = AppleSpeechTranscriber::segment(SpeechResult{" raw text ", c.runs, true}, Instant{});
        EXPECT_EQ(s.confidence, c.expected);
        // The surrounding spaces are kept; segment does not trim.
        EXPECT_EQ(s.text, " raw text ");
    }
}

TEST(Transcriber, LocalesAndModels) {
    TranscriberRig rig;
    try {
        rig.transcriber.startStream("fr_FR");
        FAIL();
    } catch (const SpeechError& e) {
        // The message repeats the locale as the caller wrote it, underscore included.
        EXPECT_EQ(e.summary(), "On-device speech is not available for fr_FR.");
    }
    EXPECT_THROW(rig.transcriber.prepareModel("fr_FR"), SpeechError);
    EXPECT_FALSE(rig.transcriber.isModelInstalled("fr_FR"));
    // The engine lists only en-US, so this holds only if the locale is resolved before the lookup.
    EXPECT_TRUE(rig.transcriber.isModelInstalled("en_GB"));
    rig.transcriber.prepareModel("en_GB");
    EXPECT_EQ(rig.engine->installs, 0);  // installed already: nothing fetched
    rig.engine->installed = false;
    rig.transcriber.prepareModel("en_GB");
    EXPECT_EQ(rig.engine->installs, 1);
}

TEST(Transcriber, StreamsSegmentsThenFinishesOnStop) {
    TranscriberRig rig;
    auto events = rig.transcriber.startStream("en_US");
    // The refusal has to come before a new analysis is started, since that would replace the one
    // the next lines push into.
    EXPECT_THROW(rig.transcriber.startStream("en_US"), SpeechError);  // one session at a time
    rig.engine->analysis->push(SpeechResult{"hel", {}, false});
    rig.engine->analysis->push(SpeechResult{"hello", {0.9}, true});
    // Both results are already queued, so stopping must still deliver them, first the provisional
    // one and then the final one, followed by the finished event.
    rig.transcriber.stop();
    auto all = events.drain();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].segment()->text, "hel");
    EXPECT_FALSE(all[0].segment()->isFinal);
    EXPECT_EQ(all[1].segment()->confidence.band, Confidence::Band::high);
    EXPECT_EQ(all[2].kind(), TranscriptEvent::Case::finished);
    EXPECT_NO_THROW(rig.transcriber.startStream("en_US"));  // idle again
}

TEST(Transcriber, ABreakOffIsReportedButACancelIsQuiet) {
    TranscriberRig rig;
    auto events = rig.transcriber.startStream("en_US");
    // Nothing was queued, so the failure is the only event. Its detail is the text of the error
    // thrown by nextResult.
    rig.engine->analysis->fail();
    auto all = events.drain();
    ASSERT_EQ(all.size(), 1u);
    ASSERT_EQ(all[0].kind(), TranscriptEvent::Case::failed);
    EXPECT_EQ(all[0].failure()->summary, "Transcription stopped unexpectedly.");
    EXPECT_EQ(all[0].failure()->detail, "analysis broke off");
    EXPECT_EQ(all[0].failure()->severity, FailureSeverity::blocked);
    // Stopping a session that has already failed must not throw, and a new start follows directly.
    rig.transcriber.stop();

    auto second = rig.transcriber.startStream("en_US");
    rig.transcriber.cancel();
    rig.transcriber.cancel();  // harmless twice
    EXPECT_TRUE(second.drain().empty());
    auto third = rig.transcriber.startStream("en_US");  // the cancelling flag is cleared
    // If the flag were still set, this failure would be taken for a cancel and the stream would
    // stay empty.
    rig.engine->analysis->fail();
    EXPECT_EQ(third.drain().size(), 1u);
}

TEST(Transcriber, AMissingMicrophoneFailsTheStartAndLeavesItIdle) {
    TranscriberRig rig;
    // A device built from an empty buffer counts as no microphone at all.
    auto none = std::make_shared<WavFileInputDevice>(AudioBuffer{});
    AppleSpeechTranscriber transcriber(std::make_shared<AudioCapture>(none), rig.engine,
                                       VoicePermissions(std::make_shared<GrantedPermissions>()));
    try {
        transcriber.startStream("en_US");
        FAIL();
    } catch (const AudioCaptureError& e) {
        EXPECT_EQ(e.kind(), AudioCaptureError::Case::noInputDevice);
    }
    // By the time the capture fails the analysis is already running, so the failed start has to
    // cancel it; otherwise it would be left waiting for results.
    EXPECT_TRUE(rig.engine->analysis->cancelled);
}

// The real recogniser hears what the system voice said into a file.
TEST(Transcriber, PocketSphinxHearsSpokenWords) {
    // Serves only to ask whether a model is installed; the transcriber below gets an engine of its
    // own.
    PocketSphinxEngine engine;
    if (engine.installedLocales().empty()) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    testing::TemporaryDirectory dir;
    const auto file = dir / "spoken.wav";
    // -w writes the speech to a file instead of playing it, and -s sets the speed in words per
    // minute. A non-zero exit status skips the test.
    const std::string command = "espeak-ng -v en-us -s 140 -w '" + file.string() + "' 'hello world. good morning.' 2>/dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "espeak-ng is not installed";

    auto input = std::make_shared<WavFileInputDevice>(wav::read(file), std::chrono::milliseconds(0), 12);
    AppleSpeechTranscriber transcriber(std::make_shared<AudioCapture>(input), std::make_shared<PocketSphinxEngine>(),
                                       VoicePermissions(std::make_shared<GrantedPermissions>()));
    auto events = transcriber.startStream("en_US");
    // Waits until the whole file has been played in, for at least 10 seconds (2000 times 5 ms)
    // before giving up. Stopping sooner could cut off the last words.
    for (int i = 0; i < 2000 && !input->finishedRecording(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    transcriber.stop();
    Transcript transcript;
    bool finished = false;
    for (auto& event : events.drain()) {
        if (event.segment()) transcript.apply(*event.segment());
        finished = finished || event.kind() == TranscriptEvent::Case::finished;
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(transcript.finalText().empty());
    // The exact words are not compared. It is enough that some final text arrives and that at
    // least one final segment has a known confidence band.
    bool banded = false;
    for (const auto& s : transcript.segments)
        if (s.isFinal) banded = banded || s.confidence.band != Confidence::Band::unknown;
    EXPECT_TRUE(banded);
}

}  // namespace
}  // namespace orvel
