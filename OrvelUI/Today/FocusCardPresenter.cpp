/*
 * Turns a reading of the focus model into the words, tints and presets of the focus card. Without
 * a running block, presentFocusCard fills the idle fields, asking focusGapOffer for the first free
 * gap and lastBlockSentence for the block that ended last. With one, it fills the running fields
 * and leaves the idle ones at their defaults. focusCountdown stands apart because its result
 * changes with the current time, which presentFocusCard is not given.
 */
#include "OrvelUI/Today/FocusCardPresenter.h"

#include <cmath>

namespace orvel {

namespace {

const char* const kDoNotDisturb = "It cannot touch Do Not Disturb \u2014 Orvel has no way to set that.";

}  // namespace

std::optional<std::string> lastBlockSentence(const FocusSession& ended, const std::vector<InterruptionLevel>& heldBack) {
    if (!ended.endedAt()) return std::nullopt;
    const auto planned = std::to_string(ended.plannedMinutes());
    std::string out;
    // Ending at or after the planned end counts as a full run: a 50-minute block stopped at minute
    // 12 reads "12 of 50 minutes", one ended right on time reads "its 50 minutes".
    if (*ended.endedAt() < ended.plannedEnd()) {
        out = "Your last block ran " + std::to_string(ended.elapsedMinutes(*ended.endedAt())) + " of " + planned +
              " minutes.";
    } else {
        out = "Your last block ran its " + planned + " minutes.";
    }
    const auto n = heldBack.size();
    if (n == 0)
        out += " Nothing was held back.";
    else
        out += " " + std::to_string(n) + " interruption" + (n == 1 ? "" : "s") + " held back, still on your brief.";
    return out;
}

std::optional<FocusGapOffer> focusGapOffer(const std::vector<FocusWindow>& windows, const Calendar& calendar) {
    const FocusWindow* first = nullptr;
    // The list need not be sorted. The strict comparison keeps the earlier entry when two windows
    // start together.
    for (const auto& w : windows)
        if (!first || w.interval.start < first->interval.start) first = &w;
    if (!first) return std::nullopt;
    // Rounded down so the offered block fits inside the gap: 45 minutes 50 seconds gives 45.
    const int minutes = static_cast<int>(std::floor(first->interval.duration / 60.0));
    return FocusGapOffer{minutes, "Hold your " + std::to_string(minutes) + "-minute gap, " +
                                      formatShortTime(first->interval.start, calendar) + "\u2013" +
                                      formatShortTime(first->interval.end(), calendar)};
}

std::string focusCountdown(Instant plannedEnd, Instant now) {
    const double left = plannedEnd - now;
    // A moment past the end makes the remainder negative and lands here too. From one minute up
    // the count is rounded up: 61 seconds reads "2 min", and 59 and a half minutes becomes 60 and
    // reads "1 hr".
    if (left < 60) return "under a minute";
    const auto minutes = static_cast<long long>(std::ceil(left / 60.0));
    if (minutes < 60) return std::to_string(minutes) + " min";
    const auto rest = minutes % 60;
    return std::to_string(minutes / 60) + " hr" + (rest ? " " + std::to_string(rest) + " min" : std::string());
}

FocusCardState presentFocusCard(const FocusCardInput& in, const Calendar& calendar) {
    FocusCardState s;
    if (!in.running) {
        s.presets.assign(std::begin(focusPresetMinutes), std::end(focusPresetMinutes));
        s.gap = focusGapOffer(in.windows, calendar);
        s.explanation = in.musicName ? "Starts \u201C" + *in.musicName +
                                           "\u201D, stops Orvel interrupting you, and writes the block down. " +
                                           kDoNotDisturb
                                     : std::string("Stops Orvel interrupting you and writes the block down. ") +
                                           kDoNotDisturb;
        s.rejection = in.rejection;
        if (in.lastEnded) s.lastBlockSentence = lastBlockSentence(*in.lastEnded, in.lastHeldBack);
        return s;
    }
    const auto& block = *in.running;
    s.isRunning = true;
    s.tint = PaletteToken::vital;
    s.untilText = "until " + formatShortTime(block.plannedEnd(), calendar);
    s.plannedEnd = block.plannedEnd();
    if (block.intention()) s.intention = "\u201C" + *block.intention() + "\u201D";
    s.scopeSentence = block.scopeSentence();
    s.heldSentence = in.heldSentence;
    // The colour depends on the first word of the sentence FocusSessionModel::heldSentence gives
    // for an empty list. Rewording that sentence would show an empty count in the caution colour.
    s.heldColor = in.heldSentence.starts_with("Nothing") ? PaletteToken::textTertiary : PaletteToken::caution;
    s.outsideHoursSentence = block.outsideHoursSentence();
    if (in.isPlaying && in.musicName)
        s.musicLine = *in.musicName +
                      " is playing. It carries on after the block ends \u2014 Orvel holds the time, not the stereo.";
    return s;
}

}  // namespace orvel
