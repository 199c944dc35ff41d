#include <gtest/gtest.h>

#include <future>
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
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0x64);
    std::string out;
    for (int i = 0; i < frames; ++i) out += frame;
    return out;
}

struct CloudRig {
    LoopbackHttpServer server;
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    std::shared_ptr<NullAudioOutputDevice> sink = std::make_shared<NullAudioOutputDevice>();
    ElevenLabsSynthesizer voice{secrets, "voice/1 ?", "model-x", std::make_shared<CurlHttpTransport>(),
                                server.url("/v1"), sink};
    CloudRig() { secrets->store("sk-test", SecretKey::elevenLabsAPIKey()); }
};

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
        {200, "", "ElevenLabs returned no audio"},
        {200, "garbage that is not audio", "the audio ElevenLabs returned could not be played"},
    };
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
    for (int i = 0; i < 2000 && rig.sink->framesPlayed() < 44'100 / 4; ++i) std::this_thread::sleep_for(1ms);
    const auto asked = std::chrono::steady_clock::now();
    rig.voice.stopSpeaking();
    EXPECT_EQ(speaking.get(), "interrupted");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
}

}  // namespace
}  // namespace orvel
