#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelConnectors/Calendar/CalendarEventStore.h"
#include "OrvelConnectors/Calendar/CalendarSourceError.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelConnectors/Support/SourceState.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The owner's calendars as CalendarEvent records, each stamped with the
// office and sensitivity of its calendar. Never writes to a calendar.
// Thread-safe: its own state is guarded by its lock, which is never held
// while the event store or the classifications are called.
class CalendarSource final : public SourceHealthProviding {
public:
    CalendarSource(std::shared_ptr<CalendarEventStore> store, CalendarClassificationStore classifications,
                   std::shared_ptr<const Clock> clock = SystemClock::shared());

    const ConnectorID& identifier() const { return identifier_; }  // "apple.calendar"
    const std::string& displayName() const { return displayName_; }  // "Calendar"

    // Never asks the owner.
    CapabilityAvailability availability() const;
    // Asks only while access is undecided; a refusal or a failed request
    // reads as the permanent denial.
    CapabilityAvailability requestAccess();
    // With full access, every calendar's title in plain string order
    // (duplicates kept), each registered with the classifications; else
    // nothing.
    std::vector<std::string> calendarNames();
    // The events overlapping [from, to). Throws CalendarSourceError without
    // full access. Files that could not be read become the active failure;
    // so does a chosen folder that could not be listed, and when no chosen
    // folder could be, the reading fails with SourceReadError.
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant now);
    SourceHealth health() override;

    // Change notices of the calendars, for the refresh coordinator, on a
    // thread of the store's. Observes the calendars as they are now: after
    // the owner chooses other folders, observe again.
    std::unique_ptr<ChangeObservation> observeChanges(std::function<void()> onChange);

    std::optional<Instant> lastFetch() const { return state_.lastFetch(); }
    std::optional<OrvelFailure> lastFailure() const { return state_.lastFailure(); }
    // The files the last reading passed over, each with its reason.
    std::vector<sourcefailures::Skipped> lastSkipped() const { return state_.lastSkipped(); }

    static CapabilityAvailability availability(CalendarEventStore::Authorization authorization);

private:
    using Authorization = CalendarEventStore::Authorization;

    std::optional<CalendarEvent> map(const CalendarEventStore::Event& event, Instant now) const;
    void registerCalendars(const std::vector<std::string>& names) const;

    const ConnectorID identifier_{"apple.calendar"};
    const std::string displayName_{"Calendar"};
    std::shared_ptr<CalendarEventStore> store_;
    CalendarClassificationStore classifications_;
    std::shared_ptr<const Clock> clock_;
    SourceState state_;
};

}  // namespace orvel
