#pragma once

#include <vector>

#include "OrvelCore/Authority/AuthorityDecision.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Authority/AuthorityRequest.h"

namespace orvel {

// What callers that only evaluate need of the policy engine. Thread-safe.
class AuthorityEvaluating {
public:
    virtual ~AuthorityEvaluating() = default;

    // Never fails and writes nothing.
    virtual AuthorityDecision evaluate(const AuthorityRequest& request) const = 0;
    // The stored policies in their order, disabled ones included.
    virtual std::vector<AuthorityPolicy> activePolicies() const = 0;
};

}  // namespace orvel
