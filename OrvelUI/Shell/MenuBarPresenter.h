#pragma once

#include <array>
#include <optional>
#include <string>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

struct CountCellState {
    std::string value{};
    std::string label{};
    PaletteToken tone = PaletteToken::goldBright;

    friend bool operator==(const CountCellState&, const CountCellState&) = default;
};

struct NextCommitmentState {
    std::string time{};      // "9:30 AM"
    std::string title{};
    std::string relative{};  // "in 12 min", "3 min ago"
    PaletteToken relativeTone = PaletteToken::textTertiary;

    friend bool operator==(const NextCommitmentState&, const NextCommitmentState&) = default;
};

// The menu-bar panel: the day at a glance.
struct MenuBarState {
    std::string date{};                    // "Wednesday, Dec 16"
    std::optional<std::string> updated{};  // "Updated just now"
    std::optional<NextCommitmentState> next{};
    std::array<CountCellState, 4> counts{};
    std::optional<std::string> sourcesNotCurrent{};
    bool refreshEnabled = true;
    std::string openLabel = "Open Orvel";
    std::string refreshLabel = "Refresh";
    std::string quitLabel = "Quit";

    friend bool operator==(const MenuBarState&, const MenuBarState&) = default;
};

// `brief` is none until a brief has been built; the panel then shows zeros.
// `sinceLastRefresh` is the refresh coordinator's wording of its last run.
MenuBarState presentMenuBar(const DailyBrief* brief, const std::optional<std::string>& sinceLastRefresh,
                            bool isRefreshing, Instant now, const Calendar& calendar);

// "in 12 min", "in 1h 5m", "now", "3 min ago".
std::string relativeTime(Instant at, Instant now);

}  // namespace orvel
