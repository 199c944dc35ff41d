#pragma once

#include <optional>
#include <string>
#include <vector>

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

struct CompanyBandState {
    std::string title{};   // "Inside " + the company's name
    std::string detail{};  // the owner's role, may be empty
    std::string leaveLabel{};
    std::string leaveHelp{};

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

RootViewState presentRoot(const NavigatorState& navigator, const CompanyModeState& mode);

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
