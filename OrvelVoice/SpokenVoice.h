#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "OrvelVoice/SpeechSynthesizing.h"
#include "OrvelVoice/SpokenAnswer.h"

namespace orvel {

// The voice everything else speaks through. It holds an on-device voice
// that may hear anything and an optional preferred voice (the cloud voice),
// and speaks each answer through the preferred voice only when that voice
// may hear its sensitivity, telling the owner first when it passes it over.
class SpokenVoice final : public SpeechSynthesizing {
public:
    // Told the answer's sensitivity and the passed-over voice's name; may be
    // called from any thread.
    using FallbackNotice = std::function<void(Sensitivity, const std::string&)>;

    SpokenVoice(std::shared_ptr<SpeechSynthesizing> onDevice, std::shared_ptr<SpeechSynthesizing> preferred,
                FallbackNotice onFallback);

    SpeechProviderID identifier() const override { return SpeechProviderID("orvel.voice.router"); }
    std::string displayName() const override { return "Orvel voice"; }
    bool isOnDevice() const override { return true; }
    DataResidency dataResidency() const override { return DataResidency::onDevice(); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::restricted; }

    // Replaces the preferred voice; applies from the next answer.
    void use(std::shared_ptr<SpeechSynthesizing> preferred);
    std::shared_ptr<SpeechSynthesizing> preferred() const;
    std::shared_ptr<SpeechSynthesizing> active() const;

    // The voice for a sensitivity, and whether the preferred one was passed
    // over because of it.
    std::pair<std::shared_ptr<SpeechSynthesizing>, bool> voiceFor(Sensitivity sensitivity) const;

    // Plain text counts as restricted.
    void speak(const std::string& text) override;
    void speak(const SpokenAnswer& answer);
    void stopSpeaking() override;

private:
    const std::shared_ptr<SpeechSynthesizing> onDevice_;
    const FallbackNotice onFallback_;
    mutable std::mutex mutex_;  // never held while a voice or the notice runs
    std::shared_ptr<SpeechSynthesizing> preferred_;
    std::shared_ptr<SpeechSynthesizing> active_;
};

}  // namespace orvel
