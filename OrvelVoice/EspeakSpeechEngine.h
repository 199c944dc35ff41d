#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/SpeechOutputEngine.h"

namespace orvel {

// The system voice through espeak-ng, synthesised in memory and played on
// an output device. espeak-ng keeps global state, so one engine serves the
// whole process.
class EspeakSpeechEngine final : public SpeechOutputEngine {
public:
    explicit EspeakSpeechEngine(std::shared_ptr<AudioOutputDevice> output);
    ~EspeakSpeechEngine() override;

    bool isSpeaking() override { return speaking_; }
    void speak(Utterance utterance, EndNotice onEnd) override;
    void stopImmediately() override;
    double defaultRate() override;
    std::vector<SystemVoice> voices() override;

    // False when espeak-ng could not start (no voice data).
    bool isAvailable() const { return sampleRate_ > 0; }

private:
    void run(Utterance utterance, EndNotice onEnd);

    std::shared_ptr<AudioOutputDevice> output_;
    int sampleRate_ = 0;
    std::mutex worker_;
    std::thread thread_;
    std::atomic<bool> speaking_{false};
    std::atomic<bool> stopRequested_{false};
};

}  // namespace orvel
