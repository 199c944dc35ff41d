/*
 * Decides whether a person has waited long enough for a reply and, if so, proposes a task to
 * answer them. proposal runs isWorthNudging first and then fills a pending action from the first
 * waiting message, carrying the task to create as its payload.
 */
#include "OrvelCore/Attention/FollowUpNudge.h"

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel::FollowUpNudge {

namespace {

std::string mediumWord(WaitingMessage::Medium medium) {
    return medium == WaitingMessage::Medium::email ? "Email" : "Slack";
}

}  // namespace

// A person without a waiting time is not worth a nudge. The limit is inclusive, so exactly
// quietDays is enough, but anything already open with them or awaited from them rules it out.
bool isWorthNudging(const PersonStanding& standing, Instant now) {
    const auto days = standing.daysWaiting(now, Calendar::current());
    return days && *days >= quietDays && standing.youAreWaitingOn.empty() && standing.openWithThem.empty();
}

std::optional<ProposedAction> proposal(const PersonStanding& standing, Instant now, const Clock& clock) {
    // The second test guards the front() call below.
    if (!isWorthNudging(standing, now) || standing.waitingOnYou.empty()) return std::nullopt;
    const auto& message = standing.waitingOnYou.front();
    // The check above already required a count, so quietDays is only a fallback.
    const int days = standing.daysWaiting(now, Calendar::current()).value_or(quietDays);
    const auto offices = standing.person.offices();
    const auto office = offices.empty() ? Office::chiefOfStaff() : offices.front();
    const auto medium = mediumWord(message.medium);
    const auto name = standing.person.displayName();
    const auto sensitivity = standing.sensitivity();
    const Provenance provenance(Provenance::Source::derived({}), now, Freshness::asOf(now));
    // Creation times come from the clock, while the provenance and proposedAt use the `now` the
    // standing was judged by.
    const auto builtAt = clock.now();

    NextAction task{.id = TaskID(newUUIDString()),
                    .title = "Reply to " + name,
                    .notes = medium + " \u00B7 " + message.context,
                    .office = office,
                    .sensitivity = sensitivity,
                    .createdAt = builtAt,
                    .modifiedAt = builtAt,
                    .provenance = provenance};

    // The task and the proposal get separate new identifiers, so two calls for the same person
    // give two distinct proposals.
    return ProposedAction{
        .id = ProposalID(newUUIDString()),
        .payload = ProposedAction::Payload::createTask(std::move(task)),
        .summary = name + " has been waiting " + std::to_string(days) + " days for a reply.",
        .rationale = Rationale{name + " sent something on " + medium +
                                   " that has not been answered, and nothing open names them.",
                               std::nullopt,
                               {"Orvel cannot see whether you already replied somewhere it does not read."}},
        .evidence = message.context,
        .office = office,
        .sensitivity = sensitivity,
        .state = ProposedAction::State::pending,
        .proposedAt = now,
        .decidedAt = std::nullopt,
        .provenance = provenance};
}

}  // namespace orvel::FollowUpNudge
