/*
 * Runs the dossier build on the executor, publishes the result as observable state and journals
 * the first dossier of each event. The ticker and outside callers both go through refresh(), where
 * the loading flag lets one build run at a time. Callbacks carry a weak pointer to the alive flag,
 * which they check before they touch the model.
 */
#include "OrvelUI/Today/MeetingPrepModel.h"

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

MeetingPrepModel::MeetingPrepModel(Build build, RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                                   std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const Clock> clock)
    : build_(std::move(build)),
      recordEvent_(std::move(recordEvent)),
      executor_(std::move(executor)),
      scheduler_(std::move(scheduler)),
      clock_(std::move(clock)) {}

MeetingPrepModel::~MeetingPrepModel() {
    *alive_ = false;
    // The ticker's callback holds a raw pointer to this model, so it is cancelled here; a callback
    // already queued finds the alive flag false or gone and returns.
    stop();
}

void MeetingPrepModel::attach(Build build) { build_ = std::move(build); }

void MeetingPrepModel::refresh(Instant now, std::function<void()> done) {
    // A dropped refresh leaves the current dossier in place. Without a build function there is
    // nothing to run, so the loading flag must not be set: no result would come to clear it.
    if (state().isLoading || !build_) {
        if (done) done();
        return;
    }
    mutate([](MeetingPrepState& s) { s.isLoading = true; });
    std::weak_ptr<bool> alive = alive_;
    runForResult<std::optional<MeetingDossier>>(
        *executor_, [build = build_, now] { return build(now); },
        [this, alive, now, done = std::move(done)](Outcome<std::optional<MeetingDossier>> outcome) {
            auto token = alive.lock();
            // When the model is gone, `done` is not called either.
            if (!token || !*token) return;
            std::optional<MeetingDossier> dossier;
            if (outcome.succeeded()) dossier = std::move(*outcome.value);  // a failed build clears the card
            mutate([&](MeetingPrepState& s) {
                s.dossier = dossier;
                s.isLoading = false;
            });
            // insert() reports true only for an id not seen before, which keeps later pulses for
            // the same event out of the journal. It runs before the recorder is tested, so the id
            // counts as seen even with no recorder set.
            if (dossier && journaled_.insert(dossier->event.id.rawValue).second && recordEvent_)
                recordEvent_(preparedEntry(*dossier, now));
            if (done) done();
        });
}

void MeetingPrepModel::start() {
    if (ticker_ || !scheduler_) return;
    std::weak_ptr<bool> alive = alive_;
    ticker_ = scheduler_->every(pulse, [this, alive] {
        auto token = alive.lock();
        if (token && *token) refresh(clock_->now());
    });
    refresh(clock_->now());
}

void MeetingPrepModel::stop() {
    // The member is emptied before the cancel, so a second stop() finds nothing to do and start()
    // can create a new ticker.
    if (auto t = std::exchange(ticker_, nullptr)) t->cancel();
}

std::string MeetingPrepModel::preparedSummary(const MeetingDossier& d) {
    const auto people = d.people.size();
    std::string s = "Prepared for \u201C" + d.event.title + "\u201D \u2014 " + std::to_string(people) + " attendee" +
                    (people == 1 ? "" : "s");
    // Zero counts are left out: 3 people, nobody waiting and 1 commitment give "3 attendees, 1
    // open item."
    if (const auto waiting = d.peopleWaiting(); waiting > 0) s += ", " + std::to_string(waiting) + " waiting on a reply";
    if (const auto open = d.commitments.size(); open > 0)
        s += ", " + std::to_string(open) + " open item" + (open == 1 ? "" : "s");
    if (d.foundNothing()) s += ". Nothing on file for anyone in the room";
    return s + ".";
}

OrvelEvent MeetingPrepModel::preparedEntry(const MeetingDossier& d, Instant now) {
    AuditDetails audit;
    audit.action = "meeting.prepared";
    audit.result = std::to_string(d.people.size()) + " attendee(s), " + std::to_string(d.commitments.size()) +
                   " open item(s)";
    OrvelEvent event;
    event.id = OrvelEventID(newUUIDString());
    event.kind = OrvelEventKind::system;
    event.summary = preparedSummary(d);
    event.occurredAt = now;
    event.actor = OrvelActor::system();
    event.audit = std::move(audit);
    return event;
}

}  // namespace orvel
