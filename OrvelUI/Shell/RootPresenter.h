#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

struct SidebarRow {
    OrvelSection section{};
    std::string title{};
    std::string symbol{};
    bool selected = false;
    std::optional<std::string> shortcut{};  // "Ctrl+F" for Search

    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

struct SidebarGroupRows {
    std::string title{};
    std::vector<SidebarRow> rows{};

    friend bool operator==(const SidebarGroupRows&, const SidebarGroupRows&) = default;
};

struct ToolbarButtonState {
    std::string label{};
    std::string symbol{};
    bool enabled = false;
    std::string help{};
    std::string shortcut{};

    friend bool operator==(const ToolbarButtonState&, const ToolbarButtonState&) = default;
};

// The band over every screen while the owner is inside a company.
struct CompanyBandState {
    std::string chip = "Inside";  // a filled gold chip
    std::string name{};
    std::optional<std::string> role{};  // none when the lens has no role
    std::string since{};                // "since 9:00 AM": the moment of entering
    std::string leaveLabel = "Leave";
    std::string leaveShortcut{};
    std::string leaveHelp{};
    std::string explanation{};

    friend bool operator==(const CompanyBandState&, const CompanyBandState&) = default;
};

// Everything the main window shows around the section's screen.
struct RootViewState {
    std::string headerTitle{};
    std::string headerSubtitle{};
    PaletteToken headerSubtitleTone = PaletteToken::textTertiary;
    std::optional<CompanyBandState> band{};
    std::vector<SidebarGroupRows> groups{};
    std::string windowTitle{};
    ToolbarButtonState back{};
    ToolbarButtonState forward{};
    std::string footerTitle{};
    std::string footerDetail{};
    OrvelSection section = OrvelSection::chiefOfStaff;

    friend bool operator==(const RootViewState&, const RootViewState&) = default;
};

// Leaves company mode. Ctrl+Esc is taken by some desktops (it opens the
// system monitor on KDE Plasma), so the window would never see it there.
inline constexpr const char* leaveCompanyShortcut = "Ctrl+Shift+L";

RootViewState presentRoot(const NavigatorState& navigator, const CompanyModeState& mode,
                          const Calendar& calendar = Calendar::current());

// What a section or settings pane shows until its own screen exists.
struct PlaceholderContent {
    std::string title{};
    std::string explanation{};
    std::string arrivingIn{};
    std::string chip = "Not built yet";

    friend bool operator==(const PlaceholderContent&, const PlaceholderContent&) = default;
};

// The placeholder of a section whose screen is not in this build; none for
// the sections this build draws itself (Settings).
std::optional<PlaceholderContent> placeholderFor(OrvelSection section);

}  // namespace orvel
