#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"

namespace orvel {

// A source asked to read without the owner's permission. Carries the
// availability at the moment of refusal; the recovery is the denial's own
// sentence, or the source's "grant when prompted" sentence while the
// permission is undecided.
class NotPermittedError : public OwnerFacingError {
public:
    NotPermittedError(CapabilityAvailability availability, std::string summary, std::string whenUndecided);

    const CapabilityAvailability& availability() const { return availability_; }
    std::string summary() const override { return summary_; }
    std::optional<std::string> recoveryAction() const override;

private:
    CapabilityAvailability availability_;
    std::string summary_;
    std::string whenUndecided_;
};

}  // namespace orvel
