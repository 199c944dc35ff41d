/*
 * Turns a finished review into a single suggestion for the coming week. The subject comes from the
 * front of stalled or, failing that, of unkept, so both lists must already be in the order
 * assemble gives them. The task built from it carries the focus-block tag and a Monday deferral,
 * which is how statedIntent recognises it in a later review. Nothing is saved here: the task
 * travels inside the returned proposal, which is still pending.
 */
#include "OrvelCore/Proposals/WeeklyReview.h"

namespace orvel {

namespace {

struct Focus {
    std::string name;
    std::string reason;
    Office office;
    Sensitivity sensitivity;
};

}  // namespace

Instant WeeklyReview::nextMonday(Instant after, const Calendar& calendar) {
    // Walk the days ahead; the start of a day is its midnight, or the first
    // moment after it when the clocks skip midnight.
    const Instant today = calendar.startOfDay(after);
    // Day 0 can never pass the strict test below, since its start is not after the given instant.
    // From Wednesday 10:00 the walk stops at day 5; from Monday 00:00 exactly it goes on to day 7,
    // the following Monday.
    for (int i = 0; i <= 8; ++i) {
        const Instant day = calendar.startOfDay(calendar.addingDays(i, today));
        if (day > after && calendar.parts(day).weekday == 2) return day;
    }
    return calendar.startOfDay(after + 86400);
}

std::optional<ProposedAction> WeeklyReview::focusProposal(Instant now, const Calendar& calendar,
                                                          const Clock& clock) const {
    std::optional<Focus> focus;
    if (!stalled.empty()) {
        const auto& stillest = stalled.front();
        // The sentence is worded as of generatedAt, so the stillness it reports matches the review
        // even when the proposal is made later.
        focus = Focus{stillest.project.name,
                      stillest.project.name + " has been the stillest thing in your portfolio. " +
                          stillest.sentence(generatedAt),
                      stillest.project.office, stillest.project.sensitivity};
    } else if (!unkept.empty()) {
        const auto& earliest = unkept.front();
        focus = Focus{earliest.title, "This came due during the week and is still open.", earliest.office,
                      earliest.sensitivity};
    }
    if (!focus) return std::nullopt;

    // Counted from now, not from the review's time, so the block lies ahead when the proposal is
    // made.
    const Instant monday = nextMonday(now, calendar);
    const Provenance provenance(Provenance::Source::derived({}), now, Freshness::asOf(generatedAt));

    NextAction task;
    task.id = TaskID::fresh();
    task.title = "Focus block: " + focus->name + " (week of " + formatSkeleton(monday, "MMMd", calendar) + ")";
    task.notes = focus->reason;
    task.office = focus->office;
    task.sensitivity = focus->sensitivity;
    // Due one day after the deferral ends, which leaves Monday itself for the work.
    task.dueBy = calendar.addingDays(1, monday);
    task.deferUntil = monday;
    task.isFlagged = false;
    task.tags = {std::string(focusBlockTag)};
    task.sortOrder = 0;
    task.createdAt = clock.now();
    task.modifiedAt = clock.now();
    task.provenance = provenance;

    const std::string coverageLine =
        !coverage.isThin() ? "It rests on a full week of records."
                           : "It rests on " + std::to_string(coverage.daysWatched) + " of " +
                                 std::to_string(coverage.days) + " days Orvel was actually watching.";

    // The task is moved into the payload, so the later fields read the office and sensitivity from
    // focus.
    return ProposedAction{
        .id = ProposalID::fresh(),
        .payload = ProposedAction::Payload::createTask(std::move(task)),
        .summary = "Start next week on " + focus->name + ".",
        .rationale = Rationale{focus->reason,
                               std::nullopt,
                               {"Orvel picked this because it has been still the longest, not because it is the most "
                                "important thing you have.",
                                coverageLine}},
        .evidence = std::nullopt,
        .office = focus->office,
        .sensitivity = focus->sensitivity,
        .state = ProposedAction::State::pending,
        .proposedAt = now,
        .decidedAt = std::nullopt,
        .provenance = provenance,
    };
}

}  // namespace orvel
