/*
 * Builds the uniform signals that a noticing run reads from four kinds of source: messages,
 * calendar events, free windows and tasks. Each factory takes a handle chosen by the caller and
 * fills in a readable summary, a time, references back to the source, an office and a sensitivity.
 * Those signals can then be rendered as single lines of text, whatever their source. Dates are
 * formatted in the current calendar, so the same input can read differently under other settings.
 */
#include "OrvelCore/Attention/Signal.h"

#include <cmath>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Saturating.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// A moment: abbreviated date with a short time.
std::string moment(Instant t) { return formatDate(t, DateStyle::medium, DateStyle::shortStyle, Calendar::current()); }
// The end of a range on the same day: a short time alone.
std::string clock(Instant t) { return formatDate(t, DateStyle::none, DateStyle::shortStyle, Calendar::current()); }
// A day: abbreviated date alone.
std::string day(Instant t) { return formatDate(t, DateStyle::medium, DateStyle::none, Calendar::current()); }

}  // namespace

std::string displayName(Signal::Kind kind) {
    switch (kind) {
        case Signal::Kind::message: return "Message";
        case Signal::Kind::commitment: return "Calendar";
        case Signal::Kind::availability: return "Free";
        case Signal::Kind::task: return "Task";
    }
    return {};
}

// The only factory that sets a quote, so only messages show quoted text in their line. The time
// and office stay those of the message, and its sensitivity carries over unchanged.
Signal Signal::message(const SlackMessage& message, std::string handle) {
    return Signal{.handle = std::move(handle),
                  .kind = Kind::message,
                  .summary = message.authorName + " in " + message.conversationName + ", " + moment(message.sentAt),
                  .quote = text::trimmed(message.text),
                  .at = message.sentAt,
                  .references = {OrvelReference(OrvelReference::Kind::communication, message.id.rawValue,
                                                message.conversationName)},
                  .office = message.office,
                  .sensitivity = message.sensitivity};
}

Signal Signal::commitment(const CalendarEvent& event, std::string handle) {
    // An all-day event shows just its date, since its clock times would say nothing. A timed one
    // gives the date once, with the start, and then only a time for the end.
    const auto when = event.isAllDay ? day(event.interval.start)
                                     : moment(event.interval.start) + "\u2013" + clock(event.interval.end());
    return Signal{.handle = std::move(handle),
                  .kind = Kind::commitment,
                  .summary = event.title + ", " + when,
                  .at = event.interval.start,
                  .references = {OrvelReference(OrvelReference::Kind::calendarEvent, event.id.rawValue, event.title)},
                  .office = event.office,
                  .sensitivity = event.sensitivity};
}

Signal Signal::availability(const DateInterval& window, const WorkingHours& hours, Office office,
                            std::string handle) {
    const auto minutes = saturatingMinutes<long long>(window.duration);
    std::vector<OrvelReference> references;
    // The citation decides two things that must agree: with one, the signal refers to the rule and
    // the summary says "your office hours"; without one, there is no reference and the summary
    // says "the stated working day".
    if (hours.citation) references.push_back(OrvelReference::rule(*hours.citation));
    // A free window has no source record to take a sensitivity from, so it is fixed at internal,
    // and the office comes from the caller.
    return Signal{.handle = std::move(handle),
                  .kind = Kind::availability,
                  .summary = moment(window.start) + "\u2013" + clock(window.end()) + " (" + std::to_string(minutes) +
                             " minutes, inside " +
                             (hours.citation ? "your office hours" : "the stated working day") + ")",
                  .at = window.start,
                  .references = std::move(references),
                  .office = std::move(office),
                  .sensitivity = Sensitivity::internal};
}

Signal Signal::task(const NextAction& task, std::string handle, Instant now) {
    std::string when = "no deadline";
    // The comparison uses the exact instant although only the day is shown, so a deadline earlier
    // today already reads as overdue, while one equal to now still reads as due.
    if (task.dueBy) when = (*task.dueBy < now ? "overdue since " : "due ") + day(*task.dueBy);
    // Appended to whichever deadline text was chosen, so an undated blocked task reads "no
    // deadline, waiting on Ana".
    if (task.blockedBy) when += ", waiting on " + *task.blockedBy;
    // The time is the deadline itself, so a task without one yields a signal without a time.
    return Signal{.handle = std::move(handle),
                  .kind = Kind::task,
                  .summary = task.title + " (" + when + ")",
                  .at = task.dueBy,
                  .references = {OrvelReference(OrvelReference::Kind::task, task.id.rawValue, task.title)},
                  .office = task.office,
                  .sensitivity = task.sensitivity};
}

std::string Signal::briefLine() const {
    // With handle T1, a task "Send deck" without a deadline gives "T1  Task · Send deck (no
    // deadline)".
    auto line = handle + "  " + displayName(kind) + " \u00B7 " + summary;
    if (quote) line += " \u2014 \u201C" + *quote + "\u201D";
    return line;
}

}  // namespace orvel
