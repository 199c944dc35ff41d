/*
 * Copies the failure's summary and recovery, so the error does not depend on its lifetime.
 */
#include "OrvelConnectors/Support/SourceReadError.h"

namespace orvel {

SourceReadError::SourceReadError(const OrvelFailure& failure)
    : OwnerFacingError(failure.summary), summary_(failure.summary), recovery_(failure.recoveryAction) {}

}  // namespace orvel
