/*
 * Puts a finished scan into sentences for the owner, using only the counts and the weighing stored
 * in it, so scan must have filled these in first.
 */
#include "OrvelCore/Attention/ConflictScan.h"

namespace orvel {

std::string ConflictScan::sentence() const {
    const auto span = "the next " + std::to_string(horizonDays) + " days";
    const auto n = conflicts.size();
    // Counts the conflicts kept, not all that were found, so the number stops at the detector's
    // maximum.
    if (n > 0)
        return std::to_string(n) + " conflict" + (n == 1 ? "" : "s") + " in " + span +
               ", each naming the records it is about. Orvel has not decided which of them gives way.";
    return "Nothing collides in " + span + ". Orvel compared " + std::to_string(commitmentsChecked) + " commitment" +
           (commitmentsChecked == 1 ? "" : "s") + " and " + std::to_string(deadlinesChecked) + " dated " +
           (deadlinesChecked == 1 ? "piece" : "pieces") + " of work.";
}

std::optional<std::string> ConflictScan::silence() const {
    // Depends on which checks ran, not on what they found: a scan with no conflicts still returns
    // nothing here if weights were stated.
    if (weighing.ranEveryCheck()) return std::nullopt;
    // With no companies at all, the advice is to add some; otherwise it is to give one a weight.
    if (weighing.companies() == 0)
        return "Orvel checked for double bookings only. Whether a day matches what matters needs companies to "
               "compare, and there are none yet \u2014 Companies \u203A Company builder.";
    return "Orvel checked for double bookings only. It did not weigh a day against what matters, because no company "
           "has been given a weight on this computer yet \u2014 Companies \u203A Company builder, and weights are "
           "per-computer.";
}

}  // namespace orvel
