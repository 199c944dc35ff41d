/*
 * Represents a speech failure as a kind plus one string whose meaning depends on that kind: a
 * locale, a reason, or nothing. The constructor is private, so callers go through the static
 * factories, which pair each kind with the right payload.
 */
#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Why on-device transcription could not start.
class SpeechError : public OwnerFacingError {
public:
    enum class Case { alreadyRunning, localeUnsupported, noCompatibleAudioFormat, modelUnavailable };

    static SpeechError alreadyRunning() { return SpeechError(Case::alreadyRunning, {}); }
    static SpeechError localeUnsupported(std::string locale) { return SpeechError(Case::localeUnsupported, std::move(locale)); }
    static SpeechError noCompatibleAudioFormat() { return SpeechError(Case::noCompatibleAudioFormat, {}); }
    static SpeechError modelUnavailable(std::string reason) { return SpeechError(Case::modelUnavailable, std::move(reason)); }

    Case kind() const { return kind_; }
    const std::string& payload() const { return payload_; }

    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

    // The payload counts too: two modelUnavailable errors with different reasons are unequal,
    // though their summaries read the same.
    friend bool operator==(const SpeechError& a, const SpeechError& b) {
        return a.kind_ == b.kind_ && a.payload_ == b.payload_;
    }

private:
    SpeechError(Case kind, std::string payload);
    Case kind_;
    std::string payload_;
};

}  // namespace orvel
