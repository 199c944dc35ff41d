/*
 * Turns an assembled context into display text in one pass: summary chips first, then a card for
 * each section, then exclusions and source freshness. The last two get a heading only when they
 * have rows. It keeps no state, and items, exclusions and sources stay in the order the context
 * gives them.
 */
#include "OrvelUI/Knowledge/ContextPanelPresenter.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

// Plurals are made by adding an "s", so the noun must be a regular one. Only 1 is singular: 0
// gives "0 items".
std::string countOf(std::int64_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

namespace {

std::string freshnessLabel(const Freshness& freshness, const Calendar& calendar) {
    auto date = [&](Instant t) { return formatDate(t, DateStyle::medium, DateStyle::shortStyle, calendar); };
    switch (freshness.kind()) {
        case Freshness::Case::live: return "current";
        // The time is read without a check here and for stale, as is the reason for unavailable.
        // These cases rely on a Freshness of that kind carrying the value.
        case Freshness::Case::asOf: return "as of " + date(*freshness.time());
        case Freshness::Case::stale: return "stale since " + date(*freshness.time());
        case Freshness::Case::unavailable: return *freshness.reason();
        case Freshness::Case::sample: return "sample data";
    }
    return "";
}

}  // namespace

ContextPanelState presentContextPanel(const AssembledContext& context, const Calendar& calendar) {
    ContextPanelState out;
    out.summary.push_back({countOf(static_cast<std::int64_t>(context.itemCount()), "item") + " included",
                           PaletteToken::textSecondary, false});
    // The total comes from the context and is not added up from the section figures further down.
    out.summary.push_back(
        {"~" + std::to_string(context.estimatedTokens()) + " tokens", PaletteToken::textSecondary, false});
    out.summary.push_back({"Max " + displayName(context.maxSensitivity()), PaletteToken::gold, false});
    // With no exclusions the chip is left out, so "0 excluded" never appears.
    if (!context.exclusions.empty())
        out.summary.push_back(
            {std::to_string(context.exclusions.size()) + " excluded", PaletteToken::caution, false});
    out.bundleID = text::prefix(context.id.rawValue, 8);
    out.bundleHelp = "Context bundle id \u2014 recorded in the audit trail";

    for (const auto& section : context.sections) {
        // The items list starts empty and is filled by the loop below before the card is moved
        // into the result.
        PanelSectionCard card{
            .title = displayName(section.stage),
            .countLine = countOf(static_cast<std::int64_t>(section.items.size()), "item") + " \u00B7 ~" +
                         std::to_string(section.estimatedTokens()) + " tokens",
            .description = purpose(section.stage),
        };
        for (const auto& item : section.items) {
            PanelItemRow row{.id = item.id, .text = item.text};
            // Relies on the order of the Sensitivity values: confidential and whatever ranks above
            // it get a chip.
            if (item.sensitivity >= Sensitivity::confidential)
                row.chips.push_back({displayName(item.sensitivity), PaletteToken::gold, false});
            // Tested separately from sensitivity, so a confidential item of less than high
            // confidence has two chips, sensitivity first.
            if (item.confidence.band != Confidence::Band::high)
                row.chips.push_back({displayName(item.confidence.band), PaletteToken::caution, false});
            card.items.push_back(std::move(row));
        }
        out.sections.push_back(std::move(card));
    }
    if (!context.exclusions.empty()) {
        out.exclusionsHeading = "Deliberately excluded";
        for (const auto& e : context.exclusions)
            out.exclusions.push_back({{displayName(e.reason), PaletteToken::caution, false}, e.label, e.detail});
    }
    if (!context.sourceHealth.empty()) {
        out.freshnessHeading = "Source freshness";
        // The dot reflects the source's health, while the text beside it comes from its freshness.
        for (const auto& h : context.sourceHealth)
            out.sources.push_back({h.isHealthy() ? PaletteToken::vital : PaletteToken::caution, h.sourceName,
                                   freshnessLabel(h.freshness, calendar)});
    }
    return out;
}

}  // namespace orvel
