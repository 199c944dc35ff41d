/*
 * Checks AppleSpeechSynthesizer against a hand-driven engine, and at the end against real
 * espeak-ng. The synthesizer's speak blocks until the engine reports the end of the utterance, so
 * tests run it on another thread, wait for the text to reach the engine, and then either finish or
 * stop it. A normal end lets speak return, while an interrupted one makes it throw
 * SpeechSynthesisError.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "OrvelVoice/AppleSpeechSynthesizer.h"
#include "OrvelVoice/EspeakSpeechEngine.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// A synthesizer whose utterances end when the test says so.
struct HandSpeechEngine final : SpeechOutputEngine {
    std::mutex mutex;
    // Written under the mutex. Tests index it directly only after spokenCount has returned the
    // expected size, which puts the write before their read.
    std::vector<Utterance> spoken;
    // Utterances under way with their end notices. Whoever ends them swaps the whole list out, so
    // a notice is called at most once.
    std::vector<std::pair<std::uint64_t, EndNotice>> running;
    // Atomic because stopImmediately raises it before taking the mutex, possibly on another thread
    // than the one reading it.
    std::atomic<int> stops{0};
    std::vector<SystemVoice> installed;

    bool isSpeaking() override {
        std::lock_guard lock(mutex);
        return !running.empty();
    }
    void speak(Utterance u, EndNotice onEnd) override {
        std::lock_guard lock(mutex);
        // The id is read before the next line moves the utterance away.
        running.emplace_back(u.id, std::move(onEnd));
        spoken.push_back(std::move(u));
    }
    void stopImmediately() override {
        ++stops;
        // Notices are taken out under the lock but called after it is released: a notice that
        // calls back into this engine would otherwise deadlock on the non-recursive mutex. The
        // flag true marks the utterances as interrupted, where finishAll passes false.
        std::vector<std::pair<std::uint64_t, EndNotice>> ended;
        {
            std::lock_guard lock(mutex);
            ended.swap(running);
        }
        for (auto& [id, notice] : ended) notice(id, true);
    }
    // The rate test expects 168, which is 0.96 of this value.
    double defaultRate() override { return 175; }
    std::vector<SystemVoice> voices() override { return installed; }

    void finishAll() {
        std::vector<std::pair<std::uint64_t, EndNotice>> ended;
        {
            std::lock_guard lock(mutex);
            ended.swap(running);
        }
        for (auto& [id, notice] : ended) notice(id, false);
    }
    std::size_t spokenCount() {
        std::lock_guard lock(mutex);
        return spoken.size();
    }
};

// Polls about once a millisecond, up to 2000 times, so a broken test fails rather than hanging
// here. The condition is evaluated again after the loop and must therefore stay true once met.
void waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(condition());
}

TEST(SystemVoice, SpeaksTrimmedTextAtTheAdjustedRateAndReturnsWhenDone) {
    auto engine = std::make_shared<HandSpeechEngine>();
    AppleSpeechSynthesizer voice("en-gb", engine);
    auto speaking = std::async(std::launch::async, [&] { voice.speak("  Good morning.\n"); });
    waitUntil([&] { return engine->spokenCount() == 1; });
    EXPECT_EQ(engine->spoken[0].text, "Good morning.");
    EXPECT_EQ(engine->spoken[0].voiceIdentifier, "en-gb");
    EXPECT_NEAR(engine->spoken[0].rate, 168.0, 0.01);
    EXPECT_EQ(engine->spoken[0].pauseAfter, 0);
    // Without this call nothing would end the utterance, and get() below would wait forever.
    engine->finishAll();
    EXPECT_NO_THROW(speaking.get());
    EXPECT_EQ(voice.dataResidency(), DataResidency::onDevice());
    EXPECT_EQ(voice.maxSensitivityAccepted(), Sensitivity::restricted);
}

TEST(SystemVoice, BlankTextLeavesSpeechUnderWayAlone) {
    auto engine = std::make_shared<HandSpeechEngine>();
    AppleSpeechSynthesizer voice(std::nullopt, engine);
    auto speaking = std::async(std::launch::async, [&] { voice.speak("one"); });
    waitUntil([&] { return engine->spokenCount() == 1; });
    // Runs on the test thread, so it must return without waiting for an end notice. The untouched
    // stop count shows that "one" was not cut off.
    voice.speak("   ");
    EXPECT_EQ(engine->stops, 0);
    engine->finishAll();
    EXPECT_NO_THROW(speaking.get());
}

TEST(SystemVoice, AStopOrANewUtteranceInterruptsTheOneUnderWay) {
    auto engine = std::make_shared<HandSpeechEngine>();
    AppleSpeechSynthesizer voice(std::nullopt, engine);
    voice.stopSpeaking();  // nothing to stop: the next utterance ends normally
    EXPECT_EQ(engine->stops, 0);

    auto first = std::async(std::launch::async, [&] { voice.speak("first"); });
    waitUntil([&] { return engine->spokenCount() == 1; });
    auto second = std::async(std::launch::async, [&] { voice.speak("second"); });
    try {
        // get() rethrows here what speak threw on the other thread.
        first.get();
        FAIL() << "the first utterance was not interrupted";
    } catch (const SpeechSynthesisError& e) {
        EXPECT_EQ(e, SpeechSynthesisError::interrupted());
        EXPECT_EQ(e.summary(), "Orvel stopped speaking.");
        EXPECT_EQ(e.recoveryAction(), "Nothing to do — you interrupted it.");
    }
    // The first utterance can end before the second has reached the engine, so the count is
    // awaited rather than assumed.
    waitUntil([&] { return engine->spokenCount() == 2; });
    EXPECT_EQ(engine->spoken[1].text, "second");
    engine->finishAll();
    EXPECT_NO_THROW(second.get());

    auto third = std::async(std::launch::async, [&] { voice.speak("third"); });
    waitUntil([&] { return engine->spokenCount() == 3; });
    voice.stopSpeaking();
    EXPECT_THROW(third.get(), SpeechSynthesisError);
}

TEST(SystemVoice, VoicesForALanguageBestFirstThenByName) {
    HandSpeechEngine engine;
    using Q = SystemVoice::Quality;
    // For en_GB only the language part counts: Luc is French, and "e" is too short to match "en".
    // Quality then ranks Kim (premium) over Ben (enhanced), even though Kim's region is en-au, and
    // the two standard voices follow by name, Amy before Zoe.
    engine.installed = {{"a", "en-us", "Zoe", Q::standard}, {"b", "en-gb", "Amy", Q::standard},
                        {"c", "fr-fr", "Luc", Q::premium},  {"d", "en-au", "Kim", Q::premium},
                        {"e", "en-gb", "Ben", Q::enhanced}, {"f", "e", "Odd", Q::standard}};
    std::vector<std::string> names;
    for (auto& v : AppleSpeechSynthesizer::availableVoices(engine, "en_GB")) names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Kim", "Ben", "Amy", "Zoe"}));
    // An empty language filters nothing out.
    EXPECT_EQ(AppleSpeechSynthesizer::availableVoices(engine, "").size(), 6u);
    EXPECT_EQ(SpeechSynthesisError::unavailable("no cloud voice key is stored").summary(),
              "Orvel could not speak: no cloud voice key is stored");
}

// espeak-ng speaking into a sink that takes audio at real-time pace.
TEST(SystemVoice, EspeakSpeaksToASinkAndStopsAtOnce) {
    auto sink = std::make_shared<NullAudioOutputDevice>();
    auto engine = std::make_shared<EspeakSpeechEngine>(sink);
    if (!engine->isAvailable()) GTEST_SKIP() << "espeak-ng has no voice data here";
    EXPECT_FALSE(AppleSpeechSynthesizer::availableVoices(*engine, "en").empty());

    AppleSpeechSynthesizer voice(std::nullopt, engine);
    // This engine ends its utterances by itself, so speak can block the test thread.
    voice.speak("Hi.");
    EXPECT_GT(sink->framesPlayed(), 0u);

    auto longSpeech = std::async(std::launch::async, [&] {
        voice.speak("This is a long sentence that takes several seconds to say out loud, so there is time to stop it.");
    });
    // The stop has to meet a running utterance; one sent too early would interrupt nothing and the
    // sentence would be spoken to its end.
    waitUntil([&] { return engine->isSpeaking() && sink->framesPlayed() > 0; });
    // Taken before the stop and compared after get(), so the 500 ms cover the stop call, the
    // engine's winding down and the error reaching the waiting thread.
    const auto asked = std::chrono::steady_clock::now();
    voice.stopSpeaking();
    try {
        longSpeech.get();
        FAIL() << "speech was not interrupted";
    } catch (const SpeechSynthesisError& e) {
        EXPECT_EQ(e.kind(), SpeechSynthesisError::Case::interrupted);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
}

}  // namespace
}  // namespace orvel
