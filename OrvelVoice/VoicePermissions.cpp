/*
 * Reduces the microphone and speech-recognition states to one CapabilityAvailability. current()
 * lets the microphone decide first and reads speech recognition only once the microphone is
 * authorized; request() asks through the backend, then lets current() read both states again for
 * the answer.
 */
#include "OrvelVoice/VoicePermissions.h"

namespace orvel {

namespace {

using Capability = PermissionDenial::Capability;

CapabilityAvailability permanentDenial(Capability capability) {
    return CapabilityAvailability::denied(PermissionDenial{.capability = capability, .isPermanent = true});
}

// Restricted counts as denied: in both cases the answer is already settled, so asking is no longer
// an option.
bool refused(VoicePermissionStatus status) {
    return status == VoicePermissionStatus::restricted || status == VoicePermissionStatus::denied;
}

}  // namespace

VoicePermissions::VoicePermissions(std::shared_ptr<VoicePermissionBackend> backend) : backend_(std::move(backend)) {}

CapabilityAvailability VoicePermissions::current() const {
    const auto microphone = backend_->microphoneStatus();
    if (refused(microphone)) return permanentDenial(Capability::microphone);
    if (microphone != VoicePermissionStatus::authorized) return CapabilityAvailability::needsPermission(Capability::microphone);
    // With the microphone authorized and speech notDetermined, the result is
    // needsPermission(speechRecognition).
    const auto speech = backend_->speechRecognitionStatus();
    if (refused(speech)) return permanentDenial(Capability::speechRecognition);
    if (speech == VoicePermissionStatus::authorized) return CapabilityAvailability::available();
    return CapabilityAvailability::needsPermission(Capability::speechRecognition);
}

CapabilityAvailability VoicePermissions::request() const {
    if (backend_->microphoneStatus() == VoicePermissionStatus::notDetermined) {
        if (!backend_->requestMicrophoneAccess()) return permanentDenial(Capability::microphone);
    }
    // A speech state that is already decided is not asked about again; current() turns it into the
    // answer.
    if (backend_->speechRecognitionStatus() != VoicePermissionStatus::notDetermined) return current();
    if (backend_->requestSpeechRecognition() == VoicePermissionStatus::authorized) return current();
    return permanentDenial(Capability::speechRecognition);
}

}  // namespace orvel
