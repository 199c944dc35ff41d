/*
 * Builds the whole approvals screen from the model's state in one pass, storing nothing between
 * calls. The inbox part takes one of three branches: a Vault that is not ready, an empty pending
 * list, or one card for each pending proposal. The reading flag, failure banner, decided rows and
 * principles do not depend on that branch, so a closed Vault can still show a failure or earlier
 * decisions.
 */
#include "OrvelUI/Reviews/ApprovalsPresenter.h"

namespace orvel {

ApprovalsScreenState presentApprovals(const ApprovalsState& s, const std::string& headline,
                                      const OfficeDirectory& offices, Instant now, const Calendar& calendar) {
    ApprovalsScreenState out;
    out.reading = s.isThinking;
    out.headline = headline;
    if (s.failure) out.failure = FailureBannerState{s.failure->summary, s.failure->recoveryAction};

    // Readiness is tested before emptiness because a Vault that has not been read can also have an
    // empty pending list, and the second branch would then claim that nothing is waiting.
    if (!s.isReady) {
        out.inbox = ApprovalsScreenState::Inbox::vaultClosed;
        out.inboxTitle = "Orvel has not opened the Vault yet, so it cannot say what is waiting.";
        out.inboxDetail =
            "Nothing has been read, so this is not an empty inbox. If it stays this way, check Settings › Vault.";
    } else if (s.pending.empty()) {
        out.inbox = ApprovalsScreenState::Inbox::empty;
        out.inboxTitle = "Nothing prepared, nothing pending.";
        out.inboxDetail = "When Orvel notices a commitment in something you said, it queues the task here rather "
                          "than adding it. It has not added anything.";
    } else {
        out.inbox = ApprovalsScreenState::Inbox::cards;
        for (const auto& p : s.pending) {
            ProposalCardState card;
            card.id = p.id.rawValue;
            card.tierChip = {"A2 · Needs you", PaletteToken::caution, false};
            card.summary = p.summary;
            if (const int age = p.ageInDays(now, calendar); age >= 2) card.age = std::to_string(age) + "d";
            card.officeName = offices.name(p.office);
            card.onDevice = p.sensitivity == Sensitivity::restricted;
            card.rationale = p.rationale.summary;
            if (p.evidence) card.evidence = "\u201C" + *p.evidence + "\u201D";
            // `isWorking` disables the buttons on every card, while an id in `deciding` disables
            // that one card, so the others stay usable while a single decision is under way.
            card.buttonsEnabled = !s.isWorking && !s.deciding.contains(p.id.rawValue);
            out.cards.push_back(std::move(card));
        }
    }

    for (const auto& p : s.recentlyDecided) {
        // Only the approved state earns the filled check and the vital tone. Any other state in
        // this list is drawn with the cross and the quiet tone, so a new decided state would look
        // declined until it is handled here.
        const bool approved = p.state == ProposedAction::State::approved;
        out.decided.push_back({approved ? "checkmark.circle.fill" : "xmark.circle",
                               approved ? PaletteToken::vital : PaletteToken::textTertiary, p.summary,
                               p.decidedAt ? std::optional(formatSkeleton(*p.decidedAt, "MMMd", calendar))
                                           : std::nullopt});
    }
    out.decidedNote = "Declined suggestions are kept, not deleted. What Orvel should stop proposing is the most "
                      "useful thing you can teach it.";
    out.principles = {
        {"Prepared, not done", "Orvel works things out in advance. Nothing here has happened."},
        {"A2, deliberately", "Adding a task is trivially undone. It is held anyway — a list that grows on its own "
                             "is a list you stop trusting."},
        {"Approving is the record",
         "Your click is the confirmation the authority gate requires, and it is journaled as one."},
    };
    return out;
}

}  // namespace orvel
