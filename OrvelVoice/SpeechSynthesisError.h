#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// The failure of either voice: it could not produce speech (with the reason
// shown after the summary's opening words), or a stop request ended it.
class SpeechSynthesisError : public OwnerFacingError {
public:
    enum class Case { unavailable, interrupted };

    static SpeechSynthesisError unavailable(std::string reason) { return SpeechSynthesisError(Case::unavailable, std::move(reason)); }
    static SpeechSynthesisError interrupted() { return SpeechSynthesisError(Case::interrupted, {}); }

    Case kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

    friend bool operator==(const SpeechSynthesisError& a, const SpeechSynthesisError& b) {
        return a.kind_ == b.kind_ && a.reason_ == b.reason_;
    }

private:
    SpeechSynthesisError(Case kind, std::string reason);
    Case kind_;
    std::string reason_;
};

}  // namespace orvel
