#pragma once

#include <string>

#include "OrvelCore/Proposals/ProposedAction.h"

namespace orvel {

// The key that keeps the same suggestion from waiting twice in Inbox &
// approvals.
struct ProposalFingerprint {
    // "task.create|<task office>|<normalised title>": the title lower-cased
    // (locale-independent), trimmed of white space and line breaks, and each
    // pair of spaces made one in a single left-to-right pass. Only the
    // task's title and office count.
    static std::string of(const ProposedAction& proposal);
};

}  // namespace orvel
