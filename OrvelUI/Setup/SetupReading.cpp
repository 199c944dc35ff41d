/*
 * Turns the settings models' current values into seven judged setup steps, each done, not done or
 * cannot tell, with a sentence for the owner. The step functions share one shape: tests run from
 * "nothing can be known" through "something is missing" to "done", and the first that matches
 * supplies the sentence. Each then hands its finding to stateOf, which attaches the source and the
 * time. read gathers the seven results under a single instant. No state is kept between calls, so
 * the order of tests within a function is what decides which sentence the owner sees.
 */
#include "OrvelUI/Setup/SetupReading.h"

#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Text.h"

namespace orvel::SetupReading {

namespace {

// Wraps a finding with where it came from and how fresh it is. A finding that could not be told is
// marked unavailable, with the finding's own sentence as the reason; the other kinds count as live
// at `now`. The freshness has to be worked out first, because the last line moves the finding
// away.
SetupStepState stateOf(SetupStep step, SetupFinding finding, Provenance::Source source, Instant now) {
    Freshness freshness = Freshness::live();
    if (finding.kind() == SetupFinding::Case::cannotTell) freshness = Freshness::unavailable(finding.read());
    return SetupStepState(step, std::move(finding), Provenance(std::move(source), now, std::move(freshness)));
}

Provenance::Source connector(const char* id) { return Provenance::Source::connector(ConnectorID(id)); }
Provenance::Source owner() { return Provenance::Source::human(OrvelActor::user()); }

std::string n(std::size_t value) { return std::to_string(value); }

// Formats minutes after midnight as a clock time in the given calendar. The date is a mere carrier
// and is left out of the text by DateStyle::none: 570 becomes hour 9, minute 30 of that day, and
// just the time is printed.
std::string timeOfDay(int minutes, const Calendar& calendar) {
    const auto t = calendar.date(1970, 1, 1, minutes / 60, minutes % 60);
    return formatDate(t, DateStyle::none, DateStyle::shortStyle, calendar);
}

}  // namespace

SetupStepState calendarState(const CalendarSettingsState& calendar, Instant now) {
    const auto& a = calendar.availability;
    auto finding = [&]() -> SetupFinding {
        // Each unavailable case returns its own finding here, and the denial and the unsupported
        // reason are dereferenced just under the kind they belong to. `available` breaks out to
        // the folder checks below, so a new case added to the enum needs a decision here.
        switch (a.kind()) {
            case CapabilityAvailability::Case::needsPermission:
                return SetupFinding::notDone("No calendar folder has been chosen yet.");
            case CapabilityAvailability::Case::denied:
                return SetupFinding::notDone("Calendar access was refused. " + a.denial()->recoveryAction());
            case CapabilityAvailability::Case::unsupported: return SetupFinding::cannotTell(*a.unsupportedReason());
            case CapabilityAvailability::Case::available: break;
        }
        // A chosen folder gone at the last reading: not connected, whatever
        // was registered from it before.
        if (calendar.chosenFolderUnread())
            if (auto failure = sourcefailures::chosenFolders(calendar.skippedFiles, "calendar folder",
                                                             "Settings \u203A Calendars", false, now))
                return SetupFinding::notDone(failure->summary);
        const std::string granted = "Orvel reads the calendar folders you chose.";
        const auto total = calendar.classifications.size();
        // Access alone completes the step. With no calendars registered the sentence stops at the
        // grant instead of reporting zeros.
        if (total == 0) return SetupFinding::done(granted);
        // Filed is what remains after the unclassified ones are taken out: 3 registered with 1
        // unclassified reads "3 calendars registered, 2 filed to an office." Unfiled calendars do
        // not hold the step back.
        const auto filed = total - calendar.unclassified().size();
        return SetupFinding::done(granted + " " + n(total) + " calendar" + (total == 1 ? "" : "s") + " registered, " +
                                  n(filed) + " filed to an office.");
    }();
    return stateOf(SetupStep::calendar, std::move(finding), connector("calendar"), now);
}

// Judges the step by how many active companies carry a weight. One weighed company is enough for
// done: with 3 active and 2 weighed the sentence starts "2 of 3 companies weighed" and names those
// two with their weights.
SetupStepState companiesState(const OfficeDirectory& directory, Instant now) {
    const auto active = directory.activeCompanies();
    std::vector<std::string> weighed;
    // Companies without a significance are skipped here but still counted in `count`, which is why
    // the two numbers in the sentence can differ.
    for (const auto& company : active)
        if (const auto weight = directory.significance(company.office))
            weighed.push_back(company.name + " · " + displayName(*weight));
    const auto count = active.size();
    const std::string noun = count == 1 ? "company" : "companies";
    // Starts as the answer for an empty directory and is replaced below when there is at least one
    // active company.
    SetupFinding finding = SetupFinding::notDone("No companies on this computer.");
    if (count > 0 && weighed.empty())
        finding = SetupFinding::notDone(n(count) + " " + noun + " on this computer, none of them weighed.");
    else if (count > 0)
        finding = SetupFinding::done(n(weighed.size()) + " of " + n(count) + " " + noun + " weighed on this computer: " +
                                     text::conjunctionList(weighed) + ".");
    return stateOf(SetupStep::companies, std::move(finding), owner(), now);
}

// Done means a rule is in force, not merely that some hours apply, since a default window exists
// in either case. The calendar is used just to print that default's times.
SetupStepState officeHoursState(const SetupRulesFacts& rules, Instant now, const Calendar& calendar) {
    auto finding = [&]() -> SetupFinding {
        // An unattached Vault is tested first: the rule list is empty then too, and judging it
        // would claim that no rule exists when none has been read.
        if (!rules.isAttached)
            return SetupFinding::cannotTell("The Vault has not opened, so Orvel has not read your rules.");
        if (rules.failure) return SetupFinding::cannotTell(*rules.failure);
        const auto hours = WorkingHours::resolved(rules.rules, Office::chiefOfStaff());
        // The citation tells a rule apart from the default. When it is present, the rule's own
        // statement is quoted in place of its hours.
        if (hours.citation)
            return SetupFinding::done("An office-hours rule is in force: “" + hours.citation->statement + "”");
        const auto stated = WorkingHours::stated().window;
        return SetupFinding::notDone("No office-hours rule is in force, so Orvel is using its stated default of " +
                                     timeOfDay(stated.startMinute(), calendar) + " to " +
                                     timeOfDay(stated.endMinute(), calendar) + ".");
    }();
    return stateOf(SetupStep::officeHours, std::move(finding), owner(), now);
}

// Counts what the owner has said about the people in the directory. The step is done as soon as
// one person carries a weight; relationships and company placements are reported but do not
// complete it.
SetupStepState peopleState(const PeopleState& people, Instant now) {
    auto finding = [&]() -> SetupFinding {
        if (!people.isConnected)
            return SetupFinding::cannotTell("The Vault has not opened, so Orvel has not read your people.");
        // The checks up to here must come before the directory is dereferenced and counted. An
        // unfinished or failed reading would otherwise look like an empty directory and be
        // reported as "Nobody is in the directory yet".
        if (!people.hasRead) return SetupFinding::cannotTell("Orvel has not finished reading your people this session.");
        if (people.failure) return SetupFinding::cannotTell(people.failure->summary);
        const auto& records = people.directory->records;
        std::size_t stated = 0, weighed = 0, placed = 0;
        for (const auto& person : records) {
            const auto& standing = person.standing;
            // A relationship that is present but empty counts as none, while for the weight mere
            // presence is enough.
            const bool hasRelationship = standing && standing->relationship && !standing->relationship->empty();
            const bool hasWeight = standing && standing->significance.has_value();
            if (hasRelationship || hasWeight) ++stated;
            if (hasWeight) ++weighed;
            if (person.affiliation && person.affiliation->isStated()) ++placed;
        }
        if (records.empty()) return SetupFinding::notDone("Nobody is in the directory yet, so there is nobody to weigh.");
        // Left empty when nobody is placed, so the sentences below end without a "0 placed"
        // remark. It brings its own leading space.
        const std::string suffix = placed > 0 ? " " + n(placed) + " placed in a company." : "";
        // With 8 people, 3 typed relationships and no weights this reads "8 people in the
        // directory, 3 with a relationship you typed and none carrying a weight."
        if (weighed == 0)
            return SetupFinding::notDone(n(records.size()) + " people in the directory, " + n(stated) +
                                         " with a relationship you typed and none carrying a weight." + suffix);
        return SetupFinding::done(n(weighed) + " of " + n(records.size()) + " people carry a weight you stated, " +
                                  n(stated) + " a relationship." + suffix);
    }();
    return stateOf(SetupStep::people, std::move(finding), owner(), now);
}

// Judged from the token's presence and the number of watched conversations. Without a token the
// first sentence stands whatever is watched; with one, a single watched conversation makes the
// step done.
SetupStepState slackState(const SlackSettingsState& slack, Instant now) {
    const auto watched = slack.watched().size();
    SetupFinding finding = SetupFinding::notDone("No Slack token is stored on this computer.");
    if (slack.hasToken && watched == 0)
        finding = SetupFinding::notDone(
            "A Slack token is stored and no conversation is switched on, so Orvel reads nothing from it.");
    else if (slack.hasToken)
        finding = SetupFinding::done(n(watched) + " conversation" + (watched == 1 ? "" : "s") + " switched on.");
    return stateOf(SetupStep::slack, std::move(finding), connector("slack"), now);
}

// The tests follow the order in which a mailbox is set up: configured, password found, senders
// named. The first gap is the one reported, so the owner is told one thing to do at a time.
SetupStepState emailState(const EmailSettingsState& email, Instant now) {
    auto finding = [&]() -> SetupFinding {
        if (!email.isConnected) return SetupFinding::notDone("No mailbox is configured on this computer.");
        // Tested before hasPassword, so that a keyring question still in progress is not reported
        // as a missing password.
        if (email.isAskingKeyring)
            return SetupFinding::notDone("A mailbox is configured; Orvel is asking the keyring for its password.");
        if (!email.hasPassword)
            return SetupFinding::notDone("A mailbox is configured and its password is not in the keyring.");
        // A working account with no senders is still not done, because Orvel opens no connection
        // for it.
        if (email.senders.empty())
            return SetupFinding::notDone(email.username +
                                         " is connected and no senders are named, so Orvel opens no connection to it.");
        const auto count = email.senders.size();
        return SetupFinding::done(email.username + " is connected and " + n(count) + " sender" +
                                  (count == 1 ? " is" : "s are") + " named.");
    }();
    return stateOf(SetupStep::email, std::move(finding), connector("email"), now);
}

SetupStepState notificationsState(const SetupNotificationsFacts& notifications, Instant now) {
    auto finding = [&]() -> SetupFinding {
        // Without a delivery service the availability is not consulted: its default value asks for
        // permission, which would send the owner after a permission that changes nothing.
        if (!notifications.hasDelivery)
            return SetupFinding::cannotTell("Notification delivery is not wired up in this build.");
        const auto& a = notifications.availability;
        switch (a.kind()) {
            // Not yet asked and refused share one sentence, which the caller prepares in
            // permissionSentence.
            case CapabilityAvailability::Case::needsPermission:
            case CapabilityAvailability::Case::denied: return SetupFinding::notDone(notifications.permissionSentence);
            case CapabilityAvailability::Case::unsupported: return SetupFinding::cannotTell(*a.unsupportedReason());
            case CapabilityAvailability::Case::available: break;
        }
        return SetupFinding::done("The desktop allows Orvel to interrupt you.");
    }();
    return stateOf(SetupStep::notifications, std::move(finding), connector("notifications"), now);
}

// Every step and the readiness itself get the same `now`, so one reading carries one date. Mind
// the two calendars: `in.calendar` is the state of the calendar settings, while the `calendar`
// argument is for formatting times and goes just to the office-hours step.
SetupReadiness read(const Inputs& in, Instant now, const Calendar& calendar) {
    return SetupReadiness({calendarState(in.calendar, now), companiesState(in.companies, now),
                           officeHoursState(in.rules, now, calendar), peopleState(in.people, now),
                           slackState(in.slack, now), emailState(in.email, now),
                           notificationsState(in.notifications, now)},
                          now);
}

}  // namespace orvel::SetupReading
