/*
 * Supplies the default classification of a calendar, its JSON form and its hash.
 */
#include "OrvelConnectors/Calendar/CalendarClassification.h"

#include "OrvelConnectors/Classification/ClassificationHash.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

// The final true marks the values as a fallback and not as something the owner stated.
CalendarClassification CalendarClassification::unclassified(const std::string& calendarName) {
    return {calendarName, Office::chiefOfStaff(), Sensitivity::restricted, true};
}

Json Codec<CalendarClassification>::encode(const CalendarClassification& value) {
    return Json{{"calendarName", value.calendarName},
                {"office", orvel::encode(value.office)},
                {"sensitivity", orvel::encode(value.sensitivity)},
                {"isDefault", value.isDefault}};
}

CalendarClassification Codec<CalendarClassification>::decode(const Decoder& decoder) {
    decoder.expectObject();
    // The values are matched to fields by position, so this order must follow the declaration
    // order in the struct.
    return {decoder.required<std::string>("calendarName"), decoder.required<Office>("office"),
            decoder.required<Sensitivity>("sensitivity"), decoder.required<bool>("isDefault")};
}

}  // namespace orvel

// Hashes the same four fields that equality compares, so equal classifications get equal hashes,
// as unordered containers require.
std::size_t std::hash<orvel::CalendarClassification>::operator()(
    const orvel::CalendarClassification& value) const noexcept {
    return orvel::classificationHash(value.calendarName, value.office, value.sensitivity, value.isDefault);
}
