/*
 * Compares offices by raw value; the rule runs one way, so swapping request and item can change
 * the answer.
 */
#include "OrvelCore/Context/OfficeVisibility.h"

namespace orvel {

bool OfficeVisibility::requestIn(const Office& requestOffice, const Office& itemOffice) {
    if (requestOffice.rawValue == itemOffice.rawValue) return true;
    if (itemOffice.rawValue == Office::sharedExecutiveRecords().rawValue) return true;
    return requestOffice.rawValue == Office::chiefOfStaff().rawValue;
}

}  // namespace orvel
