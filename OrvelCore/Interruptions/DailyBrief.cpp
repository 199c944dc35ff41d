/*
 * Filters a brief's items and source reports for its readers and converts the whole brief to and
 * from JSON. The filters return copies, so the results stay valid when the brief changes or goes
 * away. Encoding and decoding share their key names and must change together.
 */
#include "OrvelCore/Interruptions/DailyBrief.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::vector<SourceHealth> DailyBrief::unhealthySources() const {
    std::vector<SourceHealth> out;
    std::copy_if(sourceHealth.begin(), sourceHealth.end(), std::back_inserter(out),
                 [](const SourceHealth& s) { return !s.isHealthy(); });
    return out;
}

// Keeps the stored order and gives an empty list when the section has no items; ranking is left to
// the caller.
std::vector<BriefItem> DailyBrief::itemsIn(BriefSection section) const {
    std::vector<BriefItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [&](const BriefItem& i) { return i.section == section; });
    return out;
}

std::vector<BriefItem> DailyBrief::itemsAt(InterruptionLevel level) const {
    std::vector<BriefItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [&](const BriefItem& i) { return i.effectiveLevel() == level; });
    return out;
}

// Both sample-data checks in the header rest on this count: with 2 samples among 3 items, the
// brief contains sample data but is not entirely sample data.
int DailyBrief::sampleItemCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const BriefItem& i) { return i.isSample(); }));
}

Json Codec<DailyBrief>::encode(const DailyBrief& value) {
    Json out = Json::object();
    // The qualifier is needed: inside this member, a plain encode would find the Codec's own
    // function, which takes a DailyBrief.
    out["id"] = orvel::encode(value.id);
    out["date"] = orvel::encode(value.date);
    out["generatedAt"] = orvel::encode(value.generatedAt);
    out["generatedBy"] = orvel::encode(value.generatedBy);
    out["items"] = orvel::encode(value.items);
    out["sourceHealth"] = orvel::encode(value.sourceHealth);
    putOptional(out, "contextBundle", value.contextBundle);
    putOptional(out, "openingLine", value.openingLine);
    putOptional(out, "highlights", value.highlights);
    out["focusWindows"] = orvel::encode(value.focusWindows);
    return out;
}

// The lists are required even when they hold nothing, which works because encode writes them
// unconditionally. The initializers must follow the order of the fields in the struct.
DailyBrief Codec<DailyBrief>::decode(const Decoder& decoder) {
    return DailyBrief{
        .id = decoder.required<DailyBriefID>("id"),
        .date = decoder.required<Instant>("date"),
        .generatedAt = decoder.required<Instant>("generatedAt"),
        .generatedBy = decoder.required<OrvelActor>("generatedBy"),
        .items = decoder.required<std::vector<BriefItem>>("items"),
        .sourceHealth = decoder.required<std::vector<SourceHealth>>("sourceHealth"),
        .contextBundle = decoder.optional<ContextBundleID>("contextBundle"),
        .openingLine = decoder.optional<std::string>("openingLine"),
        .highlights = decoder.optional<BriefHighlights>("highlights"),
        .focusWindows = decoder.required<std::vector<FocusWindow>>("focusWindows"),
    };
}

}  // namespace orvel
