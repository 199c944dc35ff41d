#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/People/CompanyLens.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Shell/HeldBackNote.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Today/BriefItemCardPresenter.h"

namespace orvel {

// What the owner has chosen on the Today screen; lost when it goes away.
struct TodayViewState {
    std::optional<InterruptionLevel> levelFilter{};
    std::set<std::string> expandedRationale{};
    bool isShowingHeld = false;

    friend bool operator==(const TodayViewState&, const TodayViewState&) = default;
};

// The blocks of the Today column, top to bottom. The slots are filled by
// other areas (focus and meeting preparation, the miss ledger, setup); the
// view draws whatever they hand it there and nothing when they hand nothing.
enum class TodayBlock {
    header,
    assembling,
    failure,
    sample,
    sources,
    meetingPrepSlot,
    setupCardSlot,
    dayCounts,
    heldBackNote,
    filterAndSections,
    companyEmpty,
    heldBackList,
    emptyState,
    corrections,
    missLedgerSlot,
};

struct TodayHeaderState {
    std::string eyebrow = "Chief of Staff";
    std::string assembled{};  // "Assembled 9:00 AM"; empty while assembling
    std::string date{};       // shown in capitals
    std::optional<std::string> openingLine{};

    friend bool operator==(const TodayHeaderState&, const TodayHeaderState&) = default;
};

struct AssemblingState {
    std::string title = "Assembling today's brief\u2026";
    std::string sentence =
        "Orvel is reading your calendar, messages and tasks, one after another. The day appears here when it is read.";

    friend bool operator==(const AssemblingState&, const AssemblingState&) = default;
};

struct TodayFailureBanner {
    std::string symbol = "exclamationmark.octagon.fill";
    PaletteToken tone = PaletteToken::caution;
    std::string summary{};
    std::optional<std::string> recovery{};
    std::optional<std::string> preserved{};  // "Preserved: " and the input
    std::string dismissLabel = "Dismiss";

    friend bool operator==(const TodayFailureBanner&, const TodayFailureBanner&) = default;
};

struct SampleBannerState {
    std::string symbol = "flask";
    std::string heading{};
    std::string sentence{};

    friend bool operator==(const SampleBannerState&, const SampleBannerState&) = default;
};

struct SourceRowState {
    std::string name{};  // identity
    std::string symbol = "exclamationmark.triangle.fill";
    PaletteToken tone = PaletteToken::caution;
    std::string title{};
    std::optional<std::string> recovery{};

    friend bool operator==(const SourceRowState&, const SourceRowState&) = default;
};

struct TodayStatState {
    std::string value{};
    std::string label{};
    PaletteToken tone = PaletteToken::goldBright;
    bool isMuted = false;

    friend bool operator==(const TodayStatState&, const TodayStatState&) = default;
};

struct NextRowState {
    std::string rule = "Next";
    std::string time{};
    std::string title{};
    std::optional<std::string> detail{};
    std::optional<std::string> countdown{};
    PaletteToken countdownTone = PaletteToken::textTertiary;

    friend bool operator==(const NextRowState&, const NextRowState&) = default;
};

// The four counts with, below them, the focus card and music slots and the
// next commitment. Company mode does not narrow the counts.
struct DayCountsState {
    std::array<TodayStatState, 4> stats{};
    std::optional<std::string> companyFootnote{};
    std::optional<NextRowState> next{};

    friend bool operator==(const DayCountsState&, const DayCountsState&) = default;
};

struct LevelChipState {
    std::optional<InterruptionLevel> level{};  // none: "All"
    std::string title{};
    PaletteToken tint = PaletteToken::textSecondary;
    bool hasDot = false;
    int count = 0;
    bool isSelected = false;
    std::string help{};

    friend bool operator==(const LevelChipState&, const LevelChipState&) = default;
};

struct BriefSectionState {
    BriefSection section = BriefSection::mattersToday;
    std::string title{};
    std::vector<BriefItemCardState> cards{};

    friend bool operator==(const BriefSectionState&, const BriefSectionState&) = default;
};

struct MessageCardState {
    std::string title{};
    std::string sentence{};
    std::optional<std::string> footnote{};

    friend bool operator==(const MessageCardState&, const MessageCardState&) = default;
};

struct HeldBackListState {
    HeldBackHeadingState heading{};
    std::vector<BriefItemCardState> cards{};

    friend bool operator==(const HeldBackListState&, const HeldBackListState&) = default;
};

struct CorrectionRowState {
    std::string id{};
    std::string time{};
    std::string summary{};

    friend bool operator==(const CorrectionRowState&, const CorrectionRowState&) = default;
};

struct CorrectionsState {
    std::string title = "Recorded corrections";
    std::string subtitle =
        "Written to the Vault for weekly calibration. Orvel does not treat one override as a permanent preference.";
    std::vector<CorrectionRowState> rows{};

    friend bool operator==(const CorrectionsState&, const CorrectionsState&) = default;
};

// The whole Today column: each block with its condition already decided,
// in the order of `blocks`.
struct TodayState {
    std::vector<TodayBlock> blocks{};
    TodayHeaderState header{};
    std::optional<AssemblingState> assembling{};
    std::optional<TodayFailureBanner> failure{};
    std::optional<SampleBannerState> sample{};
    std::vector<SourceRowState> sources{};
    std::optional<DayCountsState> counts{};
    std::optional<HeldBackNoteState> heldBackNote{};
    std::vector<LevelChipState> chips{};
    std::optional<std::string> filterDescription{};
    std::vector<BriefSectionState> sections{};
    std::optional<MessageCardState> companyEmpty{};
    std::optional<HeldBackListState> heldBackList{};
    std::optional<MessageCardState> empty{};
    std::optional<CorrectionsState> corrections{};

    bool has(TodayBlock block) const;
    friend bool operator==(const TodayState&, const TodayState&) = default;
};

struct TodayInputs {
    const DailyBrief& brief;
    bool hasLoaded = true;  // false until the first build has finished
    const std::optional<OrvelFailure>& lastFailure;
    const std::vector<OrvelEvent>& recentEvents;
    const std::optional<CompanyLens>& lens;
    const OfficeDirectory& offices;
    const TodayViewState& view;
    Instant now{};
    const Calendar& calendar;
};

TodayState presentToday(const TodayInputs& in);

// The brief's items split by the lens in force; every item shown outside
// company mode. Another company's critical item crosses the lens.
Lensed<BriefItem> lensedItems(const std::vector<BriefItem>& items, const std::optional<CompanyLens>& lens,
                              const OfficeDirectory& offices);

// "in 1h 15m", "in 59m"; none once the next commitment began a minute ago.
std::optional<std::string> countdownText(std::optional<int> minutes);

}  // namespace orvel
