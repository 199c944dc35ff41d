/*
 * Routes each answer to the preferred or the on-device voice by sensitivity and remembers which
 * one is speaking. speak chooses through voiceFor, sends any fallback notice, records the voice in
 * active_ and then blocks in it, while stopSpeaking can act from another thread.
 */
#include "OrvelVoice/SpokenVoice.h"

namespace orvel {

SpokenVoice::SpokenVoice(std::shared_ptr<SpeechSynthesizing> onDevice, std::shared_ptr<SpeechSynthesizing> preferred,
                         FallbackNotice onFallback)
    : onDevice_(std::move(onDevice)), onFallback_(std::move(onFallback)), preferred_(std::move(preferred)) {}

void SpokenVoice::use(std::shared_ptr<SpeechSynthesizing> preferred) {
    std::lock_guard lock(mutex_);
    preferred_ = std::move(preferred);
}

std::shared_ptr<SpeechSynthesizing> SpokenVoice::preferred() const {
    std::lock_guard lock(mutex_);
    return preferred_;
}

std::shared_ptr<SpeechSynthesizing> SpokenVoice::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::pair<std::shared_ptr<SpeechSynthesizing>, bool> SpokenVoice::voiceFor(Sensitivity sensitivity) const {
    auto preferred = this->preferred();
    if (!preferred) return {onDevice_, false};
    // A limit equal to the answer's sensitivity is enough; only a lower one rules the preferred
    // voice out.
    if (preferred->maxSensitivityAccepted() < sensitivity) return {onDevice_, true};
    return {preferred, false};
}

void SpokenVoice::speak(const std::string& text) { speak(SpokenAnswer{text, Sensitivity::restricted}); }

void SpokenVoice::speak(const SpokenAnswer& answer) {
    auto preferred = this->preferred();
    auto [voice, refused] = voiceFor(answer.sensitivity);
    if (refused && preferred && onFallback_) onFallback_(answer.sensitivity, preferred->displayName());
    {
        std::lock_guard lock(mutex_);
        active_ = voice;
    }
    voice->speak(answer.text);
    std::lock_guard lock(mutex_);
    // Another speak may have put a different voice here meanwhile, and that entry must stay.
    if (active_ == voice) active_.reset();
}

void SpokenVoice::stopSpeaking() {
    // The pointers are copied under the lock and used after it, because a speak that is ending
    // needs the same mutex.
    std::shared_ptr<SpeechSynthesizing> active, preferred;
    {
        std::lock_guard lock(mutex_);
        active = active_;
        preferred = preferred_;
    }
    if (active) active->stopSpeaking();
    onDevice_->stopSpeaking();
    if (preferred) preferred->stopSpeaking();
    std::lock_guard lock(mutex_);
    active_.reset();
}

}  // namespace orvel
