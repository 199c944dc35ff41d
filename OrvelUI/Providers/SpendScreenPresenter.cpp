/*
 * Turns one SpendScreenInput into the finished wording, tones and bars of the spend screen, with
 * no state kept between calls. The cards for today and the fixed context texts are filled whatever
 * the read gave; the input's kind then decides whether the month, a failure message or the waiting
 * flag joins them. Amounts stay in whole minor units until they are formatted, and shares arrive
 * already worked out, with 1.0 as the full allowance.
 */
#include "OrvelUI/Providers/SpendScreenPresenter.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Support/Money.h"

namespace orvel {

namespace {

// The share from which a bar, count or card turns to the caution tone; 0.8 itself counts as near.
constexpr double nearShare = 0.8;

// A missing share is never near, so an allowance without a limit raises no caution; an undefined
// share compares false as well.
bool near(const std::optional<double>& share) { return share && *share >= nearShare; }

// Only adds an "s", so it suits words with a regular plural: 1 gives "call", 0 and 2 give "calls".
std::string plural(std::int64_t n, const std::string& one) { return one + (n == 1 ? "" : "s"); }

std::string dateAndTime(Instant t, const Calendar& calendar) {
    return formatDate(t, DateStyle::medium, DateStyle::shortStyle, calendar);
}

// Makes one row per group in the order given; no groups leave the rows empty, and the table still
// has its title.
SpendTable table(std::string title, const std::vector<SpendGroup>& groups) {
    SpendTable out{std::move(title), {}};
    for (const auto& g : groups) {
        SpendGroupRow row;
        row.label = g.label;
        // The chip appears only when something went unpriced, so a fully priced group carries no
        // "0 not priced".
        if (g.total.unpricedCalls >= 1)
            row.unpriced = ChipState{std::to_string(g.total.unpricedCalls) + " not priced", PaletteToken::caution, false};
        row.calls = std::to_string(g.total.calls()) + " " + plural(g.total.calls(), "call");
        row.money = g.total.money();
        // A group whose money is zero is dimmed even when it has calls, as with free or unpriced
        // ones.
        row.moneyTone = g.total.minorUnits != 0 ? PaletteToken::goldBright : PaletteToken::textTertiary;
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace

double capBarWidth(double fraction, double width) {
    // Clamping holds an overspent bar inside its track: over a width of 200, a fraction of 1.7
    // fills 200, 0.25 fills 50, and 0.005 would fill 1 but is raised to 2.
    double share = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    return std::max(2.0, width * share);
}

SpendScreenState presentSpendScreen(const SpendScreenInput& in, const Calendar& calendar) {
    SpendScreenState s;
    s.todayHeading = {"Today",
                      "Checked before every call. On-device models are free and keep working after the ceiling is "
                      "reached."};
    // Either allowance running low tints the whole card, while each bar judges only its own share:
    // at 0.3 of the cap and 0.9 of the unpriced limit, the card and the unpriced bar turn caution
    // and the cap bar stays gold.
    if (near(in.capUsed) || near(in.unpricedUsed)) s.todayTint = PaletteToken::caution;
    s.spent = {formatDollars(in.spentTodayMinorUnits), "Spent today", PaletteToken::goldBright,
               in.spentTodayMinorUnits == 0};
    s.cap = {in.dailyCapMinorUnits ? formatDollars(*in.dailyCapMinorUnits) : "None", "Daily cap",
             in.dailyCapMinorUnits ? PaletteToken::goldBright : PaletteToken::caution, false};
    // The bar needs both the share and the amount; past this test both optionals can be read.
    if (!in.capUsed || !in.dailyCapMinorUnits) {
        s.noCap = "No cap is set, so nothing here will stop a paid model from being called.";
    } else {
        // The fraction is passed on unclamped; capBarWidth limits it when the width is worked out.
        s.capBar = SpendBarState{*in.capUsed, near(in.capUsed) ? PaletteToken::caution : PaletteToken::gold};
        // Spending can pass the cap, so the remainder stops at zero: a cap of 500 with 620 spent
        // leaves 0, not -120.
        const auto left = std::max<std::int64_t>(0, *in.dailyCapMinorUnits - in.spentTodayMinorUnits);
        s.capLeft = formatDollars(left) + " left before Orvel stops calling paid models today.";
    }
    // With a limit this reads like "12 of 50 today", without one "12 today".
    s.unpricedCount = in.unpricedCallLimit ? std::to_string(in.unpricedCallsToday) + " of " +
                                                 std::to_string(*in.unpricedCallLimit) + " today"
                                           : std::to_string(in.unpricedCallsToday) + " today";
    s.unpricedTone = near(in.unpricedUsed) ? PaletteToken::caution : PaletteToken::textSecondary;
    if (in.unpricedUsed)
        s.unpricedBar = SpendBarState{*in.unpricedUsed, near(in.unpricedUsed) ? PaletteToken::caution : PaletteToken::cool};
    s.unpricedExplanation =
        "An endpoint somebody else operates charges whatever they charge, and Orvel has no rate card to consult. It "
        "will not invent one — so those calls are counted rather than valued, and the count is capped alongside the "
        "money. ";
    if (!in.unpricedCallLimit) s.unpricedExplanation += "With no daily budget set, they are not capped either.";
    s.capProvenance = in.capProvenance;

    s.contextHeading = {"Context window", "How much of each model's reading capacity a request actually used."};
    s.trimNote = "The budget is what Orvel told the assembler to fit inside; the window is what the model would have "
                 "accepted. Nearly every trim is the first, not the second — raise the budget before reaching for a "
                 "bigger model.";

    // Ends with just one of waiting, unreadable or month set.
    switch (in.kind) {
        case SpendScreenInput::Kind::waitingForVault:
            s.waiting = true;
            break;
        case SpendScreenInput::Kind::unreadable:
            s.unreadable = in.message;
            break;
        case SpendScreenInput::Kind::read: {
            // A read that brought no report counts as still waiting, which also guards the
            // dereference below.
            if (!in.report) {
                s.waiting = true;
                break;
            }
            const auto& r = *in.report;
            s.showsContext = true;
            if (!in.trimmedCalls.empty()) {
                // The count covers every trimmed call, while the rows stop at the first five:
                // seven calls give "7 calls" above five rows.
                const auto n = static_cast<std::int64_t>(in.trimmedCalls.size());
                s.trimmedCount = std::to_string(n) + " " + plural(n, "call") + " answered on less than Orvel gathered.";
                for (std::size_t i = 0; i < in.trimmedCalls.size() && i < 5; ++i) {
                    const auto& call = in.trimmedCalls[i];
                    SpendTrimmedRow row{call.summary, std::nullopt,
                                        dateAndTime(call.occurredAt, calendar) + " · from the audit trail"};
                    // The row keeps no window text when the call's accounting has none.
                    if (call.accounting.window) row.window = call.accounting.window->summary();
                    s.trimmed.push_back(std::move(row));
                }
            }
            SpendMonthState m;
            m.heading = {"This month",
                         "Since " + formatDate(r.monthStart, DateStyle::medium, DateStyle::none, calendar) + "."};
            m.money = {r.thisMonth.money(), "Month to date", PaletteToken::goldBright, r.thisMonth.minorUnits == 0};
            m.calls = {std::to_string(r.thisMonth.calls()), "Model calls", PaletteToken::textSecondary,
                       r.thisMonth.calls() == 0};
            m.unpricedSentence = r.thisMonth.unpricedSentence();
            m.provenance = r.provenance();
            // Only the time of day, formatted once and used in both sentences below so that they
            // name the same moment.
            const auto readAt = formatDate(r.readAt, DateStyle::none, DateStyle::shortStyle, calendar);
            m.readAt = "Read at " + readAt + ".";
            m.byProvider = table("By provider", r.byProvider);
            m.byOffice = table("By office", r.byOffice);
            m.tablesNote = "Both tables are the same month, from the same read at " + readAt + ".";
            // Takes the first twelve in the report's own order; nothing is sorted here, so whoever
            // fills the report decides which calls are shown.
            for (std::size_t i = 0; i < r.recentCalls.size() && i < 12; ++i) {
                const auto& call = r.recentCalls[i];
                SpendRecentRow row;
                row.id = call.id;
                row.provider = call.provider;
                if (call.destination) row.destination = ChipState{*call.destination, PaletteToken::textSecondary, false};
                row.cost = call.accounting.costSentence();
                // An unknown cost is marked by tone as well as by its sentence, so it does not
                // pass for an ordinary amount.
                row.costTone = call.accounting.costIsUnknown ? PaletteToken::caution : PaletteToken::textSecondary;
                row.summary = call.summary;
                row.when = dateAndTime(call.occurredAt, calendar);
                m.recent.push_back(std::move(row));
            }
            s.month = std::move(m);
            break;
        }
    }
    return s;
}

}  // namespace orvel
