/*
 * Turns a daily brief, the refresh state and the current time into display-ready strings and tones
 * for the menu-bar panel. Without a brief, or without its highlights, default highlights feed the
 * counts, and the next commitment appears only when both its title and its time are set. The
 * current time is passed in, so the relative wording and the caution tone are measured from the
 * same moment.
 */
#include "OrvelUI/Shell/MenuBarPresenter.h"

#include <cmath>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// A 0 or a dash takes the tertiary tone even when the cell has a tone of its own, so a dash under
// Focus is not drawn as vital.
CountCellState cell(std::string value, std::string label, std::optional<PaletteToken> own) {
    const bool empty = value == "0" || value == "\u2014";
    return {std::move(value), std::move(label),
            empty ? PaletteToken::textTertiary : own.value_or(PaletteToken::goldBright)};
}

}  // namespace

std::string relativeTime(Instant at, Instant now) {
    const double seconds = at - now;
    // Part minutes are cut off, not rounded, in both directions: 59 seconds before or after gives
    // "now", while 3900 seconds ahead gives 65 minutes and so "in 1h 5m".
    const auto minutes = static_cast<long long>(std::trunc(std::abs(seconds) / 60));
    if (minutes == 0) return "now";
    std::string amount;
    if (minutes >= 60) {
        amount = std::to_string(minutes / 60);
        amount += 'h';
        if (minutes % 60 != 0) {
            amount += ' ';
            amount += std::to_string(minutes % 60);
            amount += 'm';
        }
    } else {
        amount = std::to_string(minutes);
        amount += " min";
    }
    return seconds > 0 ? "in " + amount : amount + " ago";
}

MenuBarState presentMenuBar(const DailyBrief* brief, const std::optional<std::string>& sinceLastRefresh,
                            bool isRefreshing, Instant now, const Calendar& calendar) {
    MenuBarState out;
    // The locale's own arrangement of weekday, abbreviated month and day.
    out.date = formatSkeleton(brief ? brief->date : now, "EEEEMMMd", calendar);
    if (sinceLastRefresh) out.updated = "Updated " + *sinceLastRefresh;
    const BriefHighlights highlights = brief && brief->highlights ? *brief->highlights : BriefHighlights{};
    if (highlights.nextTitle && highlights.nextAt) {
        // At 15 minutes or fewer the tone is caution; at 16, or when no minutes are given, it
        // stays tertiary.
        const auto minutes = highlights.minutesUntilNext(now);
        out.next = NextCommitmentState{formatShortTime(*highlights.nextAt, calendar), *highlights.nextTitle,
                                       relativeTime(*highlights.nextAt, now),
                                       minutes && *minutes < 16 ? PaletteToken::caution : PaletteToken::textTertiary};
    }
    out.counts = {cell(std::to_string(highlights.meetingsLeft), "Left", std::nullopt),
                  cell(std::to_string(highlights.peopleWaiting), "Waiting",
                       highlights.peopleWaiting >= 1 ? std::optional(PaletteToken::caution) : std::nullopt),
                  cell(std::to_string(highlights.dueToday), "Due", std::nullopt),
                  cell(highlights.focusDescription(), "Focus", PaletteToken::vital)};
    if (brief) {
        std::vector<std::string> names;
        for (const auto& source : brief->unhealthySources()) names.push_back(source.sourceName);
        if (!names.empty()) out.sourcesNotCurrent = text::conjunctionList(names) + " not current";
    }
    out.refreshEnabled = !isRefreshing;
    return out;
}

}  // namespace orvel
