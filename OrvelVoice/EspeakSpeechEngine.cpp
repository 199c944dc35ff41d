/*
 * Speaks through espeak-ng in two steps on a worker thread: the whole utterance is synthesised
 * into memory, then played on the output device. The library's global state and the callback's two
 * pointers are guarded by espeakLock, while worker_ guards starting and joining the thread. A stop
 * sets a flag for the synthesis and aborts the device for the playback.
 */
#include "OrvelVoice/EspeakSpeechEngine.h"

#include <cmath>
#include <stdexcept>

#include <espeak-ng/speak_lib.h>

namespace orvel {

namespace {

std::mutex espeakLock;  // espeak-ng's state is global
std::vector<float>* collecting = nullptr;
std::atomic<bool>* abortFlag = nullptr;

// Called by espeak-ng with each piece of audio; returning 1 ends the synthesis, 0 goes on.
// Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
int collect(short* samples, int count, espeak_EVENT*) {
    if (abortFlag && *abortFlag) return 1;
    if (samples && collecting)
        for (int i = 0; i < count; ++i) collecting->push_back(static_cast<float>(samples[i]) / 32768.0f);
    return 0;
}

}  // namespace

EspeakSpeechEngine::EspeakSpeechEngine(std::shared_ptr<AudioOutputDevice> output) : output_(std::move(output)) {
    std::lock_guard lock(espeakLock);
    sampleRate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (sampleRate_ > 0) espeak_SetSynthCallback(&collect);
}

EspeakSpeechEngine::~EspeakSpeechEngine() {
    stopImmediately();
    std::lock_guard lock(worker_);
    if (thread_.joinable()) thread_.join();
}

double EspeakSpeechEngine::defaultRate() { return espeakRATE_NORMAL; }

void EspeakSpeechEngine::speak(Utterance utterance, EndNotice onEnd) {
    std::lock_guard lock(worker_);
    // The previous utterance must have ended before the stop flag and the abort are cleared, or it
    // would miss its own stop. This waits for it without stopping it.
    if (thread_.joinable()) thread_.join();
    stopRequested_ = false;
    output_->reset();
    speaking_ = true;
    thread_ = std::thread([this, utterance = std::move(utterance), onEnd = std::move(onEnd)]() mutable {
        run(std::move(utterance), std::move(onEnd));
    });
}

void EspeakSpeechEngine::run(Utterance utterance, EndNotice onEnd) {
    std::vector<float> samples;
    if (sampleRate_ > 0) {
        std::lock_guard lock(espeakLock);
        collecting = &samples;
        abortFlag = &stopRequested_;
        if (!utterance.voiceIdentifier || espeak_SetVoiceByName(utterance.voiceIdentifier->c_str()) != EE_OK)
            espeak_SetVoiceByName("en");
        espeak_SetParameter(espeakRATE, static_cast<int>(std::lround(utterance.rate)), 0);
        // The size counts the terminating zero byte.
        espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     nullptr);
        collecting = nullptr;
        abortFlag = nullptr;
    }
    bool complete = !stopRequested_;
    if (complete && !samples.empty())
        complete = output_->play(AudioBuffer{AudioFormat{static_cast<double>(sampleRate_), 1}, std::move(samples)});
    // Cleared first, so the notice finds the engine idle. The notice runs on the worker thread and
    // must not call speak, which joins that thread.
    speaking_ = false;
    if (onEnd) onEnd(utterance.id, !complete || stopRequested_);
}

void EspeakSpeechEngine::stopImmediately() {
    stopRequested_ = true;
    output_->abort();
}

std::vector<SystemVoice> EspeakSpeechEngine::voices() {
    std::vector<SystemVoice> out;
    if (sampleRate_ <= 0) return out;
    std::lock_guard lock(espeakLock);
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v && *v; ++v) {
        const espeak_VOICE* voice = *v;
        // The language list is (priority byte, text) pairs; the first names it.
        const char* languages = voice->languages;
        std::string language = languages && *languages ? std::string(languages + 1) : std::string();
        out.push_back(SystemVoice{voice->identifier ? voice->identifier : "", language, voice->name ? voice->name : "",
                                  SystemVoice::Quality::standard});
    }
    return out;
}

}  // namespace orvel
