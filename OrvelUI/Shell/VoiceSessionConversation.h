#pragma once

#include <memory>

#include "OrvelUI/Shell/VoiceConversation.h"
#include "OrvelVoice/VoiceSession.h"

namespace orvel {

// The voice session as the voice bar sees it: its state translated, its
// operations passed on. Lives on the screen thread, like the session.
class VoiceSessionConversation final : public VoiceConversation, private Observable<VoiceConversation::State> {
public:
    explicit VoiceSessionConversation(std::shared_ptr<VoiceSession> session);
    ~VoiceSessionConversation() override;

    static State translate(const VoiceSession::State& state, bool canRespond);

    const State& conversation() const override { return state(); }
    Subscription observe(std::function<void(const State&)> listener) override { return subscribe(std::move(listener)); }

    void toggle() override { session_->toggle(); }
    void stop() override { session_->stop(); }
    void cancel() override { session_->cancel(); }
    void respond() override { session_->respond(); }
    void stopSpeaking() override { session_->stopSpeaking(); }
    void clearTranscript() override { session_->clearTranscript(); }
    void dismissError() override { session_->dismissError(); }
    void setMode(ConversationMode mode) override;

private:
    std::shared_ptr<VoiceSession> session_;
    std::size_t subscription_ = 0;
};

}  // namespace orvel
