#pragma once

#include <cstdint>
#include <string>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// What a model call asks the context assembler for.
struct ContextRequest {
    std::string task{};  // the task or question in the caller's words
    Office office{};     // the office the request is scoped to
    AuthorityTier authorityTier = AuthorityTier::observe;
    DataResidency targetResidency{};  // where the call is meant to go
    Sensitivity maxSensitivityPermitted = Sensitivity::general;
    std::int64_t tokenBudget = 0;  // estimated tokens of the whole bundle
    Instant now{};
    bool allowNarrative = false;

    friend bool operator==(const ContextRequest&, const ContextRequest&) = default;
};

// Every key is required when read back.
template <>
struct Codec<ContextRequest> {
    static Json encode(const ContextRequest& value);
    static ContextRequest decode(const Decoder& decoder);
};

}  // namespace orvel
