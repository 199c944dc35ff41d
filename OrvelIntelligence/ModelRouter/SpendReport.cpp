/*
 * Words the spending figures for display. Amounts go through the shared dollar formatter, and the
 * sentences adapt to singular and plural counts and leave out what does not apply.
 */
#include "OrvelIntelligence/ModelRouter/SpendReport.h"

#include <fmt/format.h>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Money.h"

namespace orvel {

std::string SpendTotal::money() const { return formatDollars(minorUnits); }

std::optional<std::string> SpendTotal::unpricedSentence() const {
    if (unpricedCalls <= 0) return std::nullopt;
    return fmt::format("Plus {} {} Orvel cannot price.", unpricedCalls, unpricedCalls == 1 ? "call" : "calls");
}

std::string SpendReport::provenance() const {
    // The count covers only calls with accounting, priced or not. With callsRead 1 and
    // callsWithoutAccounting 2, this part says "1 model call" and the last sentence says "2 calls
    // were".
    auto text = fmt::format("Read from the Orvel journal — {} model {} since {}.", callsRead,
                            callsRead == 1 ? "call" : "calls",
                            formatDate(monthStart, DateStyle::medium, DateStyle::none, Calendar::current()));
    if (mayBeIncomplete) text += " Older calls exist beyond the window Orvel read, so the month is a floor.";
    if (callsWithoutAccounting > 0)
        text += fmt::format(" {} {} recorded before Orvel kept per-call costs and cannot be counted.",
                            callsWithoutAccounting, callsWithoutAccounting == 1 ? "call was" : "calls were");
    return text;
}

}  // namespace orvel
