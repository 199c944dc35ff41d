/*
 * Turns the ask model's state, failures and memory records into plain display values for the
 * knowledge page. The answer area is chosen by phase: one block is set for each phase, and only
 * the fields that block needs are filled, with the residency, failure and draw-on helpers
 * supplying the shared pieces. The button and memory card functions stand apart from that path.
 * Nothing here is kept between calls or written back to the input.
 */
#include "OrvelUI/Knowledge/KnowledgePagePresenter.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Support/Text.h"

namespace orvel {

// Every kind other than on device falls to caution, so a residency kind added later warns until it
// is handled here.
ChipState residencyChip(const DataResidency& residency) {
    return {residency.displayName(),
            residency.kind() == DataResidency::Case::onDevice ? PaletteToken::vital : PaletteToken::caution, false};
}

FailurePanelState presentFailurePanel(const OrvelFailure& failure) {
    // A severity outside these three cases keeps the alarm colour that FailurePanelState starts
    // with.
    FailurePanelState out;
    switch (failure.severity) {
        case FailureSeverity::notice: out.iconColor = PaletteToken::textSecondary; break;
        case FailureSeverity::degraded: out.iconColor = PaletteToken::caution; break;
        case FailureSeverity::blocked: out.iconColor = PaletteToken::alarm; break;
    }
    out.summary = failure.summary;
    out.recovery = failure.recoveryAction;
    // The quoted line appears only when the failure carries input: "Why?" becomes Your question
    // was kept: "Why?".
    if (failure.preservedInput) out.keptQuestion = "Your question was kept: \"" + *failure.preservedInput + "\"";
    return out;
}

DrawOnPanelState presentDrawOnPanel() {
    return {
        "What Orvel can draw on right now",
        {{"building.columns", "The Constitution \u2014 Prime Directive, Pillars, Universal Order, Virtues"},
         {"list.bullet.rectangle", "Its own journal \u2014 everything it has recorded, including your corrections"},
         {"books.vertical", "Typed memory \u2014 whatever records you have saved"}},
        "Where Orvel has nothing to go on, it says it does not know rather than guessing.",
    };
}

AnswerAreaState presentAnswerArea(const AskState& state) {
    using B = AnswerAreaState::Block;
    AnswerAreaState out;
    // Null means no destination is known yet. Otherwise the pointer refers into the caller's
    // state, so it is used only within this call.
    auto destinationName = [&]() -> const std::string* {
        return state.destination ? &state.destination->displayName : nullptr;
    };
    switch (state.phase) {
        case AskPhase::idle:
            out.block = B::drawOn;
            out.drawOn = presentDrawOnPanel();
            break;
        case AskPhase::assembling:
            out.block = B::progress;
            out.progressText = "Assembling context\u2026";
            break;
        case AskPhase::thinking:
            out.block = B::progress;
            out.progressText =
                destinationName() ? "Waiting for " + *destinationName() + "\u2026" : "Waiting for a model\u2026";
            break;
        case AskPhase::streaming:
            out.block = B::streaming;
            // Without a destination the partial text is still shown, just with no chips above it.
            if (state.destination) {
                out.chips.push_back(residencyChip(state.destination->residency));
                out.chips.push_back({state.destination->displayName, PaletteToken::textSecondary, false});
            }
            out.stillArriving = true;
            out.text = state.text;
            break;
        case AskPhase::answered: {
            out.block = B::answered;
            // This phase requires state.answer to be set; the other phases do not read it.
            const auto& answer = *state.answer;
            out.chips.push_back(residencyChip(answer.residency));
            out.chips.push_back({answer.providerName, PaletteToken::textSecondary, false});
            // An unpriced answer says nothing of its cost.
            if (answer.usage.estimatedCostMinorUnits == 0 && !answer.usage.costIsUnknown)
                out.chips.push_back({"No cost", PaletteToken::textSecondary, false});
            // Fractions of a millisecond are cut, not rounded: a latency of 0.4567 shows as "456
            // ms". A negative value shows as 0, and so do NaN and infinity, which have no integer
            // value to convert to.
            const double ms = std::trunc(answer.usage.latency * 1000);
            out.latency = std::to_string(static_cast<long long>(std::isfinite(ms) ? std::max(ms, 0.0) : 0)) + " ms";
            out.text = answer.text;
            break;
        }
        case AskPhase::interrupted:
            out.block = B::interrupted;
            out.chips.push_back({"Incomplete", PaletteToken::caution, false});
            if (state.destination)
                out.chips.push_back({state.destination->displayName, PaletteToken::textSecondary, false});
            // The text that arrived before the break stays visible, with the failure panel added
            // beside it when a failure was recorded.
            out.text = state.text;
            if (state.failure) out.failure = presentFailurePanel(*state.failure);
            break;
        case AskPhase::failed:
            out.block = B::failed;
            if (state.failure) out.failure = presentFailurePanel(*state.failure);
            break;
    }
    return out;
}

bool askEnabled(const AskState& state) { return !state.isBusy() && !text::trimmedSpacesAndTabs(state.question).empty(); }

SymbolText contextButton(bool showing) {
    return showing ? SymbolText{"chevron.down", "Hide the context"}
                   : SymbolText{"doc.text.magnifyingglass", "What context did you use?"};
}

MemoryCardState presentMemoryCard(const MemoryRecord& record, const OfficeDirectory& offices,
                                  const Calendar& calendar) {
    MemoryCardState out;
    out.kind = {displayName(record.kind()), PaletteToken::cool, false};
    out.title = record.title;
    out.text = record.searchableText();
    // The second and third parts carry their own leading dot, so the parts read as one line when
    // set side by side in this order.
    out.footer = {displayName(record.confidence.band), "\u00B7 " + offices.name(record.owningOffice),
                  "\u00B7 updated " + formatDate(record.updatedAt, DateStyle::medium, DateStyle::shortStyle, calendar)};
    // The two chips are independent. A superseded, restricted record shows both, in this order.
    if (record.supersededBy) out.chips.push_back({"Superseded", PaletteToken::caution, false});
    if (record.sensitivity == Sensitivity::restricted) out.chips.push_back({"On device", PaletteToken::vital, false});
    return out;
}

}  // namespace orvel
