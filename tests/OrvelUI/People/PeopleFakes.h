/*
 * Stands in for the calendar, Slack, mail and contacts readers, so that a test decides what a pass
 * over them finds. A test sets the public fields, hands the fake over and afterwards looks at the
 * counters. The time arguments do not filter the answer: what was set comes back whole. Since a
 * read is counted before it can throw, a failed one counts too.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/People/PeopleSources.h"

namespace orvel::testing {

// A folder source's report by its access alone, as the real ones give it
// for a source Orvel may not read.
inline SourceHealth accessHealth(const std::string& name, const CapabilityAvailability& access,
                                 const std::string& notGiven) {
    // Freshness keeps its default unless access is missing. The notGiven text is used as it stands
    // for a permission not yet given, while the text for a denied one is built from the name.
    SourceHealth out{.sourceName = name};
    if (access.kind() == CapabilityAvailability::Case::needsPermission) out.freshness = Freshness::unavailable(notGiven);
    else if (access.kind() == CapabilityAvailability::Case::denied) out.freshness = Freshness::unavailable(name + " access is turned off.");
    return out;
}

// Fake sources for the people indexer: each answers what the test set and
// counts its reads; `fails` makes its read throw.

struct FakeCalendarReader final : PeopleCalendarReader {
    CapabilityAvailability access = CapabilityAvailability::available();
    std::vector<CalendarEvent> answer{};
    bool fails = false;
    int reads = 0;
    // Holds the range last asked for: empty until the first read, and set even when that read
    // throws.
    std::optional<std::pair<Instant, Instant>> window{};

    CapabilityAvailability availability() const override { return access; }
    SourceHealth health() override { return accessHealth("Calendar", access, "Orvel has not been given calendar access."); }
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        ++reads;
        window = {from, to};
        if (fails) throw OrvelError("The calendar could not be read.");
        return answer;
    }
};

struct FakeSlackReader final : PeopleSlackReader {
    // Slack starts out not configured, yet messages are still handed out, because waitingOnYou
    // does not look at the state.
    SlackConnection state = SlackConnection::notConfigured();
    std::vector<SlackMessage> answer{};
    bool fails = false;
    int reads = 0;

    SlackConnection connection() const override { return state; }
    std::vector<SlackMessage> waitingOnYou(Instant, Instant) override {
        ++reads;
        if (fails) throw OrvelError("Slack could not be read.");
        return answer;
    }
};

struct FakeMailReader final : PeopleMailReader {
    bool configured = true;
    std::optional<EmailAccount> owner{};
    std::vector<EmailSource::Waiting> answer{};
    bool fails = false;
    int reads = 0;

    bool isConfigured() const override { return configured; }
    std::optional<EmailAccount> account() const override { return owner; }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override {
        ++reads;
        if (fails) throw OrvelError("The mailbox could not be read.");
        return answer;
    }
};

struct FakeContactsReader final : PeopleContactsReader {
    CapabilityAvailability access = CapabilityAvailability::available();
    std::vector<ContactCard> cardsToGive{};
    bool fails = false;
    // Fails one step earlier than the flag above: asking for access throws, so no read has been
    // counted yet.
    bool availabilityThrows = false;
    int reads = 0;

    CapabilityAvailability availability() const override {
        if (availabilityThrows) throw OrvelError("The address book is gone.");
        return access;
    }
    SourceHealth health() override { return accessHealth("Contacts", access, "Orvel has not been given access to Contacts."); }
    ContactsSource::Reading cards(Instant) override {
        ++reads;
        if (fails) throw OrvelError("The address book could not be read.");
        return {static_cast<int>(cardsToGive.size()), cardsToGive};
    }
};

}  // namespace orvel::testing
