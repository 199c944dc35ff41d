/*
 * Answers a request to listen with a fixed notice instead of a recording; each method only edits
 * the observable state through mutate, and no audio code is reached.
 */
#include "OrvelHost/App/UnwiredVoice.h"

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

void UnwiredVoice::toggle() {
    mutate([](State& s) {
        s.microphone = MicrophoneState::failed(OrvelFailure{
            .id = FailureID(newUUIDString()),
            .kind = FailureKind::localService,
            .severity = FailureSeverity::notice,
            .summary = "Voice is not part of this build yet.",
            .recoveryAction = "Nothing was listened to or recorded.",
            .actor = OrvelActor::system(),
            .attemptCount = 1,
        });
    });
}

// Clears the turn along with the microphone, so both are idle once the notice is dismissed; the
// mode is kept.
void UnwiredVoice::dismissError() {
    mutate([](State& s) {
        s.microphone = MicrophoneState::idle();
        s.turn = TurnState::idle;
    });
}

void UnwiredVoice::setMode(ConversationMode mode) {
    mutate([mode](State& s) { s.mode = mode; });
}

}  // namespace orvel
