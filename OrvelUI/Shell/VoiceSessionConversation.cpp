#include "OrvelUI/Shell/VoiceSessionConversation.h"

namespace orvel {

namespace {

VoiceConversation::MicrophoneState microphone(const MicrophoneState& m) {
    using C = VoiceConversation::MicrophoneState::Case;
    using Voice = MicrophoneState::Case;
    switch (m.kind()) {
        case Voice::idle: return VoiceConversation::MicrophoneState::of(C::idle);
        case Voice::requestingPermission: return VoiceConversation::MicrophoneState::of(C::requestingPermission);
        case Voice::preparing: return VoiceConversation::MicrophoneState::of(C::preparing);
        case Voice::listening: return VoiceConversation::MicrophoneState::of(C::listening);
        case Voice::finalizing: return VoiceConversation::MicrophoneState::of(C::finalizing);
        case Voice::denied:
            return VoiceConversation::MicrophoneState::denied(m.denial() ? *m.denial() : PermissionDenial{});
        case Voice::failed:
            return VoiceConversation::MicrophoneState::failed(m.failure() ? *m.failure() : OrvelFailure{});
    }
    return {};
}

}  // namespace

VoiceSessionConversation::VoiceSessionConversation(std::shared_ptr<VoiceSession> session)
    : Observable(translate(session->state(), session->canRespond())), session_(std::move(session)) {
    subscription_ = session_->subscribe([this](const VoiceSession::State& s) {
        setState(translate(s, session_->canRespond()));
    });
}

VoiceSessionConversation::~VoiceSessionConversation() { session_->unsubscribe(subscription_); }

VoiceConversation::State VoiceSessionConversation::translate(const VoiceSession::State& s, bool canRespond) {
    State out;
    out.microphone = microphone(s.microphoneState);
    out.turn = static_cast<TurnState>(s.turnState);
    for (const auto& segment : s.transcript.segments)
        out.transcript.segments.push_back({segment.id, segment.text, segment.isFinal, segment.confidence});
    out.mode = s.mode == orvel::ConversationMode::command ? ConversationMode::command
                                                          : ConversationMode::thoughtPartner;
    out.spokenAnswer = s.spokenAnswer;
    out.canRespond = canRespond;
    return out;
}

void VoiceSessionConversation::setMode(ConversationMode mode) {
    session_->setMode(mode == ConversationMode::command ? orvel::ConversationMode::command
                                                        : orvel::ConversationMode::thoughtPartner);
}

}  // namespace orvel
