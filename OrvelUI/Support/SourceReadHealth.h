#pragma once

#include <exception>

#include "OrvelConnectors/Support/NotPermittedError.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// A source's health after a read: when the read threw and the source's own
// report names no failure, one naming the error is added. A source refusing
// because it was never given access is no failure: its report already says
// why it cannot be read ("No calendar folder has been chosen yet."), and a
// warning would tell an owner who chose not to connect it that it broke.
// The read was refused because the source was never given access.
inline bool isNotPermitted(const std::exception_ptr& failed) {
    if (!failed) return false;
    try {
        std::rethrow_exception(failed);
    } catch (const NotPermittedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

inline SourceHealth healthAfterRead(SourceHealth health, const std::exception_ptr& failed, Instant now) {
    if (!failed) return health;
    try {
        std::rethrow_exception(failed);
    } catch (const NotPermittedError&) {
        return health;
    } catch (...) {
        // Any other error is named below.
    }
    return health.afterFailedRead(failed, now);
}

}  // namespace orvel
