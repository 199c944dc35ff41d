#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"

namespace orvel {

// The owner's reclassification of a brief item. `originalLevel` is always
// the level the system assigned, never an earlier override's level; an
// override back to the assigned level is a valid record.
struct InterruptionOverride {
    InterruptionLevel originalLevel = InterruptionLevel::routine;
    InterruptionLevel newLevel = InterruptionLevel::routine;
    Instant overriddenAt{};
    OrvelActor overriddenBy = OrvelActor::user();
    std::optional<std::string> reason{};

    friend bool operator==(const InterruptionOverride&, const InterruptionOverride&) = default;
};

// {"originalLevel", "newLevel", "overriddenAt", "overriddenBy", "reason"?}.
template <>
struct Codec<InterruptionOverride> {
    static Json encode(const InterruptionOverride& value);
    static InterruptionOverride decode(const Decoder& decoder);
};

}  // namespace orvel
