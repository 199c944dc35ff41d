#pragma once

#include "OrvelUI/Shell/VoiceConversation.h"

namespace orvel {

// Stands in for the voice session until this build has one: the bar shows
// the microphone off, and asking it to listen says plainly that voice is
// not here yet. Nothing is captured.
class UnwiredVoice final : public VoiceConversation, private Observable<VoiceConversation::State> {
public:
    const State& conversation() const override { return state(); }
    Subscription observe(std::function<void(const State&)> listener) override { return subscribe(std::move(listener)); }

    void toggle() override;
    void stop() override {}
    void cancel() override {}
    void respond() override {}
    void stopSpeaking() override {}
    void clearTranscript() override {}
    void dismissError() override;
    void setMode(ConversationMode mode) override;
};

}  // namespace orvel
