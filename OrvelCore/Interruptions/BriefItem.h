#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/Rationale.h"
#include "OrvelCore/Interruptions/BriefSection.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/InterruptionOverride.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// One scored, explained entry of the daily brief.
struct BriefItem {
    BriefItemID id{};
    BriefSection section = BriefSection::mattersToday;
    std::string headline{};
    std::string detail{};
    Rationale rationale{};
    InterruptionLevel assignedLevel = InterruptionLevel::routine;
    std::optional<std::string> levelReason{};
    std::optional<InterruptionOverride> override{};
    Provenance provenance{};
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    std::vector<OrvelReference> relatedObjects{};
    std::optional<Instant> relevantUntil{};
    std::optional<OrvelFailure> degradation{};

    // The reclassified copy and the "brief.reclassify" journal entry that
    // records it.
    struct Reclassified;

    // The override's level when there is one, else the assigned level.
    InterruptionLevel effectiveLevel() const { return override ? override->newLevel : assignedLevel; }
    bool wasOverridden() const { return override.has_value(); }
    // The source of the provenance is the sample marker.
    bool isSample() const { return provenance.isSample(); }

    // Reclassifies the item to `level`. Changes nothing and writes nothing:
    // the caller replaces the item and journals the event.
    Reclassified overriding(InterruptionLevel level, const OrvelActor& by, Instant at,
                            std::optional<std::string> reason = std::nullopt) const;

    friend bool operator==(const BriefItem&, const BriefItem&) = default;
};

struct BriefItem::Reclassified {
    BriefItem item;
    OrvelEvent event;
};

// The items in attention order: louder effective level first, then assessed
// before unassessed and higher composite first, then headline in plain text
// order. Stable.
std::vector<BriefItem> rankedForAttention(const std::vector<BriefItem>& items);

template <>
struct Codec<BriefItem> {
    static Json encode(const BriefItem& value);
    static BriefItem decode(const Decoder& decoder);
};

}  // namespace orvel
