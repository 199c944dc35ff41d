/*
 * Reads events through the event store and turns them into records stamped with their calendar's
 * classification. Access is checked first on each path that reads calendars. events() then takes
 * the titles, registers them, fetches, records the outcome in state_ and only then maps the
 * events. health() later reports from that same state_, so a reading must be recorded there before
 * events() returns or throws. Problems with single files leave the other events usable, while a
 * reading with no chosen folder listed is an error.
 */
#include "OrvelConnectors/Calendar/CalendarSource.h"

#include <algorithm>

#include "OrvelConnectors/Support/SourceFailures.h"
#include "OrvelConnectors/Support/SourceReadError.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {
constexpr auto kCalendar = PermissionDenial::Capability::calendar;
}  // namespace

CalendarSource::CalendarSource(std::shared_ptr<CalendarEventStore> store, CalendarClassificationStore classifications,
                               std::shared_ptr<const Clock> clock)
    : store_(std::move(store)), classifications_(std::move(classifications)), clock_(std::move(clock)) {}

// Write-only access counts as denied because events cannot be read with it. An unknown state is
// treated like an undecided one, so requestAccess() may still ask.
CapabilityAvailability CalendarSource::availability(Authorization authorization) {
    switch (authorization) {
        case Authorization::fullAccess: return CapabilityAvailability::available();
        case Authorization::restricted:
        case Authorization::denied:
        case Authorization::writeOnly: return CapabilityAvailability::denied({kCalendar, true});
        case Authorization::notDetermined:
        case Authorization::unknown: break;
    }
    return CapabilityAvailability::needsPermission(kCalendar);
}

CapabilityAvailability CalendarSource::availability() const { return availability(store_->authorization()); }

CapabilityAvailability CalendarSource::requestAccess() {
    const auto state = store_->authorization();
    // A state already decided is reported as it is, without a new request.
    if (state != Authorization::notDetermined && state != Authorization::unknown) return availability(state);
    if (store_->requestFullAccess() == CalendarEventStore::AccessAnswer::granted)
        return CapabilityAvailability::available();
    return CapabilityAvailability::denied({kCalendar, true});
}

// Only an OrvelError is swallowed; other exceptions still reach the caller.
void CalendarSource::registerCalendars(const std::vector<std::string>& names) const {
    try {
        classifications_.registerIfUnknown(names);
    } catch (const OrvelError&) {
        // Registering is a convenience for the settings screen; the reading
        // goes on with the defaults.
    }
}

std::vector<std::string> CalendarSource::calendarNames() {
    if (store_->authorization() != Authorization::fullAccess) return {};
    auto names = store_->calendarTitles();
    // The sort is stable, so titles that compare equal keep the store's order.
    std::stable_sort(names.begin(), names.end(), text::canonicalLess);
    registerCalendars(names);
    return names;
}

// `now` comes from the caller and stamps the failures, the recorded reading and each record alike,
// so one reading carries one time.
std::vector<CalendarEvent> CalendarSource::events(Instant from, Instant to, Instant now) {
    const auto state = store_->authorization();
    if (state != Authorization::fullAccess) throw CalendarSourceError::notPermitted(availability(state));

    const auto titles = store_->calendarTitles();
    registerCalendars(titles);
    auto fetch = store_->events(from, to, titles);

    std::vector<sourcefailures::Skipped> skipped;
    for (auto& p : fetch.problems)
        skipped.push_back({std::move(p.item), std::move(p.reason), p.readInPart, p.chosenFolder});
    // Folder failures come first; skipped files are turned into a failure only when there is none,
    // so the active failure names the larger problem.
    auto failure = sourcefailures::chosenFolders(skipped, "calendar folder", "Settings \u203A Calendars",
                                                 fetch.someFolderListed, now);
    // If one chosen folder was listed and another was not, the reading goes on and the failure is
    // recorded beside its events.
    if (failure && !fetch.someFolderListed) {
        // Nothing was read: not an empty calendar.
        state_.failed(*failure, std::move(skipped));
        throw SourceReadError(*failure);
    }
    if (!failure)
        failure = sourcefailures::skippedFiles(skipped, "calendar file",
                                               "The other calendar files were read. Mend or remove the files "
                                               "listed in Settings \u203A Calendars to see their events.",
                                               now);
    // A partial reading still counts as a reading: its time is kept together with the failure and
    // the skipped files.
    state_.readAt(now, std::move(failure), std::move(skipped));

    std::vector<CalendarEvent> out;
    out.reserve(fetch.events.size());
    for (const auto& event : fetch.events)
        if (auto mapped = map(event, now)) out.push_back(std::move(*mapped));
    return out;
}

// Gives nothing for an event without a start, as it can be neither placed in time nor given an id.
std::optional<CalendarEvent> CalendarSource::map(const CalendarEventStore::Event& event, Instant now) const {
    if (!event.start) return std::nullopt;
    const Instant start = *event.start;
    // A missing end, or one before the start, becomes the start: 10:00 to 09:00 turns into an
    // interval of no length at 10:00.
    const Instant end = std::max(start, event.end.value_or(start));

    CalendarEvent out;
    // Events without a calendar share this name, and so one classification.
    out.calendarName = event.calendarTitle.value_or("Unknown calendar");
    const auto classification = classifications_.classification(out.calendarName);
    out.office = classification.office;
    out.sensitivity = classification.sensitivity;

    const std::string base = event.identifier ? *event.identifier : event.title ? *event.title : "event";
    // The start in whole seconds tells apart the occurrences of a repeating event, which share an
    // identifier: "abc" starting at 1,700,000,000,500,000 microseconds becomes "abc#1700000000". A
    // changed start therefore gives a new id.
    out.id = CalendarEventID(base + "#" + std::to_string(start.microseconds() / 1'000'000));
    out.title = event.title.value_or("(No title)");
    out.interval = DateInterval::between(start, end);
    out.isAllDay = event.isAllDay;
    // An empty location or empty notes are left unset, the same as missing ones.
    if (event.location && !event.location->empty()) out.location = event.location;
    if (event.notes && !event.notes->empty()) out.notes = event.notes;
    for (const auto& attendee : event.attendees)
        if (attendee.displayName) out.participants.push_back(*attendee.displayName);
    out.provenance = Provenance(Provenance::Source::connector(identifier_), now, Freshness::asOf(now), event.identifier.copied());
    return out;
}

// Access is looked at before state_, so the result of an earlier reading is not shown once access
// is gone. A denial adds an active failure; access not yet decided only makes the source
// unavailable.
SourceHealth CalendarSource::health() {
    const auto state = store_->authorization();
    SourceHealth out{.sourceName = displayName_};
    switch (state) {
        case Authorization::restricted:
        case Authorization::denied:
        case Authorization::writeOnly:
            out.freshness = Freshness::unavailable("Calendar access is turned off.");
            out.activeFailure = sourcefailures::permission("Orvel cannot read your calendar.", kCalendar, clock_->now());
            return out;
        case Authorization::fullAccess: return state_.readableHealth(displayName_, "Not read yet.");
        case Authorization::notDetermined:
        case Authorization::unknown: break;
    }
    out.freshness = Freshness::unavailable("Orvel has not been given calendar access.");
    return out;
}

std::unique_ptr<ChangeObservation> CalendarSource::observeChanges(std::function<void()> onChange) {
    return store_->observeChanges(std::move(onChange));
}

}  // namespace orvel
