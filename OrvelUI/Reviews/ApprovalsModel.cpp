/*
 * Reads text for commitments, files them as proposals, and carries the owner's decisions back to
 * the store and the screen. Work that touches the store, the extractor or the engine follows one
 * path: a job run through the executor fills a shared result, and a completion applies it to the
 * state if the model still exists. Jobs read the lists back under a stamp, so an older read cannot
 * replace a newer one on screen. A store has to be attached before anything is loaded, read or
 * decided. What the voice bar sees is a small copy of the state, published separately after
 * changes.
 */
#include "OrvelUI/Reviews/ApprovalsModel.h"

#include <algorithm>

#include "OrvelAuthority/AuthorityError.h"
#include "OrvelAuthority/CreateTaskAction.h"
#include "OrvelAuthority/HumanConfirmation.h"
#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Reviews/ReviewText.h"
#include "OrvelUI/Support/BackgroundRelease.h"

namespace orvel {

namespace {

// Recovery text for failures treated as leaving the store as it was. Partial outcomes pass their
// own wording to `fail` instead.
constexpr const char* approvalsNothingChanged = "Nothing was changed. Try again, or check the audit trail.";

// Only exactly 1 takes the singular, so 0 reads as a plural.
std::string approvalsPlural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

// ---- CommitmentSweep ---------------------------------------------------------

std::string CommitmentSweep::sentence() const {
    // Both counts are turned into digits up front, but a count of one is mostly spelled out as a
    // word, so `n` is used for the plural forms.
    const auto n = std::to_string(fresh_);
    const auto w = std::to_string(alreadyWaiting_);
    switch (kind_) {
        case Case::unavailable: return "Orvel cannot read for commitments yet — the Vault is still opening.";
        case Case::nothingFound: return "Nothing in this reads as a commitment. Orvel has not added anything.";
        case Case::failed:
            // Here `fresh_` counts what was filed before the save failed. With 0 the owner hears
            // that nothing changed; with 2 the text is "2 commitments now wait for you in Inbox &
            // approvals; Orvel could not file the rest."
            if (fresh_ == 0) return "Orvel could not read that. Nothing was changed.";
            return (fresh_ == 1 ? std::string("One commitment now waits") : n + " commitments now wait") +
                   " for you in Inbox & approvals; Orvel could not file the rest.";
        case Case::queued: break;
    }
    // Nothing fresh means that what was found is already waiting: queued(0, 3) gives "Nothing new
    // — all 3 commitments in this are already waiting on you." Both counts at 0 would read oddly
    // here, and `read` reports that case as nothingFound.
    if (fresh_ == 0)
        return "Nothing new — " + (alreadyWaiting_ == 1 ? std::string("the one commitment") : "all " + w + " commitments") +
               " in this " + approvalsPlural(alreadyWaiting_, "is", "are") + " already waiting on you.";
    if (alreadyWaiting_ == 0)
        return (fresh_ == 1 ? std::string("One commitment is") : n + " commitments are") +
               " waiting for you in Inbox & approvals. Nothing has been added.";
    // Both counts are above zero here. queued(2, 1) gives "2 new commitments are waiting for you
    // in Inbox & approvals; 1 was already there. Nothing has been added."
    return (fresh_ == 1 ? std::string("One new commitment is") : n + " new commitments are") +
           " waiting for you in Inbox & approvals; " + w + " " + approvalsPlural(alreadyWaiting_, "was", "were") +
           " already there. Nothing has been added.";
}

// ---- the model -----------------------------------------------------------------

// What a job read back of the store, to be applied on the screen thread.
struct ApprovalsModel::Lists {
    // Unset means the read threw before this list was complete, which is not the same as an empty
    // list: `apply` leaves the screen's list alone when it is unset, but an empty one clears it.
    std::optional<std::vector<ProposedAction>> pending;
    std::optional<std::vector<ProposedAction>> decided;
    std::exception_ptr error;  // the read that failed
    ReadOrder::Stamp stamp = 0;  // when the read began; 0: nothing was read

    // Store errors are caught and carried in `error`, so a caller can read the lists after its own
    // work without this failure being taken for a failure of that work. If `pending` was read and
    // a later call threw, `pending` is still handed over together with the error.
    static Lists read(const ProposalRepository& store, const ReadOrder::Stamper& stamper) {
        Lists out;
        // Stamped before the first store call, so the order between reads follows when they began
        // and not when their results arrive.
        out.stamp = stamper();
        try {
            out.pending = store.pendingProposals();
            auto joined = store.proposals(ProposedAction::State::approved);
            auto declined = store.proposals(ProposedAction::State::declined);
            joined.insert(joined.end(), declined.begin(), declined.end());
            // Latest decision first, and undated ones last. Approved on days 5 and 2, declined on
            // day 4 and one without a date, come out as 5, 4, 2, undated. The sort is stable, so
            // equal dates keep approved ahead of declined.
            std::stable_sort(joined.begin(), joined.end(), [](const ProposedAction& a, const ProposedAction& b) {
                if (!b.decidedAt) return a.decidedAt.has_value();
                if (!a.decidedAt) return false;
                return *a.decidedAt > *b.decidedAt;
            });
            // Cut only after the merge and sort. Cutting each list earlier, before it is in order,
            // could lose a recent decision.
            if (joined.size() > recentlyDecidedLimit) joined.erase(joined.begin() + recentlyDecidedLimit, joined.end());
            out.decided = std::move(joined);
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    }
};

// Publishes at once, so a reader of the voice bar's state starts from this model's values before
// any store is attached.
ApprovalsModel::ApprovalsModel(Wiring wiring) : wiring_(std::move(wiring)) { publishReading(); }

void ApprovalsModel::attach(std::shared_ptr<ProposalRepository> proposals, std::shared_ptr<TaskRepository> tasks) {
    proposals_ = std::move(proposals);
    tasks_ = std::move(tasks);
    listsOrder_.dropBegun();  // what the stores before held is not this Vault's
    // A null store is accepted and turns the model back to not ready. Reading needs both the store
    // and an extractor; the task list plays no part in either flag.
    const bool ready = proposals_ != nullptr;
    const bool canRead = ready && static_cast<bool>(wiring_.extractor);
    // The state is touched only when a flag really changes. The other methods keep the same rule
    // by testing before `mutateInPlace`, or by making a change that is sure to differ.
    if (state().isReady != ready || state().canRead != canRead)
        mutateInPlace([&](ApprovalsState& s) {
            s.isReady = ready;
            s.canRead = canRead;
        });
    publishReading();
}

// Each phrase completes "Orvel could not ...", so it starts with a bare verb and has no full stop.
std::string ApprovalsModel::phrase(Operation operation) {
    switch (operation) {
        case Operation::load: return "read what is waiting for you";
        case Operation::read: return "read that for commitments";
        case Operation::approve: return "carry that out";
        case Operation::decline: return "record that";
    }
    return {};
}

// `error` must hold an exception, since rethrowing a null pointer is undefined. The state has room
// for one failure, so a new one replaces the one shown before; callers that may raise two rely on
// that order.
void ApprovalsModel::fail(Operation operation, const std::exception_ptr& error, std::string recovery) {
    bool authority = false;
    try {
        // An exception_ptr does not reveal its type, so it is rethrown here just to tell an
        // AuthorityError from the rest.
        std::rethrow_exception(error);
    } catch (const AuthorityError&) {
        authority = true;
    } catch (...) {
    }
    OrvelFailure failure{.id = FailureID(newUUIDString()),
                         .kind = authority ? FailureKind::authority : FailureKind::localService,
                         .severity = FailureSeverity::degraded,
                         .summary = "Orvel could not " + phrase(operation) + ".",
                         .detail = reviewErrorText(error),
                         .recoveryAction = std::move(recovery),
                         .preservedInput = std::nullopt,
                         .occurredAt = wiring_.clock->now(),
                         .actor = OrvelActor::system(),
                         .subject = std::nullopt,
                         .attemptCount = 1,
                         .willRetry = false};
    // Each failure is a new one (its own id), so the state differs.
    mutateInPlace([&](ApprovalsState& s) { s.failure = std::move(failure); });
}

// Runs on the screen thread. When the stamp is refused the whole result is dropped, its error
// included.
void ApprovalsModel::apply(Lists& lists, Operation operation) {
    // A read that began before one already shown is older than the screen.
    if (lists.stamp == 0 || !listsOrder_.admit(lists.stamp)) return;
    // The lists read back are swapped in only where they differ, never
    // copied: every proposal the owner left waiting is in `pending`. What
    // is not kept (the list replaced, or the same one read again) is freed
    // on the background release thread.
    const bool newPending = lists.pending && *lists.pending != state().pending;
    const bool newDecided = lists.decided && *lists.decided != state().recentlyDecided;
    if (newPending || newDecided)
        mutateInPlace([&](ApprovalsState& s) {
            // After the swap `lists.pending` holds the list that was on screen. When nothing
            // differed it still holds the copy just read. Either way it is what gets released
            // below.
            if (newPending) s.pending.swap(*lists.pending);
            if (newDecided) s.recentlyDecided.swap(*lists.decided);
        });
    if (lists.pending && !lists.pending->empty()) {
        // The vector is moved, not copied, into a shared pointer, which keeps the closure copyable
        // while the list has a single owner to free it.
        auto retired = std::make_shared<std::vector<ProposedAction>>(std::move(*lists.pending));
        releaseInBackground([retired = std::move(retired)]() mutable { retired.reset(); });
    }
    lists.pending.reset();
    // Comes after the swap, so a list that was read before the error is still shown.
    if (lists.error) fail(operation, lists.error, approvalsNothingChanged);
}

void ApprovalsModel::load() {
    if (!proposals_) return;
    auto lists = std::make_shared<Lists>();
    // The job holds the store by its own shared pointer, so attaching another store meanwhile does
    // not pull it away. `lists` is shared because the job fills it and the completion reads it.
    wiring_.executor->run([store = proposals_, lists, stamper = listsOrder_.stamper()] {
        *lists = Lists::read(*store, stamper);
    },
                          [this, alive = alive_, lists] {
                              // The destructor sets this flag to false, and the closure's own copy
                              // of the pointer outlives the model. It must be tested before `this`
                              // is used.
                              if (*alive) apply(*lists, Operation::load);
                          });
}

// Started reads may overlap. Each ends through `finish`, unless the model is gone by then, in
// which case `done` is not called.
void ApprovalsModel::read(const std::string& text, const Office& office, Sensitivity sensitivity,
                          const std::string& describedAs, std::function<void(CommitmentSweep)> done) {
    // The sweep is stored and published before `done` runs, so the caller finds the state already
    // up to date. An outcome equal to the last one leaves the state untouched, but `done` still
    // hears it.
    auto finish = [this, done](CommitmentSweep sweep) {
        if (state().lastSweep != sweep) mutateInPlace([&](ApprovalsState& s) { s.lastSweep = sweep; });
        publishReading();
        if (done) done(sweep);
    };
    // This path ends before `read` returns, so `done` can be called while the caller is still
    // inside the call.
    if (!wiring_.extractor || !proposals_) return finish(CommitmentSweep::unavailable());

    // A count and not a flag, because reads can overlap: with two under way, the first to end
    // leaves 1 and `isThinking` stays true until the second one ends.
    ++readsRunning_;
    if (!state().isThinking) mutateInPlace([](ApprovalsState& s) { s.isThinking = true; });
    publishReading();
    const auto now = wiring_.clock->now();

    struct Outcome {
        std::exception_ptr extractError;
        std::exception_ptr saveError;
        int filed = 0;
        int alreadyWaiting = 0;
        bool foundNothing = false;
        Lists lists;
    };
    auto out = std::make_shared<Outcome>();
    wiring_.executor->run(
        [extract = wiring_.extractor, store = proposals_, text, office, sensitivity, now, out,
         stamper = listsOrder_.stamper()] {
            CommitmentExtractor::Sweep sweep;
            try {
                // The extractor gets a callback to ask the store whether a fingerprint is already
                // waiting. It borrows `store` by reference, so it is good only for the length of
                // this call.
                sweep = extract(text, office, sensitivity, now,
                                [&store](const std::string& fingerprint) { return store->hasPendingProposal(fingerprint); });
            } catch (...) {
                out->extractError = std::current_exception();
                // Nothing has been filed yet, so the lists are not read back and their stamp stays
                // 0.
                return;
            }
            out->alreadyWaiting = sweep.alreadyWaiting;
            out->foundNothing = sweep.foundNothing();
            try {
                // Filed one by one, each only when the same one is not
                // already waiting; one filed meanwhile counts as waiting.
                for (const auto& proposal : sweep.proposals) {
                    // The store is asked again at filing time, since another read may have filed
                    // the same thing after the extractor asked. With 3 proposals, 1 already
                    // waiting and 1 filed meanwhile, the result is 2 filed and 2 waiting.
                    if (store->saveIfNoPendingDuplicate(proposal))
                        ++out->filed;
                    else
                        ++out->alreadyWaiting;
                }
            } catch (...) {
                out->saveError = std::current_exception();
                // With nothing filed the lists are as they were. With some filed, the lists are
                // read back so that those show up despite the error.
                if (out->filed == 0) return;
            }
            out->lists = Lists::read(*store, stamper);
        },
        [this, alive = alive_, out, office, describedAs, now, finish] {
            if (!*alive) return;
            // Called last on each path, after `apply` and `fail`, so that `done` hears the outcome
            // once the lists and the failure are in place.
            auto settle = [&](CommitmentSweep sweep) {
                --readsRunning_;
                const bool thinking = readsRunning_ > 0;
                if (state().isThinking != thinking) mutateInPlace([&](ApprovalsState& s) { s.isThinking = thinking; });
                finish(sweep);
            };
            if (out->extractError) {
                fail(Operation::read, out->extractError, approvalsNothingChanged);
                return settle(CommitmentSweep::failed());
            }
            if (out->saveError) {
                if (out->filed > 0) {
                    // The order matters: `apply` may raise a failure of its own, and the `fail`
                    // after it replaces that one, so the owner sees why filing stopped.
                    apply(out->lists, Operation::load);
                    fail(Operation::read, out->saveError,
                         (out->filed == 1 ? std::string("One commitment now waits")
                                          : std::to_string(out->filed) + " commitments now wait") +
                             " in Inbox & approvals; the rest were not filed. Try again, or check the audit trail.");
                } else {
                    fail(Operation::read, out->saveError, approvalsNothingChanged);
                }
                return settle(CommitmentSweep::failed(out->filed));
            }
            const int n = out->filed;
            const int w = out->alreadyWaiting;
            const bool nothing = n == 0 && w == 0;
            std::string summary;
            // With 2 filed and 1 waiting the audit line says "found 2 commitments in ... and
            // proposed them, alongside 1 already waiting. Nothing was added." "Added" refers to
            // the task list; proposals only wait.
            if (nothing)
                summary = "Orvel read " + describedAs + " for commitments and found none.";
            else if (n >= 1)
                summary = "Orvel found " + (n == 1 ? std::string("one commitment") : std::to_string(n) + " commitments") +
                          " in " + describedAs + " and proposed " + (n == 1 ? "it" : "them") +
                          (w >= 1 ? ", alongside " + std::to_string(w) + " already waiting" : std::string()) +
                          ". Nothing was added.";
            else
                summary = "Orvel read " + describedAs + " and found " + std::to_string(w) + " commitment" +
                          (w == 1 ? "" : "s") + " already waiting on you. Nothing new was proposed.";
            // The event carries the time the read was asked for, not the time it ended. It is
            // recorded only when extraction and filing both went through; the failed paths return
            // earlier.
            wiring_.recordEvent(OrvelEvent{
                .id = OrvelEventID(newUUIDString()),
                .kind = OrvelEventKind::userAction,
                .summary = summary,
                .occurredAt = now,
                .actor = OrvelActor::system(),
                .office = office,
                .subject = std::nullopt,
                .audit = AuditDetails{.action = nothing ? "proposal.none" : "proposal.create",
                                      .result = nothing ? "0" : std::to_string(n)},
                .failure = std::nullopt});
            apply(out->lists, Operation::load);
            settle(nothing ? CommitmentSweep::nothingFound() : CommitmentSweep::queued(n, w));
        });
}

// The in-memory check on `deciding` stops a second click, and the job's look at the store stops a
// proposal decided earlier. Missing wiring, a decision under way or a payload that creates no task
// end the call silently.
void ApprovalsModel::approve(const ProposedAction& chosen) {
    // A copy: the caller may hand in one of `pending`, which the next change
    // of state replaces.
    const ProposedAction proposal = chosen;
    if (!proposals_ || !tasks_ || !wiring_.engine) return;
    if (isDeciding(proposal.id)) return;
    const auto* task = proposal.payload.createdTask();
    if (!task) return;
    // Not under way before, so the state differs; the insert, the one step
    // that can throw, comes first.
    mutateInPlace([&](ApprovalsState& s) {
        s.deciding.insert(proposal.id.rawValue);
        s.isWorking = true;
    });
    const auto now = wiring_.clock->now();

    // Names the step being tried, set before it starts, so after a throw it tells how far the work
    // got. Up to `task` the approval is reported as having changed nothing; at `proposal` the task
    // is already saved and only the mark is lacking.
    enum class Step { fresh, sanction, task, proposal, done };
    struct Outcome {
        Step reached = Step::fresh;
        bool stillPending = false;
        std::exception_ptr error;
        Lists lists;
    };
    auto out = std::make_shared<Outcome>();
    wiring_.executor->run(
        [engine = wiring_.engine, proposals = proposals_, tasks = tasks_, proposal, task = *task, now, out,
         stamper = listsOrder_.stamper()] {
            try {
                // Only a proposal that is still waiting is carried out.
                const auto pending = proposals->pendingProposals();
                out->stillPending = std::any_of(pending.begin(), pending.end(),
                                                [&](const ProposedAction& p) { return p.id == proposal.id; });
                if (out->stillPending) {
                    out->reached = Step::sanction;
                    const CreateTaskAction action(task, proposal.id);
                    const auto request = action.authorityRequest(OrvelActor::user(), now);
                    // An in-app confirmation has no spoken readback or transcript, so those two
                    // stay unset. The same `now` serves the request, the confirmation, the
                    // sanction and the decision date.
                    const HumanConfirmation confirmation{.channel = ConfirmationChannel::inApp,
                                                         .confirmedAt = now,
                                                         .confirmedBy = OrvelActor::user(),
                                                         .readbackText = std::nullopt,
                                                         .transcriptConfidence = std::nullopt};
                    // Must come before the save: if this throws, the catch below ends the job with
                    // no task written. What is saved is the action held by the sanctioned result.
                    const auto sanctioned = engine->sanction(action, request, confirmation, now);
                    out->reached = Step::task;
                    // The task keeps the proposal's id for it, so a retry
                    // after a failed step below replaces it.
                    tasks->save(sanctioned.action().action);
                    out->reached = Step::proposal;
                    // Saved after the task, never before. The other way round, a failed task save
                    // would leave a proposal marked approved with no task behind it.
                    proposals->save(proposal.decided(ProposedAction::State::approved, now));
                }
                out->reached = Step::done;
            } catch (...) {
                out->error = std::current_exception();
            }
            // Read back only where a task may have been saved or the proposal was found decided;
            // on the earlier steps there is nothing new to show.
            if (out->reached == Step::done || out->reached == Step::proposal)
                out->lists = Lists::read(*proposals, stamper);
        },
        [this, alive = alive_, out, id = proposal.id.rawValue] {
            if (!*alive) return;
            // The id is released on success and failure alike. Left in the set, it would make
            // `isDeciding` refuse a retry.
            if (state().isWorking || state().deciding.contains(id))
                mutateInPlace([&](ApprovalsState& s) {
                    s.isWorking = false;
                    s.deciding.erase(id);
                });
            if (out->reached == Step::done) {
                apply(out->lists, Operation::load);
                // Without `stillPending` this job saved no task, so listeners to the task list are
                // not called.
                if (out->stillPending && wiring_.onChange) wiring_.onChange();
                return;
            }
            if (out->reached == Step::proposal) {
                // The task is in the list; the proposal still waits.
                apply(out->lists, Operation::load);
                fail(Operation::approve, out->error,
                     "The task was added, but the proposal could not be marked approved. Add it again to finish: "
                     "the same task is kept, not added twice.");
                // The task was saved even though the approval failed, so the task list has to hear
                // of it here too.
                if (wiring_.onChange) wiring_.onChange();
                return;
            }
            fail(Operation::approve, out->error, approvalsNothingChanged);
        });
}

// Needs only the store: no engine is asked and no task is touched, so a proposal can be declined
// while approval is unavailable.
void ApprovalsModel::decline(const ProposedAction& chosen) {
    // Copied because `chosen` may be an element of `pending`, and the job and completion run after
    // that list may have been swapped out.
    const ProposedAction proposal = chosen;
    if (!proposals_) return;
    if (isDeciding(proposal.id)) return;
    mutateInPlace([&](ApprovalsState& s) { s.deciding.insert(proposal.id.rawValue); });
    const auto now = wiring_.clock->now();
    struct Outcome {
        bool stillPending = false;
        std::exception_ptr error;
        Lists lists;
    };
    auto out = std::make_shared<Outcome>();
    wiring_.executor->run(
        [proposals = proposals_, proposal, now, out, stamper = listsOrder_.stamper()] {
            try {
                const auto pending = proposals->pendingProposals();
                out->stillPending = std::any_of(pending.begin(), pending.end(),
                                                [&](const ProposedAction& p) { return p.id == proposal.id; });
                // Saved only while still waiting, so a late click does not write "declined" over a
                // decision found in the store.
                if (out->stillPending) proposals->save(proposal.decided(ProposedAction::State::declined, now));
            } catch (...) {
                out->error = std::current_exception();
                return;
            }
            out->lists = Lists::read(*proposals, stamper);
        },
        [this, alive = alive_, out, proposal, now] {
            if (!*alive) return;
            if (state().deciding.contains(proposal.id.rawValue))
                mutateInPlace([&](ApprovalsState& s) { s.deciding.erase(proposal.id.rawValue); });
            if (out->error) return fail(Operation::decline, out->error, approvalsNothingChanged);
            // The event is recorded only when this call wrote the refusal. A proposal already
            // decided just gets the lists refreshed.
            if (out->stillPending)
                wiring_.recordEvent(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                               .kind = OrvelEventKind::correction,
                                               .summary = "Declined: " + proposal.summary,
                                               .occurredAt = now,
                                               .actor = OrvelActor::user(),
                                               .office = proposal.office,
                                               .subject = std::nullopt,
                                               .audit = AuditDetails{.action = "proposal.decline", .result = "declined"},
                                               .failure = std::nullopt});
            apply(out->lists, Operation::load);
        });
}

void ApprovalsModel::dismissFailure() {
    if (state().failure) mutateInPlace([](ApprovalsState& s) { s.failure.reset(); });
}

std::string ApprovalsModel::headline() const {
    const auto& s = state();
    // Tested before the empty list, because without a store an empty `pending` says nothing about
    // what is waiting.
    if (!s.isReady) return "Orvel cannot say what is waiting yet.";
    if (s.pending.empty()) return "Nothing is waiting on you.";
    if (s.pending.size() == 1) return "One thing is waiting on you.";
    const auto now = wiring_.clock->now();
    int oldest = 0;
    // The age is left out below two days, so "days" is right whenever it appears. Ages 0, 3 and 1
    // give "3 things are waiting on you, the oldest for 3 days."; ages 1 and 0 give "2 things are
    // waiting on you."
    for (const auto& p : s.pending) oldest = std::max(oldest, p.ageInDays(now, wiring_.calendar));
    return std::to_string(s.pending.size()) + " things are waiting on you" +
           (oldest >= 2 ? ", the oldest for " + std::to_string(oldest) + " days" : std::string()) + ".";
}

// `reading_` does not follow the state by itself, so this has to be called after a change to
// `canRead`, `isThinking` or `lastSweep`. The sentence stays unset until a first read has ended.
void ApprovalsModel::publishReading() {
    const auto& s = state();
    reading_.set({.canRead = s.canRead,
                  .isThinking = s.isThinking,
                  .sentence = s.lastSweep ? std::optional(s.lastSweep->sentence()) : std::nullopt});
}

}  // namespace orvel
