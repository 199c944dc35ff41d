/*
 * Builds context items, requests and bundles with fixed times, so tests state only the parts they
 * care about. A bundle is put together from the other two kinds of sample.
 */
#include "Support/ContextSamples.h"

#include "Support/FixedClock.h"

namespace orvel::testing {

ContextItem sampleItem(std::string id, std::string text, Sensitivity sensitivity, std::optional<Office> office) {
    return ContextItem(std::move(id), std::move(text), std::nullopt, std::move(office),
                       Provenance::sample(at("2026-12-16T09:30:00Z")), sensitivity, Confidence::high());
}

// The request's own time matches the items' capture time, so a sample item has age zero relative
// to it.
ContextRequest sampleRequest(std::string task, std::int64_t tokenBudget) {
    return ContextRequest{.task = std::move(task),
                          .office = Office::chiefOfStaff(),
                          .authorityTier = AuthorityTier::observe,
                          .targetResidency = DataResidency::onDevice(),
                          .maxSensitivityPermitted = Sensitivity::restricted,
                          .tokenBudget = tokenBudget,
                          .now = at("2026-12-16T09:30:00Z"),
                          .allowNarrative = false};
}

AssembledContext sampleBundle(std::vector<ContextItem> items, ContextRequest request,
                              std::vector<ContextExclusion> exclusions) {
    std::vector<ContextSection> sections;
    if (!items.empty()) sections.push_back(ContextSection{ContextStage::systemCore, std::move(items)});
    // The id is made anew on each call, and tests that save several bundles count on these ids
    // being distinct. Source health starts empty.
    return AssembledContext(ContextBundleID(), std::move(request), std::move(sections), std::move(exclusions), {},
                            at("2026-12-16T09:30:00Z"));
}

}  // namespace orvel::testing
