#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelUI/Companies/ConstitutionModel.h"

namespace orvel {

// A numbered line of the laws or the universal order, numbered as stored.
struct ConstitutionNumberedRow {
    std::string number{};
    std::string title{};
    std::string detail{};  // empty for a law

    friend bool operator==(const ConstitutionNumberedRow&, const ConstitutionNumberedRow&) = default;
};

struct ConstitutionNamedRow {
    std::string name{};
    std::string detail{};

    friend bool operator==(const ConstitutionNamedRow&, const ConstitutionNamedRow&) = default;
};

// What the owner stated, shown only when anything personal is stated.
struct ConstitutionPersonalBlocks {
    std::string statement{};
    std::string operatingPurpose{};
    std::vector<ConstitutionNamedRow> pillars{};
    std::vector<ConstitutionNumberedRow> universalOrder{};
    std::vector<std::string> virtues{};

    friend bool operator==(const ConstitutionPersonalBlocks&, const ConstitutionPersonalBlocks&) = default;
};

struct ConstitutionFailureCard {
    std::string summary{};
    std::string recovery{};

    friend bool operator==(const ConstitutionFailureCard&, const ConstitutionFailureCard&) = default;
};

// The constitution page, top to bottom; blocks left out are absent.
struct ConstitutionPageState {
    std::optional<ConstitutionFailureCard> failure{};
    // "Reading…": the stored constitution is not in yet; no invitation and
    // no editing until it is.
    bool isReading = false;
    bool invitation = false;  // "You have not said what this is all for."
    std::optional<ConstitutionPersonalBlocks> personal{};
    bool lawsDraft = false;
    std::vector<ConstitutionNumberedRow> laws{};
    std::string lawNote{};
    std::vector<ConstitutionNamedRow> behaviors{};
    std::string sourceLine{};

    friend bool operator==(const ConstitutionPageState&, const ConstitutionPageState&) = default;
};

ConstitutionPageState presentConstitution(const ConstitutionModelState& state);

// The fixed texts of the page and the editor.
namespace constitution_text {
inline constexpr const char* invitationTitle = "You have not said what this is all for.";
inline constexpr const char* invitationBody =
    "Orvel is running on the laws and behaviours below, which come with it and apply to everybody. What is missing is "
    "yours: what you are doing all this for, what you will not trade away, and the order you would put them in when "
    "two of them collide.";
inline constexpr const char* invitationNote =
    "It steers every answer Orvel gives, so it stays in your Vault, on this computer, and Orvel will not guess at it.";
inline constexpr const char* invitationButton = "Say what this is for";
inline constexpr const char* closingNote =
    "This stays in your Vault, on this computer. It is not in the app, it is not on a server, and Orvel will not fill "
    "any of it in for you — an assistant that guessed at this would be guessing at the only thing it cannot afford to "
    "get wrong.";
}  // namespace constitution_text

// One editable row of the editor: a pillar, or a clause of the universal
// order. The id tells rows apart on screen and is never stored.
struct ConstitutionDraftRow {
    std::string id{};
    std::string name{};
    std::string detail{};

    friend bool operator==(const ConstitutionDraftRow&, const ConstitutionDraftRow&) = default;
};

// The editor's drafts: filled from the constitution in force, edited on
// screen, and built back into a constitution to save. Laws, behaviours and
// the source version pass through unchanged.
struct ConstitutionDraft {
    std::string statement{};
    std::string purpose{};
    std::vector<ConstitutionDraftRow> pillars{};
    std::vector<ConstitutionDraftRow> order{};
    std::string virtues{};  // names separated by commas

    // Each list opens with at least one row to type into.
    static ConstitutionDraft prefilled(const ConstitutionModelState& state);
    static ConstitutionDraftRow blankRow();

    // `base` with the four personal parts replaced: texts trimmed, rows with
    // nothing in them dropped, clauses numbered from 1 over the kept rows,
    // virtues split at commas.
    Constitution build(const Constitution& base) const;

    friend bool operator==(const ConstitutionDraft&, const ConstitutionDraft&) = default;
};

// The editor sheet: its drafts, whether a save is under way, and what went
// wrong with the last save. The sheet closes only after a save that landed;
// a refused one keeps it open with everything typed.
class ConstitutionEditorSession {
public:
    explicit ConstitutionEditorSession(const ConstitutionModelState& state)
        : draft(ConstitutionDraft::prefilled(state)) {}

    ConstitutionDraft draft;

    // Builds from the model's constitution in force at this moment and
    // saves. True when the sheet may close.
    bool save(ConstitutionModel& model, Instant now);
    bool isSaving() const { return saving_; }
    const std::optional<OrvelFailure>& lastFailure() const { return lastFailure_; }

private:
    bool saving_ = false;
    std::optional<OrvelFailure> lastFailure_{};
};

}  // namespace orvel
