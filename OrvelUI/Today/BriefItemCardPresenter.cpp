/*
 * Turns a brief item and the card's open or closed state into finished texts, colour tokens and
 * flags. presentBriefItemCard first fills what shows in both states and returns there when the
 * card is closed, so the reasoning fields keep their defaults. For an open card it goes on to the
 * factors, the open questions and the provenance, using the sentence and number helpers above it.
 * Nothing is kept between calls.
 */
#include "OrvelUI/Today/BriefItemCardPresenter.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "OrvelCore/Vocabulary/ConnectorName.h"

namespace orvel {

namespace {

std::string bandName(Confidence::Band band) {
    switch (band) {
        case Confidence::Band::unknown: return "Unknown confidence";
        case Confidence::Band::low: return "Low confidence";
        case Confidence::Band::medium: return "Medium confidence";
        case Confidence::Band::high: return "High confidence";
    }
    // A value outside the enum falls past the switch and reads as unknown.
    return "Unknown confidence";
}

}  // namespace

std::string twoDigits(double value, const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(icu::Locale(calendar.locale().c_str()), status));
    // When ICU cannot make a formatter for the locale, snprintf stands in: the text still has two
    // fraction digits but no longer follows the calendar's locale.
    if (U_FAILURE(status) || !format) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return buffer;
    }
    // The minimum pads 0.5 to "0.50" and the maximum rounds 0.456 to "0.46"; both are needed for a
    // fixed width after the separator.
    format->setMinimumFractionDigits(2);
    format->setMaximumFractionDigits(2);
    format->setGroupingUsed(false);
    icu::UnicodeString out;
    format->format(value, out);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

// The accessors are dereferenced without a test, so each may be read only under the kind that
// fills it.
std::string provenanceSourceSentence(const Provenance& provenance) {
    const auto& source = provenance.source;
    switch (source.kind()) {
        case Provenance::Source::Case::human: return "Entered by " + source.humanActor()->displayName() + ".";
        case Provenance::Source::Case::connector: return "Ingested from " + connectorSourceName(*source.connectorID()) + ".";
        case Provenance::Source::Case::model: return "Produced by " + source.modelID()->rawValue + ".";
        case Provenance::Source::Case::derived: {
            // Only a count of 1 takes the singular, so an empty list reads "Derived from 0
            // records."
            const auto n = source.derivedFrom()->size();
            return "Derived from " + std::to_string(n) + (n == 1 ? " record." : " records.");
        }
        case Provenance::Source::Case::sample: return "Fixture data. Not from any connected source.";
    }
    return {};
}

std::string freshnessSentence(const Freshness& freshness, const Calendar& calendar) {
    auto date = [&](Instant t) { return formatDate(t, DateStyle::medium, DateStyle::shortStyle, calendar); };
    switch (freshness.kind()) {
        case Freshness::Case::asOf: return "Current as of " + date(*freshness.time()) + ".";
        case Freshness::Case::stale: return "Stale since " + date(*freshness.time()) + ".";
        // The reason is appended as it stands, with no full stop added.
        case Freshness::Case::unavailable: return "Source unavailable: " + *freshness.reason();
        case Freshness::Case::live: return "Current as of now.";
        case Freshness::Case::sample: return "Sample data has no freshness.";
    }
    return {};
}

BriefItemCardState presentBriefItemCard(const BriefItem& item, bool isExpanded, bool isFromAnotherCompany,
                                        const OfficeDirectory& offices, const Calendar& calendar) {
    BriefItemCardState out;
    // This one value drives the bar, the first chip and both arrows, so they cannot disagree about
    // the level.
    const auto level = item.effectiveLevel();
    out.id = item.id.rawValue;
    out.levelBar = theme::colorFor(level);
    out.chips.push_back({displayName(level), theme::colorFor(level), level == InterruptionLevel::critical});
    out.chips.push_back({offices.name(item.office),
                         isFromAnotherCompany ? PaletteToken::caution : PaletteToken::textSecondary, false});
    // Chips are appended in display order: a confidential sample item from another company shows
    // level, office, "Another company", "Confidential", "Sample".
    if (isFromAnotherCompany) out.chips.push_back({"Another company", PaletteToken::caution, false});
    if (item.sensitivity == Sensitivity::confidential) out.chips.push_back({"Confidential", PaletteToken::gold, false});
    if (item.sensitivity == Sensitivity::restricted) out.chips.push_back({"Restricted", PaletteToken::gold, false});
    if (item.provenance.isSample())
        out.chips.push_back({"Sample", PaletteToken::sample, false, std::string("purple")});
    if (item.override)
        out.reclassified = CardChipState{"Reclassified from " + displayName(item.override->originalLevel),
                                         PaletteToken::cool, false, std::string("blue")};
    out.headline = item.headline;
    out.detail = item.detail;
    if (item.degradation)
        out.degradation = SymbolTextState{"clock.badge.exclamationmark", theme::colorFor(item.degradation->severity),
                                          item.degradation->summary};
    // The reason explains the assigned level, so it is left out once an override has taken that
    // level's place.
    if (item.levelReason && !item.override)
        out.levelReason = SymbolTextState{"quote.opening", PaletteToken::gold, *item.levelReason};
    out.isExpanded = isExpanded;
    out.reasoningSymbol = isExpanded ? "chevron.down" : "questionmark.circle";
    out.reasoningTitle = isExpanded ? "Hide reasoning" : "Why am I seeing this?";
    // An arrow is off when there is no further level in its direction.
    out.promoteEnabled = promoted(level).has_value();
    out.demoteEnabled = demoted(level).has_value();
    if (!isExpanded) return out;

    out.summary = item.rationale.summary;
    if (const auto& assessment = item.rationale.assessment) {
        FactorsState factors;
        for (const auto& score : assessment->factors) {
            FactorRowState row;
            row.name = displayName(score.factor);
            row.help = question(score.factor);
            // A factor without a confidence leaves the field empty, which differs from one whose
            // band is unknown.
            if (score.confidence) row.confidence = bandName(score.confidence->band);
            row.weight = twoDigits(score.weight, calendar);
            // Only the bar is clamped; the text keeps the real number. A weight of 1.2 reads
            // "1.20" beside a full bar.
            row.fraction = std::clamp(score.weight, 0.0, 1.0);
            row.note = score.note;
            factors.rows.push_back(std::move(row));
        }
        factors.composite = twoDigits(assessment->composite, calendar);
        factors.confidence = {bandName(assessment->assessmentConfidence.band), PaletteToken::textSecondary, false};
        factors.coverageNote = assessment->coverageNote();
        if (assessment->weighedWhatMatters())
            factors.whatMattersNote =
                "Consequence and Constitutional relevance came from what you have said and how you have reclassified "
                "things before. If that is wrong, promote or demote this \u2014 Orvel reads those corrections back.";
        out.factors = std::move(factors);
    }
    // The heading is set together with the questions, so an item with none gets no empty section.
    if (!item.rationale.openQuestions.empty()) {
        out.openQuestionsHeading = "What Orvel does not know";
        for (const auto& q : item.rationale.openQuestions) out.openQuestions.push_back("\u2022 " + q);
    }
    out.sourceSentence = provenanceSourceSentence(item.provenance);
    out.freshnessSentence = freshnessSentence(item.provenance.freshness, calendar);
    // An item with no assessment and one whose assessment has no bundle give the same line.
    const bool bundled = item.rationale.assessment && item.rationale.assessment->contextBundle.has_value();
    out.contextLine = bundled ? "Context bundle recorded." : "Context bundle: none recorded.";
    return out;
}

}  // namespace orvel
