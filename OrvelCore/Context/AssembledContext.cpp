/*
 * Holds the context gathered for one request and answers questions about it: its items, size,
 * sensitivity, what was left out, and the text handed to a model. The constructor puts the
 * sections in stage order, and the listing and the rendering both follow that order. Totals are
 * worked out from the sections on each call and not stored, so they follow a change to the
 * sections.
 */
#include "OrvelCore/Context/AssembledContext.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

AssembledContext::AssembledContext(ContextBundleID i, ContextRequest r, std::vector<ContextSection> s,
                                   std::vector<ContextExclusion> e, std::vector<SourceHealth> h, Instant at)
    : id(std::move(i)), request(std::move(r)), sections(std::move(s)), exclusions(std::move(e)),
      sourceHealth(std::move(h)), assembledAt(at) {
    // The sort is stable, so sections of the same stage keep the order they were given in. It
    // works on the member, because the parameter s has already been moved from.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const ContextSection& a, const ContextSection& b) { return a.stage < b.stage; });
}

std::vector<ContextItem> AssembledContext::items() const {
    std::vector<ContextItem> out;
    // Counting first lets the copies go in without the vector growing on the way.
    out.reserve(itemCount());
    for (const auto& s : sections) out.insert(out.end(), s.items.begin(), s.items.end());
    return out;
}

std::size_t AssembledContext::itemCount() const {
    std::size_t n = 0;
    for (const auto& s : sections) n += s.items.size();
    return n;
}

std::int64_t AssembledContext::estimatedTokens() const {
    std::int64_t sum = 0;
    for (const auto& s : sections) sum += s.estimatedTokens();
    return sum;
}

// The comparison follows the order of the enumerators, so they must run from least to most
// sensitive. With no items the answer is general.
Sensitivity AssembledContext::maxSensitivity() const {
    auto highest = Sensitivity::general;
    for (const auto& s : sections)
        for (const auto& item : s.items) highest = std::max(highest, item.sensitivity);
    return highest;
}

// Gives copies in the order of exclusions; those left out for other reasons are skipped.
std::vector<ContextExclusion> AssembledContext::droppedForBudget() const {
    std::vector<ContextExclusion> out;
    for (const auto& e : exclusions)
        if (e.reason == ContextExclusionReason::tokenBudget) out.push_back(e);
    return out;
}

// Gives the first section of that stage, or null when there is none. The pointer leads into
// sections, so it must not be used after that vector changes or this object is gone.
const ContextSection* AssembledContext::section(ContextStage stage) const {
    for (const auto& s : sections)
        if (s.stage == stage) return &s;
    return nullptr;
}

// One section with the items a and b gives its heading, "- a", "- b" and a final line feed.
// Between two sections there is one blank line.
std::string AssembledContext::renderedForModel() const {
    std::string out;
    for (const auto& s : sections) {
        // A section without items gets no heading either. If all are empty the result is an empty
        // string, on which pop_back() must not be called.
        if (s.items.empty()) continue;
        out += "## " + displayName(s.stage) + "\n";
        for (const auto& item : s.items) out += "- " + item.text + "\n";
        out += "\n";
    }
    // Lines joined by line feeds: the final blank line adds no feed of its own.
    if (!out.empty()) out.pop_back();
    return out;
}

// Counts the same exclusions as droppedForBudget(), without copying them. The window size is
// passed on as given, so it stays empty when unknown.
ContextWindowUse AssembledContext::windowUse(std::optional<std::int64_t> windowTokens) const {
    std::int64_t dropped = 0;
    for (const auto& e : exclusions)
        if (e.reason == ContextExclusionReason::tokenBudget) ++dropped;
    return ContextWindowUse{.estimatedTokens = estimatedTokens(),
                            .tokenBudget = request.tokenBudget,
                            .windowTokens = windowTokens,
                            .itemsDroppedForBudget = dropped};
}

Json Codec<AssembledContext>::encode(const AssembledContext& value) {
    Json j = Json::object();
    j["id"] = orvel::encode(value.id);
    j["request"] = orvel::encode(value.request);
    j["sections"] = orvel::encode(value.sections);
    j["exclusions"] = orvel::encode(value.exclusions);
    j["sourceHealth"] = orvel::encode(value.sourceHealth);
    j["assembledAt"] = orvel::encode(value.assembledAt);
    return j;
}

// Fills the members one by one, so the sorting constructor does not run and the sections keep the
// order they have in the JSON.
AssembledContext Codec<AssembledContext>::decode(const Decoder& decoder) {
    AssembledContext value;
    value.id = decoder.required<ContextBundleID>("id");
    value.request = decoder.required<ContextRequest>("request");
    value.sections = decoder.required<std::vector<ContextSection>>("sections");
    value.exclusions = decoder.required<std::vector<ContextExclusion>>("exclusions");
    value.sourceHealth = decoder.required<std::vector<SourceHealth>>("sourceHealth");
    value.assembledAt = decoder.required<Instant>("assembledAt");
    return value;
}

}  // namespace orvel
