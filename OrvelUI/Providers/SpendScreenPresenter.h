/*
 * Declares what the spend screen is given and the plain values it draws, joined by
 * presentSpendScreen. The state types hold ready text, tones and fractions, so a view needs no
 * money or date rules of its own. Each state type compares member by member, nested ones included,
 * so two pages can be compared whole and a newly added member takes part by itself.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelIntelligence/ModelRouter/SpendReport.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// What the spend screen reads of the shared spend model.
struct SpendScreenInput {
    // The report counts only under read and the message only under unreadable; the figures for
    // today are used under all three.
    enum class Kind { read, unreadable, waitingForVault };
    Kind kind = Kind::waitingForVault;
    std::optional<SpendReport> report{};  // read
    std::string message{};                // unreadable
    std::int64_t spentTodayMinorUnits = 0;
    // None means no cap, which is different from a cap of zero: the first shows "None", the second
    // a formatted amount.
    std::optional<std::int64_t> dailyCapMinorUnits{};
    std::int64_t unpricedCallsToday = 0;
    std::optional<std::int64_t> unpricedCallLimit{};
    // Shares of the two allowances, 1.0 being all of it; they may run past 1.0, and none means
    // there is no bar to draw.
    std::optional<double> capUsed{};
    std::optional<double> unpricedUsed{};
    std::string capProvenance{};
    // Shown in the order given, so the calls that matter most belong at the front; only the
    // leading ones get a row.
    std::vector<SpendCall> trimmedCalls{};
};

struct SpendStatState {
    std::string value{};
    std::string label{};
    PaletteToken tone = PaletteToken::goldBright;
    // Set for a figure that is zero, such as nothing spent today; the cap is never muted.
    bool isMuted = false;

    friend bool operator==(const SpendStatState&, const SpendStatState&) = default;
};

struct SpendBarState {
    // May lie outside 0…1; capBarWidth brings it into range for drawing.
    double fraction = 0;
    PaletteToken tone = PaletteToken::gold;

    friend bool operator==(const SpendBarState&, const SpendBarState&) = default;
};

struct SpendTrimmedRow {
    std::string summary{};
    // None when the call's accounting holds no window.
    std::optional<std::string> window{};
    std::string when{};

    friend bool operator==(const SpendTrimmedRow&, const SpendTrimmedRow&) = default;
};

struct SpendGroupRow {
    std::string label{};
    // None when every call of the group was priced.
    std::optional<ChipState> unpriced{};
    std::string calls{};
    std::string money{};
    PaletteToken moneyTone = PaletteToken::goldBright;

    friend bool operator==(const SpendGroupRow&, const SpendGroupRow&) = default;
};

struct SpendTable {
    std::string title{};
    std::vector<SpendGroupRow> rows{};  // none: "No calls this month."

    friend bool operator==(const SpendTable&, const SpendTable&) = default;
};

struct SpendRecentRow {
    std::string id{};
    std::string provider{};
    std::optional<ChipState> destination{};
    std::string cost{};
    PaletteToken costTone = PaletteToken::textSecondary;
    std::string summary{};
    std::string when{};

    friend bool operator==(const SpendRecentRow&, const SpendRecentRow&) = default;
};

struct SpendMonthState {
    SectionHeading heading{};
    SpendStatState money{};
    SpendStatState calls{};
    std::optional<std::string> unpricedSentence{};
    std::string provenance{};
    std::string readAt{};
    SpendTable byProvider{};
    SpendTable byOffice{};
    std::string tablesNote{};
    std::vector<SpendRecentRow> recent{};  // none: "No model calls are recorded this month."

    friend bool operator==(const SpendMonthState&, const SpendMonthState&) = default;
};

struct SpendScreenState {
    // Today.
    SectionHeading todayHeading{};
    // None leaves the card untinted; set once either the money or the unpriced count nears its
    // limit.
    std::optional<PaletteToken> todayTint{};
    SpendStatState spent{};
    SpendStatState cap{};
    std::optional<std::string> noCap{};  // in place of the bar
    std::optional<SpendBarState> capBar{};
    // Empty whenever noCap is set, since there is no remainder to state.
    std::string capLeft{};
    std::string unpricedCount{};
    PaletteToken unpricedTone = PaletteToken::textSecondary;
    std::optional<SpendBarState> unpricedBar{};
    std::string unpricedExplanation{};
    std::string capProvenance{};

    // Context window.
    SectionHeading contextHeading{};
    bool showsContext = false;  // only once the month is read
    std::optional<std::string> trimmedCount{};  // with the rows; none: the no-trim label
    std::vector<SpendTrimmedRow> trimmed{};
    std::string trimNote{};

    // Set only by a read that brought a report; otherwise unreadable or waiting tells why it is
    // missing.
    std::optional<SpendMonthState> month{};
    std::optional<std::string> unreadable{};  // the journal's message
    bool waiting = false;

    friend bool operator==(const SpendScreenState&, const SpendScreenState&) = default;
};

// Depends only on its two arguments: the times come from the input and the calendar formats them,
// so equal input gives an equal page.
SpendScreenState presentSpendScreen(const SpendScreenInput& input, const Calendar& calendar);

// The filled width of a bar: the share clamped to 0…1 (undefined as 0),
// never narrower than 2 points.
double capBarWidth(double fraction, double width);

}  // namespace orvel
