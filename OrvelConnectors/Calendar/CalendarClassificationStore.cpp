/*
 * Passes each call on to a ClassificationMap keyed by the calendarName member of the record. The
 * map is a temporary built over settings_ for that one call, so whatever outlasts a call lives
 * behind settings_. That is also why set() and registerIfUnknown() can be const: they change what
 * is stored, not this object.
 */
#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"

#include "OrvelConnectors/Classification/ClassificationMap.h"

namespace orvel {

namespace {
using Map = ClassificationMap<CalendarClassification, &CalendarClassification::calendarName>;
}

CalendarClassificationStore::CalendarClassificationStore(std::shared_ptr<SettingsStore> defaults,
                                                         SettingsFailureReporter reporter,
                                                         std::shared_ptr<const Clock> clock)
    : settings_(std::move(defaults), settingsKey, "calendar classifications", std::move(reporter), std::move(clock)) {}

CalendarClassification CalendarClassificationStore::classification(const std::string& calendarName) const {
    return Map(settings_).lookup(calendarName);
}

std::vector<CalendarClassification> CalendarClassificationStore::all() const { return Map(settings_).sorted(); }

void CalendarClassificationStore::set(const CalendarClassification& classification) const {
    Map(settings_).set(classification);
}

void CalendarClassificationStore::registerIfUnknown(const std::vector<std::string>& calendarNames) const {
    Map(settings_).registerIfUnknown(calendarNames);
}

}  // namespace orvel
