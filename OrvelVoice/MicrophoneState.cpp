/*
 * Builds the two states that carry a reason, and derives the label and the capturing and busy
 * answers from the kind alone.
 */
#include "OrvelVoice/MicrophoneState.h"

namespace orvel {

MicrophoneState MicrophoneState::denied(PermissionDenial denial) {
    MicrophoneState state(Case::denied);
    state.payload_ = std::move(denial);
    return state;
}

MicrophoneState MicrophoneState::failed(OrvelFailure failure) {
    MicrophoneState state(Case::failed);
    state.payload_ = std::move(failure);
    return state;
}

std::string MicrophoneState::displayName() const {
    switch (kind_) {
        case Case::idle: return "Idle";
        case Case::requestingPermission: return "Requesting permission";
        case Case::denied: return "Microphone unavailable";
        case Case::preparing: return "Preparing speech model";
        case Case::listening: return "Listening";
        case Case::finalizing: return "Finalizing";
        case Case::failed: return "Voice unavailable";
    }
    return {};
}

bool MicrophoneState::isCapturing() const { return kind_ == Case::listening || kind_ == Case::finalizing; }

// Finalizing is both capturing and busy, while listening is capturing only. Idle, denied and
// failed are neither, so the two answers are not opposites.
bool MicrophoneState::isBusy() const {
    return kind_ == Case::requestingPermission || kind_ == Case::preparing || kind_ == Case::finalizing;
}

}  // namespace orvel
