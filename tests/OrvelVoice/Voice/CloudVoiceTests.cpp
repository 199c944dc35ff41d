/*
 * Runs ElevenLabsSynthesizer against an HTTP server on the loopback interface, with real curl
 * requests but no sound card. speak() reads the key from the secret store, posts the text, decodes
 * the MP3 reply and plays it on an output device. It returns only when playback ends, so the tests
 * that stop or overlap speech call it from another thread. Replies are queued before the call that
 * uses them.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelVoice/ElevenLabsSynthesizer.h"
#include "OrvelVoice/Mp3Decoder.h"
#include "Support/InMemorySecretStore.h"
#include "Support/LoopbackHttpServer.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpServer;
using testing::ScriptedReply;

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, joint stereo): a
// header and zeroed side information decode to silence, 26 ms a frame.
std::string silentMpeg(int frames) {
    // A frame takes 144 × 128,000 / 44,100 = 417.96 bytes, cut to 417 without padding. Frames are
    // joined end to end, so a wrong length would put the next header out of place.
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0x64);
    std::string out;
    for (int i = 0; i < frames; ++i) out += frame;
    return out;
}

// Members are built in the order written, and voice takes secrets, server and sink, so it has to
// come after them. The key can be stored once voice exists because speak() looks it up at each
// call.
struct CloudRig {
    LoopbackHttpServer server;
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<NullAudioOutputDevice> sink = std::make_shared<NullAudioOutputDevice>();
    ElevenLabsSynthesizer voice{secrets, "voice/1 ?", "model-x", std::make_shared<CurlHttpTransport>(),
                                server.url("/v1"), sink};
    CloudRig() { secrets->store("sk-test", SecretKey::elevenLabsAPIKey()); }
};

// Turns the outcome of a call into one string to compare. The last line is reached only if nothing
// was thrown; exceptions other than SpeechSynthesisError pass through to the caller.
std::string cloudReasonOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const SpeechSynthesisError& e) {
        return e.kind() == SpeechSynthesisError::Case::interrupted ? "interrupted" : e.reason();
    }
    return "";
}

TEST(CloudVoice, DecodesMpegAudio) {
    auto audio = decodeMp3(silentMpeg(10));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->format.sampleRate, 44'100);
    EXPECT_GT(audio->frameLength(), 0u);
    EXPECT_FALSE(decodeMp3("not audio at all"));
}

TEST(CloudVoice, SendsTheTextWithTheKeyAndPlaysTheAnswer) {
    CloudRig rig;
    rig.server.enqueue(ScriptedReply::canned(200, {{"Content-Type", "audio/mpeg"}}, silentMpeg(8)));
    rig.voice.speak("  Hello there.  ");
    auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The slash, space and question mark of the voice ID are percent-encoded, so it stays one path
    // segment and starts no query.
    EXPECT_EQ(requests[0].target, "/v1/text-to-speech/voice%2F1%20%3F");
    EXPECT_EQ(requests[0].header("xi-api-key"), "sk-test");
    EXPECT_EQ(requests[0].header("accept"), "audio/mpeg");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"text":"Hello there.","model_id":"model-x"})");
    EXPECT_GT(rig.sink->framesPlayed(), 0u);
    EXPECT_EQ(rig.voice.dataResidency(), DataResidency::cloud("ElevenLabs"));
}

TEST(CloudVoice, BlankTextAndAMissingKeySendNothing) {
    CloudRig rig;
    rig.voice.speak(" \n ");
    rig.secrets->remove(SecretKey::elevenLabsAPIKey());
    EXPECT_EQ(cloudReasonOf([&] { rig.voice.speak("hi"); }), "no ElevenLabs API key is stored");
    rig.secrets->store("", SecretKey::elevenLabsAPIKey());
    EXPECT_EQ(cloudReasonOf([&] { rig.voice.speak("hi"); }), "no ElevenLabs API key is stored");
    EXPECT_TRUE(rig.server.requests().empty());
}

TEST(CloudVoice, StatusesBecomeTheirReasons) {
    const std::string detail = R"({"detail":{"message":"text too long"}})";
    struct Case {
        int status;
        std::string body;
        std::string reason;
    };
    // 401, 402 and 429 give fixed sentences although the body holds a message, while 422 and 500
    // pass on detail.message when there is one. A body that is not JSON, or a detail that is plain
    // text, falls back to a sentence for the status. 201 counts as a failure too.
    const Case cases[] = {
        {401, detail, "ElevenLabs rejected the API key."},
        {402, detail, "The ElevenLabs account is out of credits."},
        {404, "", "That ElevenLabs voice ID does not exist."},
        {422, detail, "text too long"},
        {422, "<html>", "ElevenLabs could not use that request."},
        {429, detail, "ElevenLabs is rate-limiting Orvel."},
        {500, "", "ElevenLabs returned 500."},
        {201, "", "ElevenLabs returned 201."},
        {503, R"({"detail":{"message":""}})", ""},
        {500, R"({"detail":"plain"})", "ElevenLabs returned 500."},
        // A server that echoes the request's headers: the key goes no further.
        {422, R"({"detail":{"message":"bad request; xi-api-key: sk-test"}})", "bad request; xi-api-key: [redacted]"},
        {500, R"({"detail":{"message":"headers were {'xi-api-key': 'sk-test', 'accept': 'audio/mpeg'}"}})",
         "headers were {'xi-api-key': '[redacted]', 'accept': 'audio/mpeg'}"},
        {200, "", "ElevenLabs returned no audio"},
        {200, "garbage that is not audio", "the audio ElevenLabs returned could not be played"},
    };
    // One voice serves all the rows, so a failed call must leave it usable for the next.
    CloudRig rig;
    for (const auto& c : cases) {
        rig.server.enqueue(ScriptedReply::canned(c.status, {}, c.body));
        EXPECT_EQ(cloudReasonOf([&] { rig.voice.speak("hi"); }), c.reason) << c.status << " " << c.body;
    }
}

TEST(CloudVoice, AStopDuringPlaybackInterruptsButNotAfterIt) {
    CloudRig rig;
    rig.server.enqueue(ScriptedReply::canned(200, {}, silentMpeg(4)));
    rig.voice.speak("short");
    rig.voice.stopSpeaking();  // nothing plays: the next call is unaffected
    rig.server.enqueue(ScriptedReply::canned(200, {}, silentMpeg(200)));  // about five seconds
    auto speaking = std::async(std::launch::async, [&] { return cloudReasonOf([&] { rig.voice.speak("long"); }); });
    // Waits for 11,025 frames, a quarter of a second, so that the stop lands in mid-playback. The
    // short answer cannot reach that alone: it has at most 4 × 1,152 = 4,608 frames.
    for (int i = 0; i < 2000 && rig.sink->framesPlayed() < 44'100 / 4; ++i) std::this_thread::sleep_for(1ms);
    const auto asked = std::chrono::steady_clock::now();
    rig.voice.stopSpeaking();
    EXPECT_EQ(speaking.get(), "interrupted");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
}

// A device that looks for an abort only when the test lets it, as a sound
// card does between two blocks of audio.
class SteppedOutput final : public AudioOutputDevice {
public:
    // Blocks until the test moves it on. One pass of the loop uses up one look: with an abort set,
    // play returns false, otherwise it waits again. finish_ is tested first, so it yields true
    // even after an abort.
    bool play(const AudioBuffer&) override {
        std::unique_lock lock(mutex_);
        ++playing_;
        ++started_;
        changed_.notify_all();
        bool whole = true;
        while (true) {
            changed_.wait(lock, [&] { return looks_ > 0 || finish_; });
            if (finish_) break;
            --looks_;
            if (aborted_) {
                whole = false;
                break;
            }
        }
        --playing_;
        changed_.notify_all();
        return whole;
    }
    // Sets the flag but wakes nobody: a waiting play notices it at the next look.
    void abort() override {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    void reset() override {
        std::lock_guard lock(mutex_);
        // A reset during a play could wipe out an abort which that play has not seen yet, so it is
        // recorded for the test.
        if (playing_ > 0) resetUnderAPlay_ = true;
        aborted_ = false;
        ++resets_;
        changed_.notify_all();
    }
    // The condition runs with mutex_ held, so it may read the fields directly but must not call
    // methods that lock it again. Returns false if the time runs out first.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds wait = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, condition);
    }
    void look() {
        std::lock_guard lock(mutex_);
        ++looks_;
        changed_.notify_all();
    }
    void finishAll() {
        std::lock_guard lock(mutex_);
        finish_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int playing_ = 0, started_ = 0, looks_ = 0, resets_ = 0;
    bool aborted_ = false, finish_ = false, resetUnderAPlay_ = false;
};

TEST(CloudVoice, ANewAnswerStartsOnlyOnceTheOldPlaybackHasStopped) {
    LoopbackHttpServer server;
    auto secrets = std::make_shared<testing::InMemorySecretStore>();
    secrets->store("sk-test", SecretKey::elevenLabsAPIKey());
    auto device = std::make_shared<SteppedOutput>();
    ElevenLabsSynthesizer voice{secrets, "v", "m", std::make_shared<CurlHttpTransport>(), server.url("/v1"), device};
    server.enqueue(ScriptedReply::canned(200, {}, silentMpeg(8)));
    server.enqueue(ScriptedReply::canned(200, {}, silentMpeg(8)));

    auto first = std::async(std::launch::async, [&] { return cloudReasonOf([&] { voice.speak("first"); }); });
    ASSERT_TRUE(device->waitFor([&] { return device->started_ == 1; }));
    auto second = std::async(std::launch::async, [&] { return cloudReasonOf([&] { voice.speak("second"); }); });
    // The new answer arrives at once; it must not clear the old playback's
    // abort before the old playback has looked at it.
    device->waitFor([&] { return device->resets_ == 2; }, 300ms);
    // The wait above should time out. It gives the second call time to abort the first play, and
    // an early reset time to show. One look then lets the first play see the abort and return
    // false.
    device->look();
    ASSERT_TRUE(device->waitFor([&] { return device->started_ == 2; }));
    // Comes after the second play has begun; any earlier, it could let the first play return true
    // despite its abort.
    device->finishAll();
    EXPECT_EQ(first.get(), "interrupted");
    EXPECT_EQ(second.get(), "");
    EXPECT_FALSE(device->resetUnderAPlay_);
}

}  // namespace
}  // namespace orvel
