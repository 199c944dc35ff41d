#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarClassification.h"
#include "OrvelConnectors/Classification/ClassificationSettings.h"

namespace orvel {

// The owner's classification of each calendar, kept in the settings under
// "orvel.connectors.calendarClassification" as one JSON object from calendar
// name to record. Holds nothing in memory: every call reads the settings
// afresh. A stored value that does not decode reads as no classifications;
// the next change sets it aside and reports it (ClassificationSettings).
// Changes may throw the settings store's OrvelError when the settings cannot
// be saved. Copies share the settings and may be used from any thread.
class CalendarClassificationStore {
public:
    static constexpr const char* settingsKey = "orvel.connectors.calendarClassification";

    explicit CalendarClassificationStore(std::shared_ptr<SettingsStore> defaults,
                                         SettingsFailureReporter reporter = {},
                                         std::shared_ptr<const Clock> clock = SystemClock::shared());

    const std::shared_ptr<SettingsStore>& defaults() const { return settings_.defaults(); }

    // The stored record, else the unclassified default (never stored here).
    CalendarClassification classification(const std::string& calendarName) const;
    // Every stored record by calendar name in plain string order.
    std::vector<CalendarClassification> all() const;
    // Stores the owner's choice under its calendar name, `isDefault` false.
    void set(const CalendarClassification& classification) const;
    // The unclassified default for each name without a record; writes only
    // when one was added.
    void registerIfUnknown(const std::vector<std::string>& calendarNames) const;

private:
    ClassificationSettings settings_;
};

}  // namespace orvel
