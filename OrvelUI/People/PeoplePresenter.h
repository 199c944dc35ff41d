#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/People/CompanyLens.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Shell/HeldBackNote.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// ---- the list -------------------------------------------------------------------

struct PersonRowState {
    PersonID id{};
    std::string name{};
    bool isSelected = false;  // drawn semibold in goldBright
    std::optional<ChipState> weakName{};
    std::optional<ChipState> relationship{};
    std::optional<ChipState> placement{};
    std::optional<ChipState> waiting{};
    std::string headline{};

    friend bool operator==(const PersonRowState&, const PersonRowState&) = default;
};

// One line of the list: a band's heading, a person, or the heading over the
// people held back by the company lens.
struct PeopleListItem {
    enum class Kind { bandHeading, row, heldHeading };
    Kind kind = Kind::row;
    // bandHeading
    std::string bandID{};
    std::string title{};
    PaletteToken titleTone = PaletteToken::goldBright;
    std::string count{};
    std::string note{};
    // heldHeading
    std::optional<HeldBackHeadingState> heldHeading{};
    // row
    std::optional<PersonRowState> row{};
    bool isLastInGroup = false;  // no rule under it

    friend bool operator==(const PeopleListItem&, const PeopleListItem&) = default;
};

// What a person's row is made from besides the person. Kept with the list,
// so that a row is made only when the list view asks for it: a list of ten
// thousand people makes the dozen rows on screen, not ten thousand.
struct PeopleRowContext {
    std::shared_ptr<const PeopleDirectory> directory = emptyPeopleDirectory();  // compared by identity
    std::optional<PersonID> selected{};
    bool tasksUnreadable = false;
    std::optional<CompanyLens> lens{};
    OfficeDirectory offices{};

    friend bool operator==(const PeopleRowContext&, const PeopleRowContext&) = default;
};

// One line of the list before it is made: a heading (`index` into the
// list's headings) or a person (`index` into the directory's standings).
struct PeopleListLine {
    PeopleListItem::Kind kind = PeopleListItem::Kind::row;
    bool isLastInGroup = false;
    std::uint32_t index = 0;

    friend bool operator==(const PeopleListLine&, const PeopleListLine&) = default;
};

struct PeopleListState {
    std::string eyebrow{};  // "12 people"
    std::vector<PeopleListLine> lines{};
    std::vector<PeopleListItem> headings{};  // the band and held-back headings, in order
    PeopleRowContext rows{};
    // While inside a company.
    std::optional<HeldBackNoteState> heldNote{};
    int heldCount = 0;

    std::size_t size() const { return lines.size(); }
    // Line `at` as drawn; a person's row is made here.
    PeopleListItem item(std::size_t at) const;
    // Every line made: a row per person, so only for a check of the whole.
    std::vector<PeopleListItem> items() const;

    friend bool operator==(const PeopleListState&, const PeopleListState&) = default;
};

// The list narrowed by the search, split by the company lens, grouped in
// bands by stated weight (heaviest first, "Not said" last). Its rows are
// made when asked for (`PeopleListState::item`).
PeopleListState presentPeopleList(const PeopleState& state, const std::optional<CompanyLens>& lens,
                                  const OfficeDirectory& offices, bool isShowingHeld);
// The row of the person at `index` in the directory's standings.
PersonRowState presentPersonRow(const PeopleRowContext& context, std::size_t index);
// The chip naming where a person belongs, as the row shows it.
std::optional<ChipState> placementChip(const PersonSummary& summary, const std::optional<CompanyLens>& lens,
                                       const OfficeDirectory& offices);

// ---- the page around it ------------------------------------------------------------

struct PanelText {
    std::string title{};
    std::optional<std::string> note{};
    friend bool operator==(const PanelText&, const PanelText&) = default;
};

struct PeopleFailureBanner {
    std::string summary{};
    std::optional<std::string> recovery{};
    friend bool operator==(const PeopleFailureBanner&, const PeopleFailureBanner&) = default;
};

struct SuggestionRowState {
    std::string id{};
    std::string text{};  // "left  ·  right"; namesakes each with what tells them apart
    PersonID left{};
    PersonID right{};
    friend bool operator==(const SuggestionRowState&, const SuggestionRowState&) = default;
};

struct ReportLine {
    std::string text{};
    PaletteToken tone = PaletteToken::textTertiary;
    friend bool operator==(const ReportLine&, const ReportLine&) = default;
};

struct LastReadState {
    bool hasPass = false;           // the eyebrow "Last read" and the lines
    std::vector<ReportLine> lines{};
    std::optional<std::string> ownRecordNote{};
    friend bool operator==(const LastReadState&, const LastReadState&) = default;
};

struct PeoplePageState {
    std::string title{};
    std::string subtitle{};
    std::optional<std::string> waitingLine{};
    std::optional<std::string> waitingCaption{};  // in company mode
    std::optional<PeopleFailureBanner> failure{};
    std::optional<PanelText> vaultNotOpen{};  // set: no search row, no list
    bool reindexEnabled = true;
    std::optional<std::string> readingCaption{};
    std::optional<std::string> tasksNote{};
    std::vector<SuggestionRowState> suggestions{};  // the strongest first
    std::optional<std::string> suggestionsMore{};   // how many more were found
    std::optional<std::string> lensCaption{};  // in company mode, under the held-back note
    std::optional<PanelText> empty{};         // set: no list, no detail
    LastReadState lastRead{};

    friend bool operator==(const PeoplePageState&, const PeoplePageState&) = default;
};

PeoplePageState presentPeoplePage(const PeopleState& state, bool isInsideCompany);
LastReadState presentLastRead(const std::optional<PeopleIndexer::Pass>& pass, bool knowsWhoYouAre,
                              int excludedAsYou);
// The line under the page title; none when nobody waits.
std::optional<std::string> waitingLine(int peopleWaiting);

// ---- the detail pane --------------------------------------------------------------

struct ProvenanceRowState {
    PersonID id{};
    std::string name{};
    ChipState channel{};
    std::optional<ChipState> nameOnly{};
    std::optional<ReportLine> sentence{};
    bool canSeparate = false;  // "Not the same person"
    friend bool operator==(const ProvenanceRowState&, const ProvenanceRowState&) = default;
};

struct DatedRowState {
    std::string id{};
    std::optional<ChipState> chip{};
    std::optional<std::string> symbol{};
    std::string text{};
    std::optional<std::string> date{};
    friend bool operator==(const DatedRowState&, const DatedRowState&) = default;
};

struct PersonDetailState {
    std::optional<PanelText> placeholder{};  // nothing selected
    std::string name{};
    ChipState sensitivity{};
    std::string headline{};
    std::vector<ChipState> chips{};
    std::string heardLine{};
    std::optional<PaletteToken> provenanceTint{};
    std::string confidenceNote{};
    std::vector<ProvenanceRowState> records{};
    std::vector<DatedRowState> waitingOnYou{};
    std::vector<DatedRowState> youAreWaitingOn{};
    std::vector<DatedRowState> openWithThem{};
    std::optional<std::string> noContacts{};
    std::vector<DatedRowState> contacts{};  // the newest 8
    bool canPropose = false;
    std::string followUpNote{};
    std::optional<std::string> nudge{};

    friend bool operator==(const PersonDetailState&, const PersonDetailState&) = default;
};

PersonDetailState presentPersonDetail(const PersonStanding* standing, const PeopleState& state,
                                      const OfficeDirectory& offices, const Calendar& calendar);

// ---- the editors ----------------------------------------------------------------

// The owner's unsaved input in the standing editor.
struct StandingInput {
    std::string relationship{};
    std::optional<Significance> significance{};
    friend bool operator==(const StandingInput&, const StandingInput&) = default;
};

struct StandingEditorState {
    std::optional<PaletteToken> tint{};
    std::vector<std::string> options{};  // "Not said", then heaviest first
    std::string explanation{};
    std::optional<std::string> disagreement{};
    bool saveEnabled = false;
    bool showsClear = false;
    friend bool operator==(const StandingEditorState&, const StandingEditorState&) = default;
};

StandingInput initialStandingInput(const PersonStanding& standing);
bool standingHasChanges(const PersonStanding& standing, const StandingInput& input);
StandingEditorState presentStandingEditor(const PersonStanding& standing, const StandingInput& input);
// The significance of each picker option, in the picker's order.
std::vector<std::optional<Significance>> significanceOptions();

struct AffiliationChoiceState {
    Office office{};
    std::string label{};
    bool isChecked = false;
    friend bool operator==(const AffiliationChoiceState&, const AffiliationChoiceState&) = default;
};

struct AffiliationEditorState {
    std::optional<PaletteToken> tint{};
    std::string placement{};
    PaletteToken placementTone = PaletteToken::textTertiary;
    std::vector<AffiliationChoiceState> choices{};
    std::optional<std::string> disagreement{};
    bool saveEnabled = false;
    bool showsClear = false;
    friend bool operator==(const AffiliationEditorState&, const AffiliationEditorState&) = default;
};

std::set<Office> initialAffiliationInput(const PersonStanding& standing);
// The companies in use, the home and family offices, then offices stated
// earlier that are no longer among them.
std::vector<Office> affiliationChoices(const PersonStanding& standing, const OfficeDirectory& directory);
bool affiliationHasChanges(const PersonStanding& standing, const std::set<Office>& chosen);
AffiliationEditorState presentAffiliationEditor(const PersonStanding& standing, const OfficeDirectory& directory,
                                                const std::set<Office>& chosen);

}  // namespace orvel
