#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Records/FocusWindow.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

// What the focus card is drawn from: the focus model's reading at the time
// of drawing, the day's free windows and the focus music's state.
struct FocusCardInput {
    std::optional<FocusSession> running;
    std::string heldSentence;
    std::optional<FocusSession> lastEnded;
    std::vector<InterruptionLevel> lastHeldBack;
    std::optional<std::string> rejection;
    std::vector<FocusWindow> windows;
    std::optional<std::string> musicName;  // set when a playlist is saved
    bool isPlaying = false;
};

// The day's first free gap, offered as a block of its whole minutes.
struct FocusGapOffer {
    int minutes = 0;
    std::string label;  // "Hold your 45-minute gap, 2:00 PM–2:45 PM"
    friend bool operator==(const FocusGapOffer&, const FocusGapOffer&) = default;
};

struct FocusCardState {
    bool isRunning = false;
    std::optional<PaletteToken> tint;  // vital while a block runs

    // Idle face.
    std::vector<int> presets;  // 25, 50, 90
    std::optional<FocusGapOffer> gap;
    std::string explanation;
    std::optional<std::string> rejection;
    std::optional<std::string> lastBlockSentence;

    // Running face.
    std::string untilText;  // "until 10:25 AM"
    Instant plannedEnd{};
    std::optional<std::string> intention;  // between curly quotes
    std::string scopeSentence;
    std::string heldSentence;
    PaletteToken heldColor = PaletteToken::textTertiary;
    std::optional<std::string> outsideHoursSentence;
    std::optional<std::string> musicLine;

    friend bool operator==(const FocusCardState&, const FocusCardState&) = default;
};

inline constexpr int focusPresetMinutes[] = {25, 50, 90};

FocusCardState presentFocusCard(const FocusCardInput& input, const Calendar& calendar);

// "Your last block ran 12 of 50 minutes. 2 interruptions held back, still on
// your brief."; none when the block has no end time.
std::optional<std::string> lastBlockSentence(const FocusSession& ended, const std::vector<InterruptionLevel>& heldBack);
// The earliest-starting window (the first of equal starts); none when there is none.
std::optional<FocusGapOffer> focusGapOffer(const std::vector<FocusWindow>& windows, const Calendar& calendar);
// The countdown beside the end clock: "24 min", "1 hr 5 min", "under a minute".
std::string focusCountdown(Instant plannedEnd, Instant now);

}  // namespace orvel
