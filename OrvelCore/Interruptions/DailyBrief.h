#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/BriefHighlights.h"
#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Records/FocusWindow.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The owner's brief for one day: its items (in the builder's order; readers
// rank them), the health of the sources read, the highlights and the day's
// free focus windows.
struct DailyBrief {
    DailyBriefID id{};
    Instant date{};
    Instant generatedAt{};
    OrvelActor generatedBy = OrvelActor::system();
    std::vector<BriefItem> items{};
    std::vector<SourceHealth> sourceHealth{};
    std::optional<ContextBundleID> contextBundle{};
    std::optional<std::string> openingLine{};
    std::optional<BriefHighlights> highlights{};
    std::vector<FocusWindow> focusWindows{};

    // The source reports that are not healthy, in stored order.
    std::vector<SourceHealth> unhealthySources() const;
    std::vector<BriefItem> itemsIn(BriefSection section) const;
    // Items whose effective level is the given one, in stored order.
    std::vector<BriefItem> itemsAt(InterruptionLevel level) const;

    bool containsSampleData() const { return sampleItemCount() > 0; }
    bool isEntirelySampleData() const {
        return !items.empty() && sampleItemCount() == static_cast<int>(items.size());
    }
    int sampleItemCount() const;

    friend bool operator==(const DailyBrief&, const DailyBrief&) = default;
};

template <>
struct Codec<DailyBrief> {
    static Json encode(const DailyBrief& value);
    static DailyBrief decode(const Decoder& decoder);
};

}  // namespace orvel
