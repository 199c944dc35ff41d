/*
 * Turns requests to build, rename or propose into work for the executor, each followed by a
 * landing that changes the state. A build takes copies of the builder, the offices and the page
 * shown, leaves its review and new page in a shared holder, and its landing swaps both in, records
 * an event and looks at the office names again. Landings test a shared alive flag before they
 * touch the model, and builds also carry a generation number so that an overtaken one is dropped.
 * Writing the focus block follows the same path, with its outcome read from a holder of its own.
 */
#include "OrvelUI/Reviews/WeeklyReviewModel.h"

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Reviews/ReviewText.h"
#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"
#include "OrvelUI/Support/BackgroundRelease.h"

namespace orvel {

// The base is initialised before `wiring_`, so the clock is read while `wiring` still holds it;
// the move comes after. The clock must therefore be set.
WeeklyReviewModel::WeeklyReviewModel(Wiring wiring)
    : Observable(WeeklyReviewState{.review = emptyReview(wiring.clock->now())}), wiring_(std::move(wiring)) {}

// Leaves `sourceHealth` unfilled, which is how `loadIfNeeded` and the presenter recognise a review
// that has not been built. The week is an interval of no length at `at`, and the coverage says 0
// of 7 days.
WeeklyReview WeeklyReviewModel::emptyReview(Instant at) {
    WeeklyReview review;
    review.week = DateInterval(at, 0);
    review.generatedAt = at;
    review.coverage = WeeklyReview::Coverage{.days = 7, .daysWatched = 0, .firstEntry = std::nullopt,
                                             .journalWasReadable = false};
    return review;
}

std::string WeeklyReviewModel::summary(const WeeklyReview& r, Instant now, const Calendar& calendar) {
    return "Weekly review assembled for the 7 days to " + formatDate(now, DateStyle::medium, DateStyle::none, calendar) +
           ": " + std::to_string(r.stalled.size()) + " stalled, " + std::to_string(r.unkept.size()) + " unkept, " +
           std::to_string(r.kept) + " finished, " + std::to_string(r.unanswered.size()) +
           " still waiting. Orvel was running on " + std::to_string(r.coverage.daysWatched) + " of " +
           std::to_string(r.coverage.days) + " days.";
}

// Goes straight to `startBuild`: `reload` would return early while a build is under way, and the
// result from the old sources would then land. A generation of 0 means no build was ever asked
// for, so none is started here.
void WeeklyReviewModel::attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<PersonRepository> people,
                               std::shared_ptr<JournalRepository> journal, std::shared_ptr<ProposalRepository> proposals,
                               WeeklyReviewBuilder::Waiting waiting) {
    wiring_.builder.attach(std::move(tasks), std::move(people), std::move(journal), std::move(waiting));
    proposals_ = std::move(proposals);
    if (state().canWriteFocusBlock != (proposals_ != nullptr))
        mutateInPlace([&](WeeklyReviewState& s) { s.canWriteFocusBlock = proposals_ != nullptr; });
    // A review built or being built from the old sources answers for a
    // state that no longer holds (before the Vault opened, none could be
    // read): it is built again, and the newest build wins.
    if (generation_ > 0) startBuild(wiring_.clock->now());
}

// Calls made during the first build get past this test, since the review is still the empty one,
// and are stopped by `isLoading` in `reload`.
void WeeklyReviewModel::loadIfNeeded() {
    if (state().review.sourceHealth.empty()) reload(wiring_.clock->now());
}

void WeeklyReviewModel::reload(Instant now) {
    if (state().isLoading) return;
    startBuild(now);
}

void WeeklyReviewModel::startBuild(Instant now) {
    // Takes the number that the landing compares. If build 1 is running when `attach` starts build
    // 2, the landing of 1 finds 1 against 2 and leaves without clearing `isLoading`, which stays
    // set until build 2 lands.
    const auto generation = ++generation_;
    // The review is never copied for a change of the rest of the state:
    // each change is made on the state itself, and only when it differs.
    if (!state().isLoading) mutateInPlace([](WeeklyReviewState& s) { s.isLoading = true; });
    struct Built {
        std::optional<WeeklyReview> review;
        std::shared_ptr<const WeeklyReviewPage> page;
    };
    // Shared by the work, which fills it, and the landing, which empties it. Without offices
    // `page` stays null, and the landing then replaces any earlier page with none.
    auto built = std::make_shared<Built>();
    std::optional<OfficeDirectory> offices;
    if (wiring_.offices) offices = wiring_.offices();
    wiring_.executor->run(
        [builder = wiring_.builder, clock = wiring_.clock, offices = std::move(offices), since = state().page, now,
         built] {
            // The review is built first because the page is presented from it; `since` is the page
            // held when the build was started, kept alive by the capture for the comparison.
            built->review = builder.build(now);
            if (offices)
                built->page = sharedReleasedInBackground(std::make_unique<WeeklyReviewPage>(
                    presentWeeklyPage(*built->review, *offices, builder.cal, *clock, since)));
        },
        [this, alive = alive_, built, generation, now] {
            // The flag must be tested first: once the model is destroyed `generation_` no longer
            // exists, while the captured `alive` still keeps the flag itself readable.
            if (!*alive || generation != generation_ || !built->review) return;
            // The review replaced can hold a year's rows: it is moved out,
            // not copied, and freed elsewhere. The newest build ends the
            // reading its start showed, so the state differs.
            auto replaced = std::make_unique<WeeklyReview>();
            mutateInPlace([&](WeeklyReviewState& s) {
                *replaced = std::exchange(s.review, std::move(*built->review));
                s.page = std::move(built->page);
                s.isLoading = false;
            });
            // The lambda takes over the raw pointer and is its sole owner from here, so it must
            // run exactly once. Capturing the `unique_ptr` would make the lambda impossible to
            // copy.
            releaseInBackground([old = replaced.release()] { delete old; });
            const auto& r = state().review;
            // Recorded after the state has changed, from the review now held there. `now` is the
            // instant the build was asked for, not the time it landed, and the audit result reads
            // as days watched over days covered, such as "5/7".
            wiring_.recordEvent(OrvelEvent{
                .id = OrvelEventID(newUUIDString()),
                .kind = OrvelEventKind::system,
                .summary = summary(r, now, wiring_.builder.cal),
                .occurredAt = now,
                .actor = OrvelActor::system(),
                .office = std::nullopt,
                .subject = std::nullopt,
                .audit = AuditDetails{.action = "review.weekly",
                                      .result = std::to_string(r.coverage.daysWatched) + "/" +
                                                std::to_string(r.coverage.days)},
                .failure = std::nullopt});
            // An office renamed after the build began is named again.
            officesChanged();
        });
}

// Runs one renaming at a time and calls itself from the landing until the names agree. If an
// office becomes B and then C while the page for B is being made, the B page lands, the second
// look finds C, and another page is started.
void WeeklyReviewModel::officesChanged() {
    const auto page = state().page;
    if (renaming_ || !page || !wiring_.offices) return;
    auto offices = wiring_.offices();
    if (offices == page->offices) return;
    renaming_ = true;
    // A holder for the new page. It stays null if the work made none, which the landing tells
    // apart from a page that is ready.
    auto made = std::make_shared<std::shared_ptr<const WeeklyReviewPage>>();
    wiring_.executor->run(
        [page, offices = std::move(offices), made] {
            *made = sharedReleasedInBackground(std::make_unique<WeeklyReviewPage>(renamedWeeklyPage(page, offices)));
        },
        [this, alive = alive_, page, made] {
            if (!*alive) return;
            // Cleared before the tests below, so that a page that was not made or is no longer
            // wanted cannot block later renamings.
            renaming_ = false;
            if (!*made) return;  // not made: the next change tries again
            // A review that landed meanwhile brought a page of its own. The
            // page is new, so the state differs: nothing else is copied.
            if (state().page == page) mutateInPlace([&](WeeklyReviewState& s) { s.page = std::move(*made); });
            officesChanged();  // renamed again meanwhile
        });
}

// Works out the proposal afresh from the held review for this `now`, rather than taking the one
// drawn on the page. Without a store it does nothing, and when the review yields no proposal the
// refusal is shown as the last write, with nothing filed.
void WeeklyReviewModel::writeFocusBlock(Instant now) {
    if (!proposals_) return;
    const auto proposal = state().review.focusProposal(now, Calendar::current(), *wiring_.clock);
    if (!proposal) {
        std::optional<std::string> refusal = WeeklyReview::focusRefusal();
        if (state().lastWrite != refusal)
            mutateInPlace([&](WeeklyReviewState& s) { s.lastWrite = std::move(refusal); });
        return;
    }
    // Holds three results: an error, a save, or neither, which means the store already had the
    // same proposal pending.
    struct Outcome {
        bool saved = false;
        std::exception_ptr error;
    };
    auto out = std::make_shared<Outcome>();
    if (!state().isWriting) mutateInPlace([](WeeklyReviewState& s) { s.isWriting = true; });
    // The work holds its own reference to the store and its own copy of the proposal, so it can
    // finish even if `attach` replaces the store or the model is destroyed.
    wiring_.executor->run(
        [store = proposals_, proposal = *proposal, out] {
            try {
                // One step, so two writes at once cannot both file it.
                out->saved = store->saveIfNoPendingDuplicate(proposal);
            } catch (...) {
                // Carried over to the landing, where the failure is put into the state.
                out->error = std::current_exception();
            }
        },
        [this, alive = alive_, out, office = proposal->office, now] {
            if (!*alive) return;
            // The end of the writing and what came of it land as one change.
            const auto land = [this](std::optional<OrvelFailure> failure, std::optional<std::string> written) {
                // This `now` is the state and hides the captured instant of the same name. The
                // test below skips the change when writing is already off and the sentence is the
                // one shown; a failure is landed even if it repeats the last.
                const auto& now = state();
                if (!now.isWriting && !failure && (!written || now.lastWrite == written)) return;
                mutateInPlace([&](WeeklyReviewState& s) {
                    s.isWriting = false;
                    // Each part is replaced when a new one is given and otherwise kept, so a
                    // failed write leaves the earlier `lastWrite` standing.
                    if (failure) s.failure = std::move(failure);
                    if (written) s.lastWrite = std::move(written);
                });
            };
            if (out->error) {
                OrvelFailure failure{.id = FailureID(newUUIDString()),
                                     .kind = FailureKind::localService,
                                     .severity = FailureSeverity::degraded,
                                     .summary = "Orvel could not propose next week's focus block.",
                                     .detail = reviewErrorText(out->error),
                                     .recoveryAction = "Nothing was changed. Try again, or check the audit trail.",
                                     .preservedInput = std::nullopt,
                                     .occurredAt = now,
                                     .actor = OrvelActor::system(),
                                     .subject = std::nullopt,
                                     .attemptCount = 1,
                                     .willRetry = false};
                land(std::move(failure), std::nullopt);
                return;
            }
            // No error and no save: the user is told of the waiting proposal, and no event is
            // recorded because nothing was created.
            if (!out->saved) {
                land(std::nullopt, "Next week's focus block is already waiting in Inbox & approvals.");
                return;
            }
            land(std::nullopt, "Waiting for you in Inbox & approvals. Nothing has been added to next week.");
            wiring_.recordEvent(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                           .kind = OrvelEventKind::userAction,
                                           .summary = "Orvel proposed next week's first focus block. Nothing was added.",
                                           .occurredAt = now,
                                           .actor = OrvelActor::system(),
                                           .office = office,
                                           .subject = std::nullopt,
                                           .audit = AuditDetails{.action = "proposal.create", .result = "1"},
                                           .failure = std::nullopt});
        });
}

// Tests first, so that dismissing when nothing is shown does not count as a change of state;
// `dismissFailure` does the same.
void WeeklyReviewModel::dismissWrite() {
    if (state().lastWrite) mutateInPlace([](WeeklyReviewState& s) { s.lastWrite.reset(); });
}

void WeeklyReviewModel::dismissFailure() {
    if (state().failure) mutateInPlace([](WeeklyReviewState& s) { s.failure.reset(); });
}

}  // namespace orvel
