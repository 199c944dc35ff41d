/*
 * Turns each kind of speech failure into the wording the owner reads, a summary and a recovery
 * hint. The constructor and summary both use summaryText, so the text given to the base class
 * matches the one returned later.
 */
#include "OrvelVoice/SpeechError.h"

namespace orvel {

namespace {

std::string summaryText(SpeechError::Case kind, const std::string& payload) {
    switch (kind) {
        case SpeechError::Case::alreadyRunning: return "Orvel is already listening.";
        // The payload is the locale here: "xx-YY" gives "On-device speech is not available for
        // xx-YY."
        case SpeechError::Case::localeUnsupported: return "On-device speech is not available for " + payload + ".";
        case SpeechError::Case::noCompatibleAudioFormat:
            return "No audio format compatible with on-device transcription is available.";
        // The reason is left out of this text and stays readable through payload.
        case SpeechError::Case::modelUnavailable: return "The on-device speech model could not be prepared.";
    }
    return {};
}

}  // namespace

// The base is initialised before the members, so payload is read before it is moved from.
SpeechError::SpeechError(Case kind, std::string payload)
    : OwnerFacingError(summaryText(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

std::string SpeechError::summary() const { return summaryText(kind_, payload_); }

std::optional<std::string> SpeechError::recoveryAction() const {
    switch (kind_) {
        case Case::alreadyRunning: return "Stop the current session first.";
        case Case::localeUnsupported: return "Choose a supported language in your system's language settings.";
        case Case::noCompatibleAudioFormat: return "Try a different input device in your system's sound input settings.";
        // The model comes from the system's packages here; nothing downloads.
        case Case::modelUnavailable: return "Install the speech model package (pocketsphinx-en-us), then try again.";
    }
    return std::nullopt;
}

}  // namespace orvel
