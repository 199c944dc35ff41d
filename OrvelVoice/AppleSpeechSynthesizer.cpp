/*
 * Speaks text through the engine and blocks the calling thread until the utterance ends or is
 * stopped. speak registers a Pending call, gives the engine a callback and waits on a condition
 * variable; the callback or stopSpeaking wakes it through State::resume. The state mutex guards
 * the pending call, while a separate settings mutex guards the chosen voice and the utterance
 * counter.
 */
#include "OrvelVoice/AppleSpeechSynthesizer.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

AppleSpeechSynthesizer::AppleSpeechSynthesizer(std::optional<std::string> voiceIdentifier,
                                               std::shared_ptr<SpeechOutputEngine> engine)
    : engine_(std::move(engine)), voiceIdentifier_(std::move(voiceIdentifier)) {}

std::optional<std::string> AppleSpeechSynthesizer::voiceIdentifier() const {
    std::lock_guard lock(settings_);
    return voiceIdentifier_;
}

void AppleSpeechSynthesizer::setVoiceIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(settings_);
    voiceIdentifier_ = std::move(identifier);
}

bool AppleSpeechSynthesizer::isSpeaking() { return engine_->isSpeaking(); }

// The first resume of a call wins and later ones return at once. A wasCancelled mark set earlier
// is kept even when cancelled is false here.
void AppleSpeechSynthesizer::State::resume(const std::shared_ptr<Pending>& call, bool cancelled) {
    if (!call || call->resumed) return;
    call->resumed = true;
    call->wasCancelled = call->wasCancelled || cancelled;
    if (pending == call) pending.reset();
    resumed.notify_all();
}

void AppleSpeechSynthesizer::speak(const std::string& text) {
    const std::string trimmed = text::trimmed(text);
    if (trimmed.empty()) return;
    stopSpeaking();

    auto call = std::make_shared<Pending>();
    Utterance utterance;
    {
        std::lock_guard lock(settings_);
        call->utterance = nextUtterance_++;
        utterance.voiceIdentifier = voiceIdentifier_;
    }
    utterance.id = call->utterance;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending = call;
    }
    utterance.text = trimmed;
    utterance.rate = engine_->defaultRate() * static_cast<double>(0.96f);
    utterance.pauseAfter = 0;

    std::weak_ptr<Pending> weakCall = call;
    // The state mutex is not held here, so the end notice can take it even before the engine's
    // speak returns. The wait below tests resumed first, so such an early notice is not lost.
    engine_->speak(std::move(utterance), [state = state_, weakCall](std::uint64_t id, bool) {
        std::lock_guard lock(state->mutex);
        auto waiting = weakCall.lock();
        if (waiting && waiting->utterance == id) state->resume(waiting, false);
    });

    std::unique_lock lock(state_->mutex);
    state_->resumed.wait(lock, [&] { return call->resumed; });
    if (call->wasCancelled) throw SpeechSynthesisError::interrupted();
}

void AppleSpeechSynthesizer::stopSpeaking() {
    std::shared_ptr<Pending> call;
    {
        std::lock_guard lock(state_->mutex);
        call = state_->pending;
        if (!engine_->isSpeaking() && !call) return;
        // Marked before the engine stops, because an end notice arriving during the stop resumes
        // the call with false, and speak must still throw interrupted.
        if (call) call->wasCancelled = true;
    }
    engine_->stopImmediately();
    std::lock_guard lock(state_->mutex);
    state_->resume(call, true);
}

std::vector<SystemVoice> AppleSpeechSynthesizer::availableVoices(SpeechOutputEngine& engine, const std::string& language) {
    std::string normalised = language;
    std::replace(normalised.begin(), normalised.end(), '_', '-');
    // "en_GB" gives the key "en"; an empty language gives an empty key, which matches every voice.
    const std::string key = normalised.substr(0, 2);
    std::vector<SystemVoice> kept;
    for (auto& voice : engine.voices())
        if (voice.language.compare(0, key.size(), key) == 0) kept.push_back(std::move(voice));
    std::stable_sort(kept.begin(), kept.end(), [](const SystemVoice& a, const SystemVoice& b) {
        if (a.quality != b.quality) return a.quality > b.quality;
        return a.name < b.name;
    });
    return kept;
}

}  // namespace orvel
