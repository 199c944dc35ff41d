#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelVoice/SpeechOutputEngine.h"
#include "OrvelVoice/SpeechSynthesisError.h"
#include "OrvelVoice/SpeechSynthesizing.h"

namespace orvel {

// The system voice, entirely on this computer: the voice the router falls
// back to for anything the preferred voice may not hear, and the one the
// voice settings preview. A new `speak` stops the one under way, which then
// fails as interrupted. End notices are matched to their utterance, so a
// late notice of a stopped utterance never ends the next one early.
class AppleSpeechSynthesizer final : public SpeechSynthesizing {
public:
    AppleSpeechSynthesizer(std::optional<std::string> voiceIdentifier, std::shared_ptr<SpeechOutputEngine> engine);

    SpeechProviderID identifier() const override { return SpeechProviderID("apple.avspeech"); }
    std::string displayName() const override { return "System voice"; }
    bool isOnDevice() const override { return true; }
    DataResidency dataResidency() const override { return DataResidency::onDevice(); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::restricted; }

    void speak(const std::string& text) override;
    void stopSpeaking() override;
    bool isSpeaking();

    std::optional<std::string> voiceIdentifier() const;
    void setVoiceIdentifier(std::optional<std::string> identifier);

    // The installed voices for a language or locale ("en_GB" keeps every
    // "en…" voice), best quality first, then by name.
    static std::vector<SystemVoice> availableVoices(SpeechOutputEngine& engine, const std::string& language);

private:
    struct Pending {
        std::uint64_t utterance = 0;
        bool resumed = false;
        bool wasCancelled = false;
    };

    // What the engine's end notices reach; it outlives this object while an
    // utterance is under way.
    struct State {
        std::mutex mutex;
        std::condition_variable resumed;
        std::shared_ptr<Pending> pending;
        // With the lock held: resumes the call once.
        void resume(const std::shared_ptr<Pending>& call, bool cancelled);
    };

    std::shared_ptr<SpeechOutputEngine> engine_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    mutable std::mutex settings_;
    std::optional<std::string> voiceIdentifier_;
    std::uint64_t nextUtterance_ = 1;
};

}  // namespace orvel
