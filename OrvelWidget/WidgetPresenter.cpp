/*
 * Turns an entry into the plain strings, colours and layout a widget draws. presentWidget picks
 * the layout from the family, then fills the header, the next commitment or its fallback, and the
 * row of cells. Nothing is kept between calls, so the same arguments and locale give the same
 * result.
 */
#include "OrvelWidget/WidgetPresenter.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace orvel {

namespace {

WidgetCell cell(std::string value, bool hasTint, PaletteToken tint, std::string label) {
    PaletteToken color = hasTint ? tint : PaletteToken::goldBright;
    if (value == "0" || value == "\u2014") color = PaletteToken::textTertiary;
    return {std::move(value), std::move(label), color};
}

}  // namespace

std::string relativeDistance(Instant target, Instant now, const Calendar& calendar) {
    const double seconds = target - now;
    // Cuts toward zero, so 119 seconds count as 1 minute. The larger units are cut the same way:
    // 1,500 minutes pass the 1,440 of a day and give 1 day.
    const double minutes = std::trunc(seconds / 60);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(calendar.locale().c_str()), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_MINUTE;
    double amount = minutes;
    if (std::fabs(minutes) >= 60 * 24) {
        unit = UDAT_REL_UNIT_DAY;
        amount = std::trunc(minutes / (60 * 24));
    } else if (std::fabs(minutes) >= 60) {
        unit = UDAT_REL_UNIT_HOUR;
        amount = std::trunc(minutes / 60);
    }
    icu::UnicodeString out;
    // ICU reads the sign of a zero as past or future. A target 30 seconds ago truncates to -0.0,
    // which this turns into plain 0.0 so that it is not worded as past.
    formatter.formatNumeric(amount == 0 ? 0.0 : amount, unit, out, status);
    if (U_FAILURE(status)) return {};
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

WidgetViewState presentWidget(const OrvelEntry& entry, WidgetFamily family, Instant now, const Calendar& calendar) {
    WidgetViewState state;
    if (!entry.snapshot) {
        state.layout = WidgetViewState::Layout::empty;
        state.emptyText = "Open Orvel to fill this in.";
        return state;
    }
    const auto& s = *entry.snapshot;
    const bool compact = family == WidgetFamily::small;
    state.layout = compact ? WidgetViewState::Layout::small : WidgetViewState::Layout::medium;

    if (s.isStale(entry.date)) {
        state.headerLabel = s.age(entry.date);
        state.headerColor = PaletteToken::caution;
    } else {
        state.headerLabel = "ORVEL";
        state.headerColor = PaletteToken::goldDim;
    }
    state.showsBlindSymbol = s.isBlind();

    // A title without a time, or a time without a title, counts as no next commitment and goes to
    // the fallback.
    if (s.nextTitle && s.nextAt) {
        state.next = WidgetNext{formatSkeleton(*s.nextAt, "jmm", calendar), *s.nextTitle,
                                relativeDistance(*s.nextAt, now, calendar), compact ? 2 : 1};
    } else if (compact) {
        state.fallback = s.isBlind() ? "Nothing visible" : "Nothing left today";
        state.fallbackColor = PaletteToken::text;
    } else if (s.opening) {
        state.fallback = *s.opening;
        state.fallbackColor = PaletteToken::textSecondary;
    }

    state.cells.push_back(cell(std::to_string(s.meetingsLeft), false, PaletteToken::goldBright, "left"));
    state.cells.push_back(cell(std::to_string(s.peopleWaiting), s.peopleWaiting >= 1, PaletteToken::caution, "waiting"));
    state.cells.push_back(cell(std::to_string(s.dueToday), false, PaletteToken::goldBright, "due"));
    if (!compact) state.cells.push_back(cell(s.focusDescription(), true, PaletteToken::vital, "focus"));
    return state;
}

}  // namespace orvel
