#pragma once

#include <string>
#include <vector>

#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Slack/SlackConnection.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// What the people indexer reads of each source: exactly the calls one pass
// makes, so a pass can run over the real connectors or over fakes. Each may
// throw where the source's read fails; the indexer catches it.

class PeopleCalendarReader {
public:
    virtual ~PeopleCalendarReader() = default;
    virtual CapabilityAvailability availability() const = 0;
    // The source's own report, which says why it cannot be read.
    virtual SourceHealth health() = 0;
    virtual std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) = 0;
};

class PeopleSlackReader {
public:
    virtual ~PeopleSlackReader() = default;
    virtual SlackConnection connection() const = 0;
    virtual std::vector<SlackMessage> waitingOnYou(Instant since, Instant now) = 0;
};

class PeopleMailReader {
public:
    virtual ~PeopleMailReader() = default;
    virtual bool isConfigured() const = 0;
    virtual std::optional<EmailAccount> account() const = 0;
    virtual std::vector<EmailSource::Waiting> messages(Instant since, Instant now) = 0;
};

class PeopleContactsReader {
public:
    virtual ~PeopleContactsReader() = default;
    virtual CapabilityAvailability availability() const = 0;
    virtual SourceHealth health() = 0;
    virtual ContactsSource::Reading cards(Instant now) = 0;
};

}  // namespace orvel
