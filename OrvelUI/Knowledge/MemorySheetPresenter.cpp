/*
 * Maps the capture form's state to everything the save sheet displays: field labels, option lists
 * with the current choice marked, notes, and whether Save is on. It decides nothing about saving
 * itself, but takes the blocked reason and the save permission from the state, so the sheet and
 * the model's save apply the same rule.
 */
#include "OrvelUI/Knowledge/MemorySheetPresenter.h"

namespace orvel {

std::string kindExplanation(MemoryKind kind) {
    switch (kind) {
        case MemoryKind::fact: return "Stable knowledge. Versioned when it changes, with the old value kept.";
        case MemoryKind::decision:
            return "What was decided and why. Never overwritten \u2014 a change of mind supersedes it.";
        case MemoryKind::event:
            return "Something that happened. Timestamped and compressible into summaries over time.";
        case MemoryKind::narrative:
            return "Story, tradition, relationship, meaning. Kept permanently and never reduced to task metadata.";
    }
    // Reached only for a value outside the four kinds.
    return "";
}

MemorySheetState presentMemorySheet(const MemoryCaptureState& s, const OfficeDirectory& offices) {
    MemorySheetState out;
    out.transcriptCheck = s.needsTranscriptConfirmation;
    // The order of this list is the order of the options, and one entry is marked as selected. A
    // new kind has to be added here by hand to be offered.
    for (auto kind : {MemoryKind::fact, MemoryKind::decision, MemoryKind::event, MemoryKind::narrative})
        out.kinds.push_back({displayName(kind), kind == s.kind});
    out.kindExplanation = kindExplanation(s.kind);
    out.titleField = {"Title", "Short and findable", 1, 1};
    const bool decision = s.kind == MemoryKind::decision;
    out.bodyField = {decision ? "What was decided" : "Content", "The thing worth remembering", 4, 12};
    // For other kinds the field stays empty, though the state may still hold a rationale typed
    // earlier.
    if (decision) out.rationaleField = SheetField{"Why", "The reasoning, so future-you can check it", 2, 6};
    out.officeChoices = offices.selectable(s.office);
    // Built from officeChoices in the same order, so the index of a picked name also finds its
    // office.
    for (const auto& office : out.officeChoices) out.offices.push_back({offices.name(office), office == s.office});
    for (auto sensitivity :
         {Sensitivity::general, Sensitivity::internal, Sensitivity::confidential, Sensitivity::restricted})
        out.sensitivities.push_back({displayName(sensitivity), sensitivity == s.sensitivity});
    for (auto band : {Confidence::Band::unknown, Confidence::Band::low, Confidence::Band::medium, Confidence::Band::high})
        out.confidences.push_back({displayName(band), band == s.confidence});
    out.sensitivityNote = s.sensitivity == Sensitivity::restricted
                              ? "Restricted records never leave this device. Only on-device models will ever see this."
                              : "May be sent to a permitted external model with identifying detail removed.";
    // Saved and idle outcomes leave the note empty.
    if (s.outcome.kind == MemoryCaptureOutcome::Case::failed && s.outcome.failure)
        out.failure = SheetFailureNote{s.outcome.failure->summary, s.outcome.failure->detail,
                                       s.outcome.failure->recoveryAction};
    // While a save runs there can be no blocked reason and yet Save is off, because canSave also
    // looks at isSaving.
    out.blockedReason = s.blockedReason();
    out.saveEnabled = s.canSave();
    return out;
}

}  // namespace orvel
