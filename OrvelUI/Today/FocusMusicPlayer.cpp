/*
 * Drives a music backend through the phases idle, loading, playing, paused and failed. toggle()
 * reads the current phase to choose between pausing, resuming and a fresh start; resuming and
 * starting run as jobs on the executor, and their callbacks set the next phase and then answer the
 * caller. A start asks for access, looks the playlist up, queues it and plays it, and stops at the
 * first step that fails. Errors pass through focusFailureOf and message() to become the sentence
 * held in the failed state.
 */
#include "OrvelUI/Today/FocusMusicPlayer.h"

#include <exception>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// The ways a start can end. noAccess and notFound have fixed sentences; failed takes its wording
// from the failure stored beside it.
enum class FocusStartOutcome { played, noAccess, notFound, failed };

struct FocusStartResult {
    FocusStartOutcome outcome = FocusStartOutcome::failed;
    FocusMusicFailure failure;
};

// Rethrowing is how the type behind an exception_ptr is recovered. FocusMusicFailure does not
// derive from std::exception, so it needs its own handler to keep permissionDenied; other errors
// count as not denied and keep just their text.
FocusMusicFailure focusFailureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FocusMusicFailure& f) {
        return f;
    } catch (const std::exception& e) {
        return {false, e.what()};
    } catch (...) {
        return {false, "unknown error"};
    }
}

}  // namespace

FocusMusicPlayer::FocusMusicPlayer(std::shared_ptr<FocusMusicBackend> backend, std::shared_ptr<Executor> executor)
    : backend_(std::move(backend)), executor_(std::move(executor)) {}

// The checks go from most to least specific. The flag wins over the text, and the searches run on
// a lowercased copy, so the words searched for must be in lower case too. The last sentence quotes
// the description in its original case.
std::string FocusMusicPlayer::message(const FocusMusicFailure& failure) {
    if (failure.permissionDenied)
        return "Apple Music refused playback. Playing inside Orvel needs an Apple Music subscription on this account.";
    const auto lower = text::lowercased(failure.description);
    if (lower.find("subscription") != std::string::npos)
        return "Playing inside Orvel needs an Apple Music subscription on this account.";
    if (lower.find("developertokenrequestfailed") != std::string::npos)
        return "Apple refused Orvel's music request. The app's identity needs the music service enabled with Apple.";
    return "Apple Music playback failed: " + failure.description;
}

void FocusMusicPlayer::set(FocusPlayerPhase phase, std::string failure) {
    setState(FocusPlayerState{phase, std::move(failure)});
}

void FocusMusicPlayer::toggle(const std::string& playlistID, Done done) {
    // Wraps the callback so that the branches below can answer without testing for an empty one.
    auto answer = [done](bool started) {
        if (done) done(started);
    };
    if (!backend_) {
        answer(false);
        return;
    }
    switch (state().phase) {
        // A start is still under way and will report its own result to its own caller; this call
        // just gets false.
        case FocusPlayerPhase::loading: answer(false); return;
        case FocusPlayerPhase::playing:
            backend_->pause();
            set(FocusPlayerPhase::paused);
            answer(false);
            return;
        case FocusPlayerPhase::paused: {
            // Resuming is not a fresh start: it answers false either way.
            std::weak_ptr<bool> alive = alive_;
            // Resuming skips the access request, the lookup and the queueing that start() does,
            // and just plays on. The job shares ownership of the backend, so the backend outlives
            // the player if need be.
            runForResult<bool>(
                *executor_,
                [backend = backend_] {
                    backend->play();
                    return true;
                },
                [this, alive, answer](Outcome<bool> outcome) {
                    // The destructor sets the flag to false. The callback must test it before
                    // touching this, as the player may be gone by the time the job is done.
                    if (auto a = alive.lock(); !a || !*a) return;
                    if (outcome.succeeded())
                        set(FocusPlayerPhase::playing);
                    else
                        set(FocusPlayerPhase::failed, message(focusFailureOf(outcome.error)));
                    answer(false);
                });
            return;
        }
        case FocusPlayerPhase::idle:
        case FocusPlayerPhase::failed: start(playlistID, std::move(answer)); return;
    }
}

// The phase turns to loading before the job is handed over, so a second toggle made meanwhile is
// ignored rather than starting the playlist twice.
void FocusMusicPlayer::start(const std::string& playlistID, Done done) {
    set(FocusPlayerPhase::loading);
    std::weak_ptr<bool> alive = alive_;
    runForResult<FocusStartResult>(
        *executor_,
        [backend = backend_, playlistID] {
            FocusStartResult r;
            // This call sits outside the try block: a refusal becomes noAccess, while an exception
            // leaves the job and is turned into a failed result in the callback.
            if (!backend->requestAccess()) {
                r.outcome = FocusStartOutcome::noAccess;
                return r;
            }
            try {
                // Looking up before queueing leaves the backend's queue alone when the playlist is
                // not found.
                if (!backend->lookUp(playlistID)) {
                    r.outcome = FocusStartOutcome::notFound;
                    return r;
                }
                backend->queue(playlistID);
                backend->play();
                // Set after play() has returned, so an exception from the lookup, the queue or the
                // play cannot be reported as played.
                r.outcome = FocusStartOutcome::played;
            } catch (...) {
                r.outcome = FocusStartOutcome::failed;
                r.failure = focusFailureOf(std::current_exception());
            }
            return r;
        },
        [this, alive, done](Outcome<FocusStartResult> outcome) {
            if (auto a = alive.lock(); !a || !*a) return;
            FocusStartResult r = outcome.succeeded() ? *outcome.value
                                                     : FocusStartResult{FocusStartOutcome::failed,
                                                                        focusFailureOf(outcome.error)};
            switch (r.outcome) {
                case FocusStartOutcome::played: set(FocusPlayerPhase::playing); break;
                case FocusStartOutcome::noAccess:
                    set(FocusPlayerPhase::failed,
                        "Orvel is not allowed to use Apple Music. Allow Orvel media access and try again.");
                    break;
                case FocusStartOutcome::notFound:
                    set(FocusPlayerPhase::failed,
                        "Apple Music could not find that playlist. If it is new, give it a minute, or re-copy the "
                        "share link.");
                    break;
                case FocusStartOutcome::failed: set(FocusPlayerPhase::failed, message(r.failure)); break;
            }
            // Answered after the phase is set, so a caller that reads the state here sees the
            // result of this start.
            if (done) done(r.outcome == FocusStartOutcome::played);
        });
}

// Idle has nothing to stop, a failed player keeps its sentence, and a start under way is left to
// set its own phase.
void FocusMusicPlayer::stop() {
    const auto phase = state().phase;
    if (phase != FocusPlayerPhase::playing && phase != FocusPlayerPhase::paused) return;
    if (backend_) backend_->stop();
    set(FocusPlayerPhase::idle);
}

}  // namespace orvel
