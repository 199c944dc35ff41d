/*
 * Turns the constitution model's state into what the page displays, and carries the personal texts
 * into editable drafts and back into a constitution. An editor session fills its draft once, at
 * construction; later changes in the model do not reach it until save merges the draft with the
 * constitution then in force. Drafts hold no clause numbers, so the position of a row decides the
 * order saved.
 */
#include "OrvelUI/Companies/ConstitutionPresenter.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

ConstitutionPageState presentConstitution(const ConstitutionModelState& state) {
    ConstitutionPageState page;
    // The card is added beside the other blocks, not instead of them: the laws and behaviours in
    // force are still filled in after a failure.
    if (state.failure)
        page.failure = ConstitutionFailureCard{state.failure->summary, state.failure->recoveryAction.value_or("")};
    const auto& c = state.inForce();
    page.isReading = state.isReading;
    // Held back during a first read, when nothing stated cannot yet be told from nothing read.
    page.invitation = !c.isPersonalised() && !state.isReading;
    if (c.isPersonalised()) {
        ConstitutionPersonalBlocks personal;
        personal.statement = c.primeDirective.statement;
        personal.operatingPurpose = c.primeDirective.operatingPurpose;
        for (const auto& p : c.pillars) personal.pillars.push_back({p.name, p.meaning});
        for (const auto& clause : c.universalOrder)
            personal.universalOrder.push_back({std::to_string(clause.order), clause.title, clause.detail});
        for (const auto& v : c.virtues) personal.virtues.push_back(v.name);
        page.personal = std::move(personal);
    }
    page.lawsDraft = c.laws.state == RatificationState::draft;
    for (const auto& law : c.laws.laws) page.laws.push_back({std::to_string(law.order), law.statement, ""});
    page.lawNote = c.laws.note;
    for (const auto& b : c.behaviors) page.behaviors.push_back({b.name, b.detail});
    page.sourceLine = "Source: Orvel Project Brief " + c.sourceVersion + ", §1–§3, and the Orvel Founding Constitution.";
    return page;
}

ConstitutionDraftRow ConstitutionDraft::blankRow() { return {freshIdentifier(), "", ""}; }

ConstitutionDraft ConstitutionDraft::prefilled(const ConstitutionModelState& state) {
    // A failed read or save of nothing stated opens on the shipped, empty parts.
    const auto& base = state.stated ? *state.stated : Constitution::asShipped();
    ConstitutionDraft draft;
    draft.statement = base.primeDirective.statement;
    draft.purpose = base.primeDirective.operatingPurpose;
    for (const auto& p : base.pillars) draft.pillars.push_back({freshIdentifier(), p.name, p.meaning});
    // The stored number is dropped here; build numbers the clauses again from their position.
    for (const auto& clause : base.universalOrder)
        draft.order.push_back({freshIdentifier(), clause.title, clause.detail});
    for (const auto& v : base.virtues) {
        if (!draft.virtues.empty()) draft.virtues += ", ";
        draft.virtues += v.name;
    }
    if (draft.pillars.empty()) draft.pillars.push_back(blankRow());
    if (draft.order.empty()) draft.order.push_back(blankRow());
    return draft;
}

Constitution ConstitutionDraft::build(const Constitution& base) const {
    Constitution c = base;
    c.primeDirective.statement = text::trimmed(statement);
    c.primeDirective.operatingPurpose = text::trimmed(purpose);
    c.pillars.clear();
    for (const auto& row : pillars) {
        auto name = text::trimmed(row.name);
        auto meaning = text::trimmed(row.detail);
        // A row with either text is kept. One blank in both is skipped, which also removes the
        // blank row that prefilled puts in an empty list.
        if (name.empty() && meaning.empty()) continue;
        c.pillars.push_back({std::move(name), std::move(meaning)});
    }
    c.universalOrder.clear();
    for (const auto& row : order) {
        auto title = text::trimmed(row.name);
        auto detail = text::trimmed(row.detail);
        if (title.empty() && detail.empty()) continue;
        // The size is taken before the push: of three rows with the second blank, the first
        // becomes 1 and the third 2.
        c.universalOrder.push_back(
            {static_cast<std::int64_t>(c.universalOrder.size() + 1), std::move(title), std::move(detail)});
    }
    c.virtues.clear();
    std::size_t start = 0;
    // For "care, , candour," the pieces are "care", an empty one, "candour" and a last empty one
    // starting at 16, the text's length. That start is still valid for substr, and the missing
    // comma then ends the loop.
    while (start <= virtues.size()) {
        const auto comma = virtues.find(',', start);
        const auto end = comma == std::string::npos ? virtues.size() : comma;
        if (auto piece = text::trimmed(std::string_view(virtues).substr(start, end - start)); !piece.empty())
            c.virtues.push_back({std::move(piece)});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return c;
}

bool ConstitutionEditorSession::save(ConstitutionModel& model, Instant now) {
    // A call made while a save is under way is refused and leaves lastFailure_ as it was.
    if (saving_) return false;
    saving_ = true;
    // The base is read at the moment of saving, so laws and behaviours are
    // those in force then.
    const auto failure = model.save(draft.build(model.inForce()), now);
    saving_ = false;
    lastFailure_ = failure;
    return !failure;
}

}  // namespace orvel
