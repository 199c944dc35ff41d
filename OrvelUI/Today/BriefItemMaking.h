#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelCore/Interruptions/BriefHighlights.h"
#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/FocusWindow.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Records/TodaysWork.h"
#include "OrvelUI/Today/MatteringGatherer.h"

// The brief's items, source by source, with their exact texts, levels and
// scoring; the daily brief builder calls these in its fixed order.
namespace orvel::briefitems {

// One item per timed event that has not ended before `now`, scored.
std::vector<BriefItem> timedEvents(const std::vector<CalendarEvent>& events, const MatteringGatherer& gatherer,
                                   Instant now, const Calendar& cal);
// One unscored item for all the all-day events; none without any.
std::optional<BriefItem> allDay(const std::vector<CalendarEvent>& events, Instant now, const Calendar& cal);
// One item per focus window; each carries `rulesFailure` as its degradation.
std::vector<BriefItem> focusWindows(const std::vector<FocusWindow>& windows, const WorkingHours& hours,
                                    const std::optional<OrvelFailure>& rulesFailure, Instant now, const Calendar& cal);
// One scored item per conversation, sorted by headline.
std::vector<BriefItem> slack(const std::vector<SlackMessage>& messages, const MatteringGatherer& gatherer, Instant now,
                             const Calendar& cal);
// The due and flagged actions, scored, then the overdue backlog item.
std::vector<BriefItem> tasks(const TodaysWork& work, const MatteringGatherer& gatherer, Instant now,
                             const Calendar& cal);
BriefItem email(const EmailSource::Waiting& message, const ConnectorID& source, Instant now);
std::optional<BriefItem> photos(const PhotoSource::DayInPictures& day, const ConnectorID& source, Instant now);

BriefHighlights highlights(const std::vector<CalendarEvent>& events, int peopleWaiting, int dueToday,
                           int focusMinutes, Instant now);
// `calendarUnread`: the calendar may be read but its reading failed (its
// folder gone, say), so the day is not said to be empty.
std::string openingLine(const std::vector<CalendarEvent>& events, int peopleWaiting, int overdue, Instant now,
                        const Calendar& cal, bool calendarUnread = false);

// "Starts in 12 minutes.", "Happening now.", ...: why an event is on the brief.
std::string eventReason(const CalendarEvent& event, Instant now);

}  // namespace orvel::briefitems
