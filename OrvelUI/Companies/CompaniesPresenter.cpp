/*
 * Turns the company and mode models' states into plain values for the companies screen, and holds
 * the editing state of its sheet and in-place name fields. The screen is rebuilt whole from the
 * two states on each call, while a sheet session and a name draft live across calls. A sheet goes
 * through `confirm`, then `answer`; between the two it counts as saving and takes no second
 * confirm.
 */
#include "OrvelUI/Companies/CompaniesPresenter.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// An empty role or purpose leaves its optional unset, but weight has a chip even when none is
// stated. The row's failure is not set here: `presentCompanies` fills it in afterwards.
CompanyRowState companyRow(const Company& c, bool archived, const std::optional<CompanyLens>& lens) {
    CompanyRowState row;
    row.office = c.office;
    row.name = c.name;
    row.sensitivity = {displayName(c.defaultSensitivity), theme::colorFor(c.defaultSensitivity), false};
    if (!c.role.empty()) row.role = ChipState{c.role, PaletteToken::textSecondary, false};
    row.weight = c.significance ? ChipState{displayName(*c.significance), PaletteToken::gold, false}
                                : ChipState{"Weight not said", PaletteToken::textSecondary, false};
    if (!c.purpose.empty()) row.purpose = c.purpose;
    row.idLine = "id " + c.office.rawValue + " · fixed, and what every record here points at";
    if (archived) {
        row.buttons = {{"Restore", CompanyRowAction::restore}};
    } else {
        // Enter and Leave share the first place: the company the lens is on offers Leave, the
        // others Enter. An archived company never gets this far and offers Restore alone.
        const bool inside = lens && lens->office == c.office;
        row.buttons = {inside ? CompanyRowButton{"Leave", CompanyRowAction::leave}
                              : CompanyRowButton{"Enter", CompanyRowAction::enter},
                       {"Edit", CompanyRowAction::edit},
                       {"Archive", CompanyRowAction::archive}};
    }
    return row;
}

}  // namespace

std::string builtInOfficeDescription(const Office& office) {
    if (office == Office::chiefOfStaff()) return "Orvel's own office. Where work with no company attached lives.";
    if (office == Office::homeOffice()) return "Personal, not corporate.";
    if (office == Office::kivara())
        return "Family and close friends, deliberately their own domain with conservative cross-office access rather "
               "than a folder inside anything else.";
    if (office == Office::sharedExecutiveRecords())
        return "The curated cross-office layer — explicitly shared records, and not a back door around office "
               "boundaries.";
    return "A built-in office.";
}

const std::vector<CompanyWeightChoice>& companyWeightChoices() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and an index into the list keeps its meaning.
    static const std::vector<CompanyWeightChoice> choices = [] {
        std::vector<CompanyWeightChoice> list{
            {std::nullopt, "Not said",
             "Nothing is assumed from silence. Orvel will not work this out from how busy the company is — being busy "
             "and mattering are different things."}};
        for (auto weight : heaviestFirst()) list.push_back({weight, displayName(weight), explanation(weight)});
        return list;
    }();
    return choices;
}

// Index 0 is "Not said", so no weight gives 0 and the heaviest gives 1. A weight not in the list
// also falls back to 0, which keeps the result usable as an index.
std::size_t companyWeightChoiceIndex(std::optional<Significance> weight) {
    const auto& choices = companyWeightChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].weight == weight) return i;
    return 0;
}

// One line for places with no room for a banner: the recovery advice follows the summary after a
// space, and the detail is left out.
static std::string failureLine(const OrvelFailure& f) {
    return f.recoveryAction ? f.summary + " " + *f.recoveryAction : f.summary;
}

CompaniesScreenState presentCompanies(const CompanyModelState& companies, const CompanyModeState& mode) {
    CompaniesScreenState screen;
    // A refusal stands beside the control it answers: in the row of the
    // company or the card of the office it was about.
    const auto failureAt = [&](const Office& office) -> std::optional<std::string> {
        if (companies.lastFailure && companies.failedOffice == office) return failureLine(*companies.lastFailure);
        return std::nullopt;
    };
    if (const auto& f = mode.lastFailure)
        screen.modeFailure = CompaniesBanner{"rectangle.portrait.and.arrow.right", f->summary, f->detail,
                                             theme::colorFor(f->severity)};
    const auto& directory = companies.directory;
    // Becomes true once the edit failure has found a row or card. The three loops below must all
    // run before it is read, or the same refusal could show twice.
    bool placed = false;
    for (const auto& c : directory.activeCompanies()) {
        screen.companies.push_back(companyRow(c, false, mode.lens));
        // Assigns and tests at once: the condition holds when a failure was put in the row,
        // whatever its text.
        if ((screen.companies.back().failure = failureAt(c.office))) placed = true;
    }
    for (const auto& c : directory.archivedCompanies()) {
        screen.archived.push_back(companyRow(c, true, mode.lens));
        if ((screen.archived.back().failure = failureAt(c.office))) placed = true;
    }
    for (const auto& office : CompanyModel::weighable()) {
        WeighableOfficeRowState row;
        row.office = office;
        // Only a stated name goes in `current`; otherwise it stays empty and the fallback name
        // shows as the placeholder, so a default is not mistaken for the owner's choice.
        if (auto it = directory.names.find(office); it != directory.names.end()) row.current = it->second;
        row.placeholder = office.fallbackName();
        const auto weight = directory.significance(office);
        row.weightChoice = companyWeightChoiceIndex(weight);
        row.description = builtInOfficeDescription(office);
        row.weightSentence = CompanyModel::weightSentence(weight);
        if ((row.failure = failureAt(office))) placed = true;
        screen.weighable.push_back(std::move(row));
    }
    // Reached when the failure belongs to no office shown above, as when a new company is refused
    // and has no row yet.
    if (const auto& f = companies.lastFailure; f && !placed)
        screen.editFailure = CompaniesBanner{"exclamationmark.octagon.fill", f->summary, f->detail, PaletteToken::alarm};
    for (const auto& office : Office::builtIn())
        screen.builtIn.push_back({office, office.fallbackName(), builtInOfficeDescription(office), "id " + office.rawValue});
    return screen;
}

CompanyDraft CompanyDraft::of(const Company& company) {
    return {company.name, company.purpose, company.role, company.defaultSensitivity, company.significance};
}

CompanySheetState CompanySheetSession::present(const OfficeDirectory& directory) const {
    CompanySheetState sheet;
    sheet.title = editing_ ? "Edit " + editing_->name : "Add a company";
    sheet.sensitivityText = egressConsequence(draft.sensitivity);
    sheet.weightText = companyWeightChoices()[companyWeightChoiceIndex(draft.significance)].explanation;
    // The trimmed name only decides whether there is a name at all: "   " counts as none, so the
    // id line stays general and confirm is disabled. The id itself is proposed from the draft's
    // text as typed.
    const auto name = text::trimmed(draft.name);
    if (editing_)
        sheet.idLine = "id " + editing_->office.rawValue + " — unchanged by anything on this sheet.";
    else if (name.empty())
        sheet.idLine = "The id is made from the name, and never changes afterwards.";
    else
        sheet.idLine = "id will be " + directory.proposedID(draft.name) + " — and will never change.";
    sheet.confirmLabel = editing_ ? "Save" : "Create";
    sheet.confirmEnabled = !name.empty() && !saving_;
    sheet.failure = failure_;
    return sheet;
}

bool CompanySheetSession::confirm(CompanyModel& model, CompanyModel::Finished answered) {
    if (text::trimmed(draft.name).empty() || saving_) return false;
    // Set before the model is called, so that an answer arriving during the call clears it and is
    // not overwritten afterwards.
    saving_ = true;
    if (editing_) {
        // Starts from the company as loaded, so whatever the draft does not carry, its office
        // included, goes back unchanged.
        Company record = *editing_;
        record.name = draft.name;
        record.purpose = draft.purpose;
        record.role = draft.role;
        record.defaultSensitivity = draft.sensitivity;
        record.significance = draft.significance;
        model.update(editing_->office, record, std::move(answered));
    } else {
        model.add(draft.name, draft.purpose, draft.role, draft.sensitivity, draft.significance, std::nullopt,
                  std::move(answered));
    }
    return true;
}

bool CompanySheetSession::answer(bool kept, const CompanyModel& model) {
    // Cleared for either answer, so a refused draft can be corrected and confirmed again.
    saving_ = false;
    if (!kept) {
        // A refused or unsaved change leaves its own failure in the model.
        if (const auto& f = model.lastFailure()) failure_ = failureLine(*f);
        return false;
    }
    failure_.reset();
    return true;
}

void OfficeNameDraft::currentChanged(const std::string& current, bool focused) {
    current_ = current;
    // A name stated since elsewhere makes the last commit no longer the
    // name in force.
    if (committed_ && *committed_ != current) committed_.reset();
    if (!focused) text = current;
}

// The outer optional says whether to rename, the inner one what to. With "Home" in force, "Home "
// gives nothing to do, "Den" gives "Den", and a blank field gives a set outer value with none
// inside, which clears the name. A second call with "Den" gives nothing, even before the model has
// taken the new name.
std::optional<std::optional<std::string>> OfficeNameDraft::commit() {
    auto name = text::trimmed(text);
    if (name == current_ || committed_ == name) return std::nullopt;
    // Remembered before the name is moved out below; the other order would store an emptied
    // string.
    committed_ = name;
    if (name.empty()) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(name)};
}

}  // namespace orvel
