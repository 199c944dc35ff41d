#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelWidget/OrvelProvider.h"

namespace orvel {

enum class WidgetFamily { small, medium };

// One figure of the stat row: the value over its label.
struct WidgetCell {
    std::string value{};
    std::string label{};  // drawn in capitals
    PaletteToken color = PaletteToken::goldBright;

    friend bool operator==(const WidgetCell&, const WidgetCell&) = default;
};

// The next commitment: its time, title and distance from now.
struct WidgetNext {
    std::string time{};
    std::string title{};
    std::string distance{};
    int titleLines = 1;  // 2 in the small size, 1 in the medium

    friend bool operator==(const WidgetNext&, const WidgetNext&) = default;
};

// Everything the widget window draws for one entry.
struct WidgetViewState {
    enum class Layout { empty, small, medium };

    Layout layout = Layout::empty;
    std::string emptyText{};  // the empty state's only line
    std::string headerLabel{};
    PaletteToken headerColor = PaletteToken::goldDim;
    bool showsBlindSymbol = false;  // "eye.slash" in the caution colour
    std::optional<WidgetNext> next{};
    // Without a next commitment: "Nothing left today" or "Nothing visible"
    // in the small size, the opening line (or nothing) in the medium one.
    std::optional<std::string> fallback{};
    PaletteToken fallbackColor = PaletteToken::text;
    std::vector<WidgetCell> cells{};

    friend bool operator==(const WidgetViewState&, const WidgetViewState&) = default;
};

// `now` counts the distance to the next commitment; the entry's date judges
// the snapshot's age.
WidgetViewState presentWidget(const OrvelEntry& entry, WidgetFamily family, Instant now, const Calendar& calendar);

// "in 25 minutes", "2 hours ago": the locale's relative form, to the minute.
std::string relativeDistance(Instant target, Instant now, const Calendar& calendar);

}  // namespace orvel
