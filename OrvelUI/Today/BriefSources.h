#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// What the daily brief reads of each outside source, and nothing more. The
// host hands the builder the connectors through these (ConnectorBriefSources
// adapts the real ones); tests hand it fakes. Every read may throw; health
// never does. Implementations are thread-safe.

class BriefCalendarSource {
public:
    virtual ~BriefCalendarSource() = default;
    // The events overlapping [from, to). Recurring occurrences carry the
    // "#<start seconds>" suffix on their identifier.
    virtual std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) = 0;
    virtual SourceHealth health() = 0;
};

class BriefSlackSource {
public:
    virtual ~BriefSlackSource() = default;
    virtual std::vector<SlackMessage> waitingOnYou(Instant since, Instant now) = 0;
    virtual SourceHealth health() = 0;
};

class BriefEmailSource {
public:
    virtual ~BriefEmailSource() = default;
    virtual ConnectorID identifier() const = 0;
    virtual bool isConfigured() = 0;
    virtual std::vector<EmailSource::Waiting> messages(Instant since, Instant now) = 0;
    virtual SourceHealth health() = 0;
};

class BriefPhotoSource {
public:
    virtual ~BriefPhotoSource() = default;
    virtual ConnectorID identifier() const = 0;
    // Never throws: an unreadable library reads as no photos.
    virtual PhotoSource::DayInPictures day(Instant date, const Calendar& calendar) = 0;
    virtual SourceHealth health() = 0;
};

class BriefContactsSource {
public:
    virtual ~BriefContactsSource() = default;
    virtual SourceHealth health() = 0;
};

}  // namespace orvel
