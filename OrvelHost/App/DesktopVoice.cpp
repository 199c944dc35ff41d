/*
 * Stands in for the real voice conversation until the owner first talks, then passes everything
 * through to it. The first `toggle` starts `build`, which opens the audio parts on the executor
 * and finishes in a completion that creates the session and conversation. From then on commands go
 * to `conversation_`, and its state is copied back into this object's own, which is what observers
 * see. Before that, mode changes and dismissed errors act on the local state.
 */
#include "OrvelHost/App/DesktopVoice.h"

#include "OrvelCore/Support/Uuid.h"
#include "OrvelVoice/AppleSpeechTranscriber.h"
#include "OrvelVoice/AudioCapture.h"
#include "OrvelVoice/PocketSphinxEngine.h"
#include "OrvelVoice/PortAudioInputDevice.h"
#include "OrvelVoice/VoicePermissions.h"

namespace orvel {

DesktopVoice::DesktopVoice(Wiring wiring) : w_(std::move(wiring)) {}

// The flag is cleared first, so a build still under way finds it false and leaves this object
// alone. Forwarding ends before the conversation goes, so no state change reaches a half-destroyed
// object. The flag is a plain bool, so the completion must run on the thread that destroys this
// object.
DesktopVoice::~DesktopVoice() {
    *alive_ = false;
    forwarding_.reset();
    conversation_.reset();
}

// `building_` is set before any work is queued, so a second press during the build cannot start
// another one.
void DesktopVoice::build() {
    building_ = true;
    mutate([](State& s) { s.microphone = MicrophoneState::preparing(); });
    struct Built {
        std::shared_ptr<AppleSpeechTranscriber> transcriber;
        std::shared_ptr<SpeechSynthesizing> voice;
        std::string error;
    };
    auto built = std::make_shared<Built>();
    // The work closure holds copies and the shared `built`, never `this`, so it can finish even if
    // this object is gone. Only the completion touches members.
    w_.executor->run(
        [built, settings = w_.settings, prompt = w_.prompt, clock = w_.clock, makeVoice = w_.makeVoice] {
            // An exception here leaves `transcriber` null and its text in `error`; the completion
            // takes the null pointer as the sign of failure.
            try {
                auto capture = std::make_shared<AudioCapture>(std::make_shared<PortAudioInputDevice>());
                built->transcriber = std::make_shared<AppleSpeechTranscriber>(
                    capture, std::make_shared<PocketSphinxEngine>(),
                    VoicePermissions(std::make_shared<SettingsVoicePermissionBackend>(settings, prompt)), clock);
            } catch (const std::exception& e) {
                built->error = e.what();
            }
            try {
                if (makeVoice) built->voice = makeVoice();
            } catch (const std::exception&) {
                // Without a voice the session still listens and answers on screen.
            }
        },
        [this, alive = alive_, built] {
            // Must come before any member is used: `this` may already be destroyed, while `alive`
            // is a shared copy that is still valid.
            if (!*alive) return;
            building_ = false;
            // `building_` is already false and `conversation_` still null, so the next `toggle`
            // tries the whole build again.
            if (!built->transcriber) {
                mutate([&](State& s) {
                    s.microphone = MicrophoneState::failed(OrvelFailure{
                        .id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::blocked,
                        .summary = "Orvel could not start listening.",
                        .detail = built->error,
                        .recoveryAction = "Check the desktop's sound settings for an input device, then try again.",
                        .occurredAt = w_.clock->now(),
                        .actor = OrvelActor::system(),
                        .attemptCount = 1,
                    });
                });
                return;
            }
            // One transcriber fills both roles the session asks for, so they share a single
            // microphone capture.
            session_ = VoiceSession::make(built->transcriber, built->transcriber, w_.locale, w_.recordEvent,
                                          w_.executor, w_.clock);
            // The voice may be null here if making it failed; the session is still attached so
            // that it can answer.
            if (w_.answer) session_->attach(built->voice, w_.answer);
            conversation_ = std::make_unique<VoiceSessionConversation>(session_);
            // Carries over a mode picked before the build. It has to precede the state copy below,
            // which would otherwise overwrite the owner's choice with the conversation's default.
            conversation_->setMode(state().mode);
            forwarding_ = conversation_->observe([this](const State& s) { setState(s); });
            // Copies the state as it stands now, replacing "preparing"; the subscription above
            // brings the later changes.
            setState(conversation_->conversation());
            // Carries out the press that started the build, so the owner need not press again.
            conversation_->toggle();
        });
}

// A press has three outcomes: passed on once the conversation exists, ignored while it is being
// built, and otherwise the start of a build.
void DesktopVoice::toggle() {
    if (conversation_)
        conversation_->toggle();
    else if (!building_)
        build();
}

void DesktopVoice::stop() {
    if (conversation_) conversation_->stop();
}

void DesktopVoice::cancel() {
    if (conversation_) conversation_->cancel();
}

void DesktopVoice::respond() {
    if (conversation_) conversation_->respond();
}

void DesktopVoice::stopSpeaking() {
    if (conversation_) conversation_->stopSpeaking();
}

void DesktopVoice::clearTranscript() {
    if (conversation_) conversation_->clearTranscript();
}

// Without a conversation, the error on show can only be a failed build, held in the local state.
// Resetting it to idle clears the message without retrying; the next `toggle` does that.
void DesktopVoice::dismissError() {
    if (conversation_) {
        conversation_->dismissError();
        return;
    }
    mutate([](State& s) {
        s.microphone = MicrophoneState::idle();
        s.turn = TurnState::idle;
    });
}

// Before the conversation exists the mode is only remembered locally, and `build` hands it over.
void DesktopVoice::setMode(ConversationMode mode) {
    if (conversation_)
        conversation_->setMode(mode);
    else
        mutate([mode](State& s) { s.mode = mode; });
}

}  // namespace orvel
