/*
 * Turns each kind of capture error into a fixed summary and a recovery hint for the user. The
 * constructor passes the summary to the base class, and summary builds the same text again from
 * the stored kind, so both come from one switch.
 */
#include "OrvelVoice/AudioCaptureError.h"

namespace orvel {

namespace {

std::string summaryText(AudioCaptureError::Case kind) {
    switch (kind) {
        case AudioCaptureError::Case::alreadyRunning: return "Orvel is already listening.";
        case AudioCaptureError::Case::noInputDevice: return "No microphone is available.";
        case AudioCaptureError::Case::unsupportedFormat:
            return "This microphone's audio format cannot be used for transcription.";
        case AudioCaptureError::Case::engineFailed: return "The audio engine could not start.";
    }
    return {};
}

}  // namespace

// summaryText is a free function taking the kind as a parameter because the base class is built
// before kind_ is set.
AudioCaptureError::AudioCaptureError(Case kind, std::string first, std::string second)
    : OwnerFacingError(summaryText(kind)), kind_(kind), first_(std::move(first)), second_(std::move(second)) {}

std::string AudioCaptureError::summary() const { return summaryText(kind_); }

std::optional<std::string> AudioCaptureError::recoveryAction() const {
    switch (kind_) {
        case Case::alreadyRunning: return "Stop the current session first.";
        case Case::noInputDevice: return "Connect a microphone or check your system's sound input settings.";
        case Case::unsupportedFormat: return "Try a different input device in your system's sound input settings.";
        case Case::engineFailed: return "Check that another app is not holding the microphone, then try again.";
    }
    // Reached only by a value outside the enum, since the switch covers each named case.
    return std::nullopt;
}

}  // namespace orvel
