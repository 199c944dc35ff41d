/*
 * Bridges the session's own subscription to the bar's Observable: each session notice is
 * translated into a whole new State, and setState passes it on only when it differs from the last.
 */
#include "OrvelUI/Shell/VoiceSessionConversation.h"

namespace orvel {

// `session` must not be null. The base is initialised before session_, so the argument is still
// whole when read and is moved from only afterwards.
VoiceSessionConversation::VoiceSessionConversation(std::shared_ptr<VoiceSession> session)
    : Observable(translate(session->state(), session->canRespond())), session_(std::move(session)) {
    subscription_ = session_->subscribe([this](const VoiceSession::State& s) {
        setState(translate(s, session_->canRespond()));
    });
}

// The listener captures `this`, so it must be gone before the object is.
VoiceSessionConversation::~VoiceSessionConversation() { session_->unsubscribe(subscription_); }

VoiceConversation::State VoiceSessionConversation::translate(const VoiceSession::State& s, bool canRespond) {
    State out;
    out.microphone = s.microphoneState;
    out.turn = s.turnState;
    out.transcript = s.transcript;
    out.mode = s.mode;
    out.spokenAnswer = s.spokenAnswer;
    out.canRespond = canRespond;
    return out;
}

void VoiceSessionConversation::setMode(ConversationMode mode) {
    session_->setMode(mode);
}

}  // namespace orvel
