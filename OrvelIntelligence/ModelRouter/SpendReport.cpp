#include "OrvelIntelligence/ModelRouter/SpendReport.h"

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Money.h"

namespace orvel {

std::string SpendTotal::money() const { return formatDollars(minorUnits); }

std::optional<std::string> SpendTotal::unpricedSentence() const {
    if (unpricedCalls <= 0) return std::nullopt;
    return "Plus " + std::to_string(unpricedCalls) + (unpricedCalls == 1 ? " call" : " calls") +
           " Orvel cannot price.";
}

std::string SpendReport::provenance() const {
    std::string text = "Read from the Orvel journal — " + std::to_string(callsRead) +
                       (callsRead == 1 ? " model call" : " model calls") + " since " +
                       formatDate(monthStart, DateStyle::medium, DateStyle::none, Calendar::current()) + ".";
    if (mayBeIncomplete) text += " Older calls exist beyond the window Orvel read, so the month is a floor.";
    if (callsWithoutAccounting > 0)
        text += " " + std::to_string(callsWithoutAccounting) +
                (callsWithoutAccounting == 1 ? " call was" : " calls were") +
                " recorded before Orvel kept per-call costs and cannot be counted.";
    return text;
}

}  // namespace orvel
