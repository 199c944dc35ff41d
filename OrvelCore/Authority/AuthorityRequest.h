#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "OrvelCore/Authority/ActionDestination.h"
#include "OrvelCore/Authority/OrvelActionDescriptor.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/DataClass.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"

namespace orvel {

// One action put to the policy engine.
struct AuthorityRequest {
    OrvelActionDescriptor action;
    Office office;                  // whose data or time the action touches
    std::set<DataClass> dataClasses;  // may be empty
    ActionDestination destination;
    std::optional<std::int64_t> valueAtRiskMinorUnits;  // none when nothing is at stake
    std::optional<DateInterval> timeWindow;             // carried, never evaluated
    OrvelActor requestedBy;         // the actor of the entries the engine journals
    Confidence confidence;          // its band decides delegated autonomy
    Instant requestedAt;

    friend bool operator==(const AuthorityRequest&, const AuthorityRequest&) = default;
};

template <>
struct Codec<AuthorityRequest> {
    static Json encode(const AuthorityRequest& value);
    static AuthorityRequest decode(const Decoder& decoder);
};

}  // namespace orvel
