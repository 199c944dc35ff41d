#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/CompanyModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

enum class CompanyRowAction { enter, leave, edit, archive, restore };

struct CompanyRowButton {
    std::string label{};
    CompanyRowAction action = CompanyRowAction::edit;

    friend bool operator==(const CompanyRowButton&, const CompanyRowButton&) = default;
};

// One company, in use or archived.
struct CompanyRowState {
    Office office{};
    std::string name{};
    ChipState sensitivity{};
    std::optional<ChipState> role{};
    ChipState weight{};
    std::optional<std::string> purpose{};
    std::string idLine{};
    std::vector<CompanyRowButton> buttons{};
    // Why the last change to this company was not kept, said in its row.
    std::optional<std::string> failure{};

    friend bool operator==(const CompanyRowState&, const CompanyRowState&) = default;
};

// The home office or the family office: named in place and weighed.
struct WeighableOfficeRowState {
    Office office{};
    std::string current{};  // the stated name, "" when none
    std::string placeholder{};
    std::size_t weightChoice = 0;  // into companyWeightChoices()
    std::string description{};
    std::string weightSentence{};
    // Why the last rename or weighing of it was not kept, said in its card.
    std::optional<std::string> failure{};

    friend bool operator==(const WeighableOfficeRowState&, const WeighableOfficeRowState&) = default;
};

struct BuiltInOfficeRowState {
    Office office{};
    std::string name{};
    std::string description{};
    std::string idLine{};

    friend bool operator==(const BuiltInOfficeRowState&, const BuiltInOfficeRowState&) = default;
};

struct CompaniesBanner {
    std::string symbol{};
    std::string summary{};
    std::optional<std::string> detail{};
    PaletteToken tone = PaletteToken::alarm;

    friend bool operator==(const CompaniesBanner&, const CompaniesBanner&) = default;
};

struct CompaniesScreenState {
    // A refusal with no row of its own to stand in (a refused new company).
    std::optional<CompaniesBanner> editFailure{};
    std::optional<CompaniesBanner> modeFailure{};
    std::vector<CompanyRowState> companies{};  // empty: the empty-list text shows
    std::vector<CompanyRowState> archived{};   // empty: the section is left out
    std::vector<WeighableOfficeRowState> weighable{};
    std::vector<BuiltInOfficeRowState> builtIn{};

    friend bool operator==(const CompaniesScreenState&, const CompaniesScreenState&) = default;
};

CompaniesScreenState presentCompanies(const CompanyModelState& companies, const CompanyModeState& mode);

// A built-in office's description on the screen.
std::string builtInOfficeDescription(const Office& office);

// The weight choices of the sheet and the screen's pickers: "Not said",
// then the weights heaviest first.
struct CompanyWeightChoice {
    std::optional<Significance> weight{};
    std::string label{};
    std::string explanation{};  // the text under the sheet's picker

    friend bool operator==(const CompanyWeightChoice&, const CompanyWeightChoice&) = default;
};
const std::vector<CompanyWeightChoice>& companyWeightChoices();
std::size_t companyWeightChoiceIndex(std::optional<Significance> weight);

namespace companies_text {
inline constexpr const char* title = "Companies";
inline constexpr const char* subtitle =
    "The offices you run. Orvel's own offices are below, and are not yours to change.";
inline constexpr const char* noCompanies =
    "No companies yet. Adding one creates a new office you can file calendars, conversations, projects and notes "
    "under.";
inline constexpr const char* footnote =
    "Companies are remembered on this computer, not in the Vault — they say how to read and route material rather "
    "than recording anything that happened. What happened is in the journal: every company created, edited, archived "
    "or restored is written there, in the Vault, append-only.";
}  // namespace companies_text

// What the company sheet writes: a new company, or changes to one.
struct CompanyDraft {
    std::string name{};
    std::string purpose{};
    std::string role{};
    Sensitivity sensitivity = Sensitivity::confidential;
    std::optional<Significance> significance{};

    static CompanyDraft of(const Company& company);
    friend bool operator==(const CompanyDraft&, const CompanyDraft&) = default;
};

// The company sheet's texts for a draft.
struct CompanySheetState {
    std::string title{};
    std::string sensitivityText{};
    std::string weightText{};
    std::string idLine{};
    std::string confirmLabel{};
    bool confirmEnabled = false;
    std::optional<std::string> failure{};  // why the last confirm did not land

    friend bool operator==(const CompanySheetState&, const CompanySheetState&) = default;
};

// The add sheet (no company) or the edit sheet of one company. It closes
// only after a change that landed: a refused one keeps the sheet open with
// the draft and says why.
class CompanySheetSession {
public:
    // The add sheet, with the empty draft.
    CompanySheetSession() = default;
    // The edit sheet, with the draft loaded from the company.
    explicit CompanySheetSession(const Company& editing) : draft(CompanyDraft::of(editing)), editing_(editing) {}

    CompanyDraft draft;

    bool isAdding() const { return !editing_; }
    const std::optional<Company>& editing() const { return editing_; }
    CompanySheetState present(const OfficeDirectory& directory) const;
    // Adds or updates through the model, which tells `answered` on the
    // screen thread whether the change was kept; the sheet then hands that
    // to `answer`. The caller makes sure the sheet is still there when it
    // hears. False, and nothing handed on, with no name or while the last
    // confirm is still being saved.
    bool confirm(CompanyModel& model, CompanyModel::Finished answered);
    // The model's answer to the last confirm. True when the sheet may
    // close; a refusal is kept, to be said.
    bool answer(bool kept, const CompanyModel& model);
    bool isSaving() const { return saving_; }

private:
    std::optional<Company> editing_{};
    std::optional<std::string> failure_{};
    bool saving_ = false;
};

// The in-place name field of a built-in office. It commits on Return and on
// losing focus, but once for one text: Return and then leaving the field
// rename once.
class OfficeNameDraft {
public:
    explicit OfficeNameDraft(std::string current = {}) : text(current), current_(std::move(current)) {}

    std::string text;

    // The stated name changed elsewhere: it replaces the text unless the
    // owner is typing.
    void currentChanged(const std::string& current, bool focused);
    // The name to hand to `rename` (none inside to clear it), or nothing to
    // do when the trimmed text is the name in force or was just committed.
    std::optional<std::optional<std::string>> commit();
    // The last commit was not kept: the same text may be committed again.
    void notKept() { committed_.reset(); }

private:
    std::string current_;
    std::optional<std::string> committed_{};
};

}  // namespace orvel
