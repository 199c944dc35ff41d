/*
 * Thin adapters that each share a connector and forward calls to it, so results and exceptions
 * pass through unchanged. The classes are local to this unit, which leaves the briefSource
 * overloads as the only way to make one. The builder then sees just the narrow interfaces.
 */
#include "OrvelUI/Today/ConnectorBriefSources.h"

namespace orvel {

namespace {

class Calendars final : public BriefCalendarSource {
public:
    explicit Calendars(std::shared_ptr<CalendarSource> s) : s_(std::move(s)) {}
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) override { return s_->events(from, to, now); }
    SourceHealth health() override { return s_->health(); }

private:
    std::shared_ptr<CalendarSource> s_;
};

class Slack final : public BriefSlackSource {
public:
    explicit Slack(std::shared_ptr<SlackSource> s) : s_(std::move(s)) {}
    std::vector<SlackMessage> waitingOnYou(Instant since, Instant now) override { return s_->waitingOnYou(since, now); }
    SourceHealth health() override { return s_->health(); }

private:
    std::shared_ptr<SlackSource> s_;
};

class Mail final : public BriefEmailSource {
public:
    explicit Mail(std::shared_ptr<EmailSource> s) : s_(std::move(s)) {}
    // The mail connector holds its identifier as a field, the photo connector behind a method; the
    // interfaces give both the same call.
    ConnectorID identifier() const override { return s_->identifier; }
    bool isConfigured() override { return s_->isConfigured(); }
    std::vector<EmailSource::Waiting> messages(Instant since, Instant now) override { return s_->messages(since, now); }
    SourceHealth health() override { return s_->health(); }

private:
    std::shared_ptr<EmailSource> s_;
};

// Nothing is caught here, so the interface's promise that day never throws rests on the
// connector's own day.
class Photos final : public BriefPhotoSource {
public:
    explicit Photos(std::shared_ptr<PhotoSource> s) : s_(std::move(s)) {}
    ConnectorID identifier() const override { return s_->identifier(); }
    PhotoSource::DayInPictures day(Instant date, const Calendar& calendar) override { return s_->day(date, calendar); }
    SourceHealth health() override { return s_->health(); }

private:
    std::shared_ptr<PhotoSource> s_;
};

// The brief takes no records from contacts, only their health, so there is no read to forward.
class Contacts final : public BriefContactsSource {
public:
    explicit Contacts(std::shared_ptr<ContactsSource> s) : s_(std::move(s)) {}
    SourceHealth health() override { return s_->health(); }

private:
    std::shared_ptr<ContactsSource> s_;
};

}  // namespace

// Null in, null out: the builder tests each source pointer before its step, so a wrapper around a
// null connector would pass that test and then be dereferenced. The pointer's static type picks
// the overload; a bare nullptr fits them all and does not compile.
std::shared_ptr<BriefCalendarSource> briefSource(std::shared_ptr<CalendarSource> s) {
    return s ? std::make_shared<Calendars>(std::move(s)) : nullptr;
}
std::shared_ptr<BriefSlackSource> briefSource(std::shared_ptr<SlackSource> s) {
    return s ? std::make_shared<Slack>(std::move(s)) : nullptr;
}
std::shared_ptr<BriefEmailSource> briefSource(std::shared_ptr<EmailSource> s) {
    return s ? std::make_shared<Mail>(std::move(s)) : nullptr;
}
std::shared_ptr<BriefPhotoSource> briefSource(std::shared_ptr<PhotoSource> s) {
    return s ? std::make_shared<Photos>(std::move(s)) : nullptr;
}
std::shared_ptr<BriefContactsSource> briefSource(std::shared_ptr<ContactsSource> s) {
    return s ? std::make_shared<Contacts>(std::move(s)) : nullptr;
}

}  // namespace orvel
