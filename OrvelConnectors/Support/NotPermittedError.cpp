/*
 * Builds the refusal error and picks its recovery sentence from the stored availability.
 */
#include "OrvelConnectors/Support/NotPermittedError.h"

namespace orvel {

// The base is initialised first and takes a copy of summary, which is only then moved into
// summary_.
NotPermittedError::NotPermittedError(CapabilityAvailability availability, std::string summary,
                                     std::string whenUndecided)
    : OwnerFacingError(summary),
      availability_(std::move(availability)),
      summary_(std::move(summary)),
      whenUndecided_(std::move(whenUndecided)) {}

std::optional<std::string> NotPermittedError::recoveryAction() const {
    if (const auto* denial = availability_.denial()) return denial->recoveryAction();
    return whenUndecided_;
}

}  // namespace orvel
