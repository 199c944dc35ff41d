/*
 * Words the two ways speaking can end early, with the reason appended only when speech was
 * unavailable.
 */
#include "OrvelVoice/SpeechSynthesisError.h"

namespace orvel {

namespace {

std::string summaryText(SpeechSynthesisError::Case kind, const std::string& reason) {
    if (kind == SpeechSynthesisError::Case::interrupted) return "Orvel stopped speaking.";
    return "Orvel could not speak: " + reason;
}

}  // namespace

// The base class is built first, so its text is made from reason before the move into reason_
// empties it.
SpeechSynthesisError::SpeechSynthesisError(Case kind, std::string reason)
    : OwnerFacingError(summaryText(kind, reason)), kind_(kind), reason_(std::move(reason)) {}

std::string SpeechSynthesisError::summary() const { return summaryText(kind_, reason_); }

std::optional<std::string> SpeechSynthesisError::recoveryAction() const {
    if (kind_ == Case::interrupted) return "Nothing to do — you interrupted it.";
    return "Check that a system voice is installed: Orvel speaks through espeak-ng.";
}

}  // namespace orvel
