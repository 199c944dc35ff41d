/*
 * Adapts the calendar, Slack, mail and contacts connectors to the interfaces PeopleIndexer reads
 * through. Each reader shares ownership of its source and forwards every call directly, keeping no
 * results, so failures reach the indexer, which catches them and names the source unreadable. The
 * source must not be null, as it is dereferenced unchecked; the indexer skips a connector when its
 * reader is null.
 */
#pragma once

#include <memory>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelUI/People/PeopleSources.h"

namespace orvel {

// The people indexer's readers over the app's own connectors.

class CalendarPeopleReader final : public PeopleCalendarReader {
public:
    explicit CalendarPeopleReader(std::shared_ptr<CalendarSource> source) : source_(std::move(source)) {}
    CapabilityAvailability availability() const override { return source_->availability(); }
    SourceHealth health() override { return source_->health(); }
    // The indexer calls this only after availability() reports access, with a span reaching both
    // behind and ahead of now.
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) override {
        return source_->events(from, to, now);
    }

private:
    std::shared_ptr<CalendarSource> source_;
};

class SlackPeopleReader final : public PeopleSlackReader {
public:
    explicit SlackPeopleReader(std::shared_ptr<SlackSource> source) : source_(std::move(source)) {}
    // The identity in this connection lets the indexer leave out the owner's own messages.
    SlackConnection connection() const override { return source_->connection(); }
    std::vector<SlackMessage> waitingOnYou(Instant since, Instant now) override {
        return source_->waitingOnYou(since, now);
    }

private:
    std::shared_ptr<SlackSource> source_;
};

class MailPeopleReader final : public PeopleMailReader {
public:
    explicit MailPeopleReader(std::shared_ptr<EmailSource> source) : source_(std::move(source)) {}
    // When this is false the indexer doesn't ask for messages.
    bool isConfigured() const override { return source_->isConfigured(); }
    // A username containing an @ counts as the owner's address.
    std::optional<EmailAccount> account() const override { return source_->account(); }
    std::vector<EmailSource::Waiting> messages(Instant since, Instant now) override {
        return source_->messages(since, now);
    }

private:
    std::shared_ptr<EmailSource> source_;
};

class ContactsPeopleReader final : public PeopleContactsReader {
public:
    explicit ContactsPeopleReader(std::shared_ptr<ContactsSource> source) : source_(std::move(source)) {}
    CapabilityAvailability availability() const override { return source_->availability(); }
    SourceHealth health() override { return source_->health(); }
    // Read last, after the other sightings are stored, so a failure here loses none of them.
    ContactsSource::Reading cards(Instant now) override { return source_->cards(now); }

private:
    std::shared_ptr<ContactsSource> source_;
};

}  // namespace orvel
