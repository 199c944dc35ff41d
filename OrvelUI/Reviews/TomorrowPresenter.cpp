/*
 * Turns a tomorrow brief into the strings, figures and rows its screen shows. It reads totals from
 * the brief's own methods and formats times with the calendar passed in, keeping no state.
 */
#include "OrvelUI/Reviews/TomorrowPresenter.h"

#include "OrvelUI/Reviews/ReviewText.h"
#include "OrvelUI/Support/SourceLine.h"

namespace orvel {

TomorrowScreenState presentTomorrow(const TomorrowBrief& b, const OfficeDirectory& offices, const Calendar& calendar) {
    TomorrowScreenState out;
    out.eyebrow = formatSkeleton(b.date, "EEEEMMMMd", calendar);
    out.summary = b.summary();
    for (const auto& h : b.unhealthySources())
        out.incomplete.push_back(sourceLine(h));

    const auto count = b.commitments.size();
    const int committed = b.committedMinutes();
    const int gap = b.longestGapMinutes();
    const auto first = b.firstCommitment();
    // At 360 committed minutes the figure reads "6h" in caution; at 359 it reads "5h 59m" in gold.
    // A gap of 89 sets its last flag, 90 does not.
    out.figures = {
        {std::to_string(count), count == 1 ? "Commitment" : "Commitments", PaletteToken::goldBright, count == 0},
        {durationText(committed), "Committed", committed >= 360 ? PaletteToken::caution : PaletteToken::goldBright,
         committed == 0},
        {durationText(gap), "Longest gap", PaletteToken::vital, gap < 90},
        {first ? formatShortTime(first->start, calendar) : "—", "Starts", PaletteToken::goldBright, !first},
    };
    out.due = b.dueTomorrow;
    out.nothingScheduled = b.commitments.empty();
    for (const auto& c : b.commitments) {
        // The last row is recognised by id, so ids must differ for `ruleAfter` to be true on each
        // earlier row.
        TomorrowScreenState::Row row{c.id, c.isAllDay ? "All day" : formatShortTime(c.start, calendar), c.title,
                                     std::nullopt, c.id != b.commitments.back().id};
        if (!c.isAllDay) row.detail = std::to_string(c.minutes()) + " min · " + offices.name(c.office);
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace orvel
