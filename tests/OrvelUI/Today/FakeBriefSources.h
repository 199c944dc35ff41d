/*
 * Lets a test script the outside world of a brief by setting public fields. A logged read first
 * notes its name, then throws if a failure was set on it, and otherwise returns what the test
 * stored. The report returned by health() is independent of that, so a fake that throws still
 * reports itself live unless the test changes the report too. Only the calendar looks at the time
 * range it is given.
 */
#pragma once

// Fake outside sources for the daily brief: each keeps what it answers,
// can be told to fail, and writes its reads to a shared log so tests can
// see the order of the reads.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarSourceError.h"

#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelUI/Today/BriefSources.h"

namespace orvel::testing {

using ReadLog = std::shared_ptr<std::vector<std::string>>;

inline SourceHealth healthy(std::string name, Instant at) {
    return SourceHealth{std::move(name), Freshness::asOf(at), at, std::nullopt};
}

class FakeCalendar final : public BriefCalendarSource {
public:
    // Without a log the reads work the same and are simply not recorded.
    explicit FakeCalendar(ReadLog log = nullptr) : log_(std::move(log)) {}
    std::vector<CalendarEvent> eventsHeld;
    // Becomes the text of the thrown error. It is tested before notPermitted, so it wins when both
    // are set.
    std::optional<std::string> failure;
    bool notPermitted = false;  // refuses as a calendar never given access does
    SourceHealth report{"Calendar", Freshness::live(), std::nullopt, std::nullopt};

    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        // Noted before the throw, so a read that fails still counts in the order.
        if (log_) log_->push_back("calendar");
        if (failure) throw std::runtime_error(*failure);
        if (notPermitted)
            throw CalendarSourceError::notPermitted(
                CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar));
        std::vector<CalendarEvent> out;
        // Keeps the events that overlap the range. Both comparisons are strict, so an event that
        // ends exactly at from, or starts exactly at to, is left out.
        for (const auto& e : eventsHeld)
            if (e.interval.start < to && e.interval.end() > from) out.push_back(e);
        return out;
    }
    SourceHealth health() override { return report; }

private:
    ReadLog log_;
};

class FakeSlack final : public BriefSlackSource {
public:
    explicit FakeSlack(ReadLog log = nullptr) : log_(std::move(log)) {}
    std::vector<SlackMessage> waiting;
    std::optional<std::string> failure;
    SourceHealth report{"Slack", Freshness::live(), std::nullopt, std::nullopt};

    // Ignores both instants and returns the messages in the order stored, so the test itself must
    // supply ages that suit the moment of the brief.
    std::vector<SlackMessage> waitingOnYou(Instant, Instant) override {
        if (log_) log_->push_back("slack");
        if (failure) throw std::runtime_error(*failure);
        return waiting;
    }
    SourceHealth health() override { return report; }

private:
    ReadLog log_;
};

class FakeEmail final : public BriefEmailSource {
public:
    explicit FakeEmail(ReadLog log = nullptr) : log_(std::move(log)) {}
    bool configured = true;
    std::vector<EmailSource::Waiting> waiting;
    std::optional<std::string> failure;
    SourceHealth report{"Email", Freshness::live(), std::nullopt, std::nullopt};

    ConnectorID identifier() const override { return ConnectorID("imap.email"); }
    // messages() does not look at this flag. A caller that read unconfigured mail anyway would get
    // the stored messages and leave an entry in the log.
    bool isConfigured() override { return configured; }
    std::vector<EmailSource::Waiting> messages(Instant, Instant) override {
        if (log_) log_->push_back("email");
        if (failure) throw std::runtime_error(*failure);
        return waiting;
    }
    SourceHealth health() override { return report; }

private:
    ReadLog log_;
};

class FakePhotos final : public BriefPhotoSource {
public:
    explicit FakePhotos(ReadLog log = nullptr) : log_(std::move(log)) {}
    PhotoSource::DayInPictures today{};
    SourceHealth report{"Photos", Freshness::live(), std::nullopt, std::nullopt};

    ConnectorID identifier() const override { return ConnectorID("apple.photos"); }
    // There is no failure to set here, so this read cannot be made to throw.
    PhotoSource::DayInPictures day(Instant, const Calendar&) override {
        if (log_) log_->push_back("photos");
        return today;
    }
    SourceHealth health() override { return report; }

private:
    ReadLog log_;
};

// Answers for its health alone; it has no read that could be logged or made to fail.
class FakeContacts final : public BriefContactsSource {
public:
    SourceHealth report{"Contacts", Freshness::live(), std::nullopt, std::nullopt};
    SourceHealth health() override { return report; }
};

// A rule store that cannot be read.
class FailingRules final : public RuleRepository {
public:
    // The one method here that throws. Looking up a single rule finds nothing, and saving or
    // retiring does nothing, so a caller meets the failure only when it lists the rules.
    std::vector<Rule> rules(bool) const override { throw std::runtime_error("disk I/O error"); }
    std::optional<Rule> rule(const RuleID&) const override { return std::nullopt; }
    void save(const Rule&) override {}
    void retire(const RuleID&, Instant) override {}
};

}  // namespace orvel::testing
