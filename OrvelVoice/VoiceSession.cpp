/*
 * Drives a voice conversation as a chain of callbacks. start() settles availability, permission
 * and the speech model, opens the recogniser's stream and starts the pump, whose events reach
 * handle() as posted work; stop() waits for the last words and, in command mode, goes on to
 * respond(). Blocking calls run in the first function given to the executor and leave their
 * outcome in a shared Result, which the second function reads before it touches the session.
 * state_ is replaced only in update(), which also tells the listeners, and answerTask_ lets a late
 * callback see that its answer was cancelled.
 */
#include "OrvelVoice/VoiceSession.h"

#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>

#include <fmt/format.h>

#include "OrvelCore/Support/Text.h"
#include "OrvelVoice/AppleSpeechTranscriber.h"
#include "OrvelVoice/AudioCaptureError.h"
#include "OrvelVoice/SpeechError.h"
#include "OrvelVoice/SpeechSynthesisError.h"
#include "OrvelVoice/SpokenVoice.h"

namespace orvel {

namespace {

constexpr const char* tryListeningAgain = "Try listening again.";

// Rethrowing is the way to get at the message inside an exception_ptr. The pointer must not be
// null; callers pass one only after a blocking call left no value, which means its catch stored
// the exception.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Adds an "s" for any count but one: 0 gives "0 words", 1 gives "1 word", 2 gives "2 words".
std::string plural(std::size_t count, const char* noun) {
    return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

// Counts the places where a word begins, so repeated, leading and trailing spaces add nothing: "
// two  words " gives 2 and an empty text gives 0. A space is the one character that separates
// words here.
std::size_t wordCount(const std::string& text) {
    std::size_t count = 0;
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

// The value a blocking call produced, or what it threw.
template <class T>
struct Result {
    // Empty until the call has returned. Afterwards either this or `error` is set, so testing
    // `value` is enough to tell success from failure, even when T is bool and the value is false.
    std::optional<T> value;
    std::exception_ptr error;
};

}  // namespace

// The constructor is private, so std::make_shared could not reach it. The session has to be owned
// by a shared_ptr because its operations call shared_from_this() to stay alive until their
// callbacks have run.
std::shared_ptr<VoiceSession> VoiceSession::make(std::shared_ptr<SpeechRecognizing> recognizer,
                                                 std::shared_ptr<AppleSpeechTranscriber> transcriberControl,
                                                 std::string locale, RecordEvent recordEvent,
                                                 std::shared_ptr<Executor> executor,
                                                 std::shared_ptr<const Clock> clock) {
    return std::shared_ptr<VoiceSession>(new VoiceSession(std::move(recognizer), std::move(transcriberControl),
                                                          std::move(locale), std::move(recordEvent),
                                                          std::move(executor), std::move(clock)));
}

VoiceSession::VoiceSession(std::shared_ptr<SpeechRecognizing> recognizer,
                           std::shared_ptr<AppleSpeechTranscriber> transcriberControl, std::string locale,
                           RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                           std::shared_ptr<const Clock> clock)
    : recognizer_(std::move(recognizer)), transcriberControl_(std::move(transcriberControl)),
      locale_(std::move(locale)), recordEvent_(std::move(recordEvent)), executor_(std::move(executor)),
      clock_(std::move(clock)) {}

VoiceSession::~VoiceSession() = default;  // the pump's thread is stopped and joined with it

// ---- observation -----------------------------------------------------------

void VoiceSession::update(const std::function<void(State&)>& change, bool always) {
    // The change is made on a copy so that it can be compared with the current state: a change
    // that alters nothing stays silent unless `always` is set.
    State next = state_;
    change(next);
    if (!always && next == state_) return;
    state_ = std::move(next);
    // Listeners are called from a copy of the map, so one may subscribe or unsubscribe during the
    // call without breaking the loop. A listener removed during a round can still be called in
    // that round, and one added is first called at the next change.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) listener(state_);
}

// Numbers count up from 1 and are not reused, so an old number cannot remove a newer listener.
std::size_t VoiceSession::subscribe(std::function<void(const State&)> listener) {
    const auto id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

// Erasing a number that is not in the map does nothing, so unsubscribing twice is harmless.
void VoiceSession::unsubscribe(std::size_t subscription) { listeners_.erase(subscription); }

void VoiceSession::attach(std::shared_ptr<SpeechSynthesizing> synthesizer, Answer answer) {
    synthesizer_ = std::move(synthesizer);
    answer_ = std::move(answer);
    // Neither the voice nor the answer function is part of State, so a comparison would find no
    // change. The forced notification lets listeners read canRespond() again, whose result depends
    // on answer_.
    update([](State&) {}, true);
}

// An empty final text counts as nothing to answer, because stop() stores the transcript in
// lastCompleted even when no words were kept.
bool VoiceSession::canRespond() const {
    return answer_ && state_.lastCompleted && !state_.lastCompleted->finalText().empty();
}

void VoiceSession::setMode(ConversationMode mode) {
    update([&](State& s) { s.mode = mode; });
}

// ---- shared steps ------------------------------------------------------------

OrvelEvent VoiceSession::voiceEvent(std::string summary, OrvelActor actor, std::optional<AuditDetails> audit) const {
    OrvelEvent event;
    event.id = OrvelEventID::fresh();
    event.kind = OrvelEventKind::voice;
    event.summary = std::move(summary);
    event.occurredAt = clock_->now();
    event.actor = std::move(actor);
    event.audit = std::move(audit);
    return event;
}

// Runs `next` whether or not the entry could be written, so a step placed there comes after the
// attempt, not after a proven success. Holding `self` keeps the session alive until then, and an
// empty `next` is allowed.
void VoiceSession::journal(OrvelEvent event, Done next) {
    executor_->run(
        [record = recordEvent_, event = std::move(event)] {
            try {
                if (record) record(event);
            } catch (...) {
                // The journal reports its own failures; the conversation goes on.
            }
        },
        [self = shared_from_this(), next = std::move(next)] {
            if (next) next();
        });
}

// The common end for failures while listening and while answering: both show up in
// microphoneState, and the turn goes back to idle. The state changes before the journal is
// written, so the screen does not wait for the entry, and `next` runs after it.
void VoiceSession::fail(std::string summary, std::optional<std::string> detail, std::string recovery, Done next) {
    OrvelFailure failure;
    failure.id = FailureID::fresh();
    failure.kind = FailureKind::localService;
    failure.severity = FailureSeverity::blocked;
    failure.summary = std::move(summary);
    failure.detail = std::move(detail);
    failure.recoveryAction = std::move(recovery);
    // Words already heard go into the failure entry. The transcript in state_ is not cleared here
    // either.
    if (!state_.transcript.isEmpty()) failure.preservedInput = state_.transcript.displayText();
    failure.occurredAt = clock_->now();
    failure.actor = OrvelActor::system();
    failure.attemptCount = 1;
    failure.willRetry = false;
    update([&](State& s) {
        s.microphoneState = MicrophoneState::failed(failure);
        s.turnState = TurnState::idle;
    });
    journal(OrvelEvent::failed(failure), std::move(next));
}

// Called both when the recogniser reports `finished` and at the end of stop(), so it must bear
// being run twice. A microphone state that is not capturing is left as it is; the start time is
// cleared either way.
void VoiceSession::finishListening() {
    if (state_.microphoneState.isCapturing()) {
        update([](State& s) {
            s.microphoneState = MicrophoneState::idle();
            s.turnState = TurnState::idle;
        });
    }
    startedAt_.reset();
}

std::string VoiceSession::listeningDurationText(std::optional<Instant> from) const {
    if (!from) return "an unknown duration";
    // Rounding comes before the split into minutes, so 59.6 seconds becomes 60 and reads "1m 0s",
    // not "60s". 125 seconds gives 125 / 60 = 2 and 125 % 60 = 5, so "2m 5s".
    const long long seconds = std::llround(clock_->now().secondsSince(*from));
    if (seconds < 60) return fmt::format("{}s", seconds);
    return fmt::format("{}m {}s", seconds / 60, seconds % 60);
}

// ---- the listening turn ---------------------------------------------------------

void VoiceSession::start(Done done) {
    if (state_.microphoneState.isCapturing()) {
        if (done) done();
        return;
    }
    interruptSpeech([self = shared_from_this(), done = std::move(done)]() mutable {
        // The previous turn is dropped before anything is asked, so canRespond() is false from
        // here until a new turn has been stopped.
        self->update([](State& s) {
            s.transcript = Transcript{};
            s.lastCompleted.reset();
            s.microphoneState = MicrophoneState::requestingPermission();
        });
        // The clock starts before permission and model preparation, so the duration written to the
        // journal includes the time those take.
        self->startedAt_ = self->clock_->now();
        auto result = std::make_shared<Result<CapabilityAvailability>>();
        self->executor_->run(
            [recognizer = self->recognizer_, result] {
                try {
                    result->value = recognizer->availability();
                } catch (...) {
                    result->error = std::current_exception();
                }
            },
            [self, result, done = std::move(done)]() mutable {
                if (!result->value) {
                    self->fail("Voice is unavailable on this machine.", errorText(result->error), "Text input still works.",
                               std::move(done));
                    return;
                }
                self->actOnAvailability(*result->value, false, std::move(done));
            });
    });
}

// Takes the next step for an availability answer, and is entered a second time with the answer to
// a permission request. Each path hands `done` on or calls it, so a new case must do the same or
// the caller is never told.
void VoiceSession::actOnAvailability(const CapabilityAvailability& availability, bool afterRequest, Done done) {
    switch (availability.kind()) {
        case CapabilityAvailability::Case::available: prepareModel(std::move(done)); return;
        case CapabilityAvailability::Case::denied: recordDenial(*availability.denial(), std::move(done)); return;
        case CapabilityAvailability::Case::unsupported:
            fail("Voice is unavailable on this machine.", *availability.unsupportedReason(), "Text input still works.",
                 std::move(done));
            return;
        case CapabilityAvailability::Case::needsPermission: break;
    }
    // `afterRequest` limits the chain to one request. If the permission is still undecided after
    // asking, the microphone is shown as denied but not permanently, and no journal entry is
    // written; without this check the two functions could ask in a circle.
    if (afterRequest) {
        const PermissionDenial stillUndecided{.capability = *availability.neededPermission(), .isPermanent = false};
        update([&](State& s) {
            s.microphoneState = MicrophoneState::denied(stillUndecided);
            s.turnState = TurnState::idle;
        });
        if (done) done();
        return;
    }
    auto result = std::make_shared<Result<CapabilityAvailability>>();
    executor_->run(
        [recognizer = recognizer_, result] {
            try {
                result->value = recognizer->requestPermission();
            } catch (...) {
                result->error = std::current_exception();
            }
        },
        [self = shared_from_this(), result, done = std::move(done)]() mutable {
            if (!result->value) {
                self->fail("Voice is unavailable on this machine.", errorText(result->error), "Text input still works.",
                           std::move(done));
                return;
            }
            self->actOnAvailability(*result->value, true, std::move(done));
        });
}

// Unlike fail(), this shows the microphone as denied instead of failed, and the failure entry
// names the user as the actor and takes its advice from the denial itself.
void VoiceSession::recordDenial(const PermissionDenial& denial, Done done) {
    update([&](State& s) {
        s.microphoneState = MicrophoneState::denied(denial);
        s.turnState = TurnState::idle;
    });
    OrvelFailure failure;
    failure.id = FailureID::fresh();
    failure.kind = FailureKind::permission;
    failure.severity = FailureSeverity::blocked;
    failure.summary = displayName(denial.capability) + " access is not granted.";
    failure.recoveryAction = denial.recoveryAction();
    failure.occurredAt = clock_->now();
    failure.actor = OrvelActor::user();
    failure.attemptCount = 1;
    failure.willRetry = false;
    journal(OrvelEvent::failed(failure), std::move(done));
}

void VoiceSession::prepareModel(Done done) {
    // Without a transcriber to control there is no model to install, and listening can begin
    // directly.
    if (!transcriberControl_) {
        startStreaming(std::move(done));
        return;
    }
    auto installed = std::make_shared<Result<bool>>();
    executor_->run(
        [transcriber = transcriberControl_, locale = locale_, installed] {
            try {
                installed->value = transcriber->isModelInstalled(locale);
            } catch (...) {
                installed->error = std::current_exception();
            }
        },
        [self = shared_from_this(), installed, done = std::move(done)]() mutable {
            // A check that threw has no value and counts as "not installed", so the model is
            // prepared in that case too and any lasting trouble comes out there.
            if (installed->value.value_or(false)) {
                self->startStreaming(std::move(done));
                return;
            }
            // Shown only when there is something to prepare; an installed model goes straight to
            // streaming without passing through this state.
            self->update([](State& s) { s.microphoneState = MicrophoneState::preparing(); });
            auto prepared = std::make_shared<Result<bool>>();
            self->executor_->run(
                [transcriber = self->transcriberControl_, locale = self->locale_, prepared] {
                    try {
                        transcriber->prepareModel(locale);
                        prepared->value = true;
                    } catch (...) {
                        prepared->error = std::current_exception();
                    }
                },
                [self, prepared, done = std::move(done)]() mutable {
                    // `value` is only ever set to true here, so its presence alone means success,
                    // and its absence means `error` can be rethrown.
                    if (prepared->value) {
                        self->startStreaming(std::move(done));
                        return;
                    }
                    try {
                        std::rethrow_exception(prepared->error);
                    } catch (const SpeechError& e) {
                        // A SpeechError brings its own summary and advice, so no detail is added.
                        // Other exceptions get a general summary with their message as the detail.
                        self->fail(e.summary(), std::nullopt, e.recoveryAction().value_or(""), std::move(done));
                    } catch (const std::exception& e) {
                        self->fail("The on-device speech model could not be prepared.", std::string(e.what()),
                                   "Check that the speech model package is installed, then try again.", std::move(done));
                    }
                });
        });
}

void VoiceSession::startStreaming(Done done) {
    auto stream = std::make_shared<Result<std::shared_ptr<AsyncStream<TranscriptEvent>>>>();
    executor_->run(
        [recognizer = recognizer_, locale = locale_, stream] {
            try {
                // Held through a shared_ptr so that the stream can pass through callbacks that
                // must be copyable, and later be shared with the pump's thread.
                stream->value = std::make_shared<AsyncStream<TranscriptEvent>>(recognizer->startStream(locale));
            } catch (...) {
                stream->error = std::current_exception();
            }
        },
        [self = shared_from_this(), stream, done = std::move(done)]() mutable {
            if (!stream->value) {
                try {
                    std::rethrow_exception(stream->error);
                } catch (const SpeechError& e) {
                    self->fail(e.summary(), std::nullopt, e.recoveryAction().value_or(""), std::move(done));
                } catch (const AudioCaptureError& e) {
                    self->fail(e.summary(), std::nullopt, e.recoveryAction().value_or(""), std::move(done));
                } catch (const std::exception& e) {
                    self->fail("Orvel could not start listening.", std::string(e.what()),
                               "Check your system's sound input settings, then try again.", std::move(done));
                }
                return;
            }
            // Set only once the stream is open, so the screen does not claim to listen while
            // startStream may still fail.
            self->update([](State& s) {
                s.microphoneState = MicrophoneState::listening();
                s.turnState = TurnState::listening;
            });
            auto started = self->voiceEvent(
                fmt::format("Started listening ({} mode).", displayName(self->state_.mode)), OrvelActor::user(),
                std::nullopt);
            // The pump starts after the attempt to journal the start, so an entry caused by one of
            // its events comes later than "Started listening". `done` therefore means that the
            // pump is running.
            self->journal(std::move(started), [self, stream = *stream->value, done = std::move(done)]() mutable {
                self->startPump(std::move(stream));
                if (done) done();
            });
        });
}

struct VoiceSession::PumpEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;

    // The flag is set under the mutex so that a waiter cannot miss it between testing the flag and
    // going to sleep. Marking more than once changes nothing, which the pump relies on.
    void mark() {
        {
            std::lock_guard lock(mutex);
            reached = true;
        }
        changed.notify_all();
    }
    // False when the time ran out first.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting, so an end marked earlier returns true at once,
        // and a wake-up without a mark goes back to waiting for the time that remains.
        return changed.wait_for(lock, timeout, [this] { return reached; });
    }
};

// The transcript pump reads the recogniser's events on a thread of its own
// and hands each to the screen thread, holding the session only weakly. It
// marks its end once the recogniser's `finished`, or the end of the stream,
// has been posted, so whatever is queued behind the mark comes after the
// last words.
void VoiceSession::startPump(std::shared_ptr<AsyncStream<TranscriptEvent>> stream) {
    // Ends any earlier pump first, so two threads never feed the same transcript.
    stopPump();
    std::weak_ptr<VoiceSession> weak = weak_from_this();
    // The thread holds its own reference to the mark, as does a waiting stop(), so resetting
    // pumpEnd_ does not take it away from either.
    auto end = std::make_shared<PumpEnd>();
    pumpEnd_ = end;
    streamTask_ = std::jthread([weak, stream, end, executor = executor_](std::stop_token stop) {
        try {
            while (auto event = stream->next(stop)) {
                // Read before the event is moved into the posted function, after which its
                // contents can no longer be relied on.
                const bool finished = event->kind() == TranscriptEvent::Case::finished;
                executor->post([weak, event = std::move(*event)] {
                    if (auto self = weak.lock()) self->handle(event);
                });
                // Has to follow the post: a mark set first could let stop() queue its closing step
                // ahead of the `finished` event.
                if (finished) end->mark();
            }
        } catch (const std::exception& error) {
            // An exception after a stop request is taken as part of stopping and is not shown as a
            // failure.
            if (!stop.stop_requested()) {
                executor->post([weak, what = std::string(error.what())] {
                    if (auto self = weak.lock())
                        self->fail("Transcription stopped unexpectedly.", what, tryListeningAgain, {});
                });
            }
        }
        // Reached after an exception as well as at the end of the stream, so that stop() does not
        // sit out its whole timeout for a pump that has already ended.
        end->mark();
    });
}

// Blocks until the pump's thread has returned, so it must not be called from that thread. With no
// pump running it only clears the members. After it returns that thread posts nothing more, though
// events posted earlier may still be waiting their turn.
void VoiceSession::stopPump() {
    if (streamTask_.joinable()) {
        streamTask_.request_stop();
        streamTask_.join();
    }
    streamTask_ = std::jthread();
    pumpEnd_.reset();
}

void VoiceSession::handle(const TranscriptEvent& event) {
    switch (event.kind()) {
        case TranscriptEvent::Case::segment:
            // Forces the notification, so listeners are called for each segment even if applying
            // it leaves the transcript equal to what it was.
            update([&](State& s) { s.transcript.apply(*event.segment()); }, true);
            return;
        case TranscriptEvent::Case::failed: {
            const auto& failure = *event.failure();
            // A failure without its own advice falls back to "Try listening again." No callback is
            // passed, since no operation is waiting on a pumped event.
            fail(failure.summary, failure.detail, failure.recoveryAction.value_or(tryListeningAgain), {});
            return;
        }
        case TranscriptEvent::Case::finished: finishListening(); return;
    }
}

void VoiceSession::stop(Done done) {
    if (!state_.microphoneState.isCapturing()) {
        if (done) done();
        return;
    }
    // Copied now because a `finished` event handled during the wait runs finishListening(), which
    // clears startedAt_ before the summary is written.
    const auto noted = startedAt_;
    update([](State& s) {
        s.microphoneState = MicrophoneState::finalizing();
        s.turnState = TurnState::finalizing;
    });
    // The recogniser delivers its last words while it stops, on its own
    // time: stopping waits (off the screen thread, for a bounded time) until
    // the pump has posted the recogniser's `finished` or the stream's end,
    // and the rest of stopping is queued behind what the pump posted.
    auto delivered = std::make_shared<bool>(true);
    executor_->run(
        [recognizer = recognizer_, end = pumpEnd_, timeout = stopTimeout_, delivered] {
            try {
                recognizer->stop();
            } catch (...) {
                // Whatever was heard stays in the transcript.
            }
            // Waits even when stop() threw, since the stream may still end by itself. Without a
            // pump there is nothing to wait for and `delivered` stays true; when the time runs out
            // it becomes false and the summary says so.
            if (end) *delivered = end->waitFor(timeout);
        },
        [self = shared_from_this(), noted, delivered, done = std::move(done)]() mutable {
            self->executor_->post([self, noted, delivered, done = std::move(done)]() mutable {
                // The pump is joined before the transcript is counted and kept, so its thread can
                // add no further events behind this step.
                self->stopPump();
                self->finishListening();
                const auto words = wordCount(self->state_.transcript.finalText());
                // From here the turn can be answered. The copy in lastCompleted is what respond()
                // reads, so it must be in place before the journal's callback tests canRespond().
                self->update([](State& s) { s.lastCompleted = s.transcript; });
                std::string summary = fmt::format(
                    "Stopped listening after {}. Kept {}{}.", self->listeningDurationText(noted), plural(words, "word"),
                    self->state_.transcript.requiresVerificationBeforeDurableCapture() ? ", some low confidence" : "");
                if (!*delivered)
                    summary += " Speech recognition did not finish in time, so the last words may be missing.";
                self->journal(self->voiceEvent(std::move(summary), OrvelActor::user(), std::nullopt),
                              [self, done = std::move(done)]() mutable {
                                  // In command mode the answer follows by itself, and `done`
                                  // travels with it, so the caller of stop() is told only when the
                                  // answer has ended. In other modes `done` runs right after the
                                  // journal step.
                                  if (self->state_.mode == ConversationMode::command && self->canRespond())
                                      self->respond(std::move(done));
                                  else if (done)
                                      done();
                              });
            });
        });
}

// Silences an answer first, then discards the turn. Speech is stopped even when no turn is in
// progress, in which case that is all that happens and no cancel entry is written.
void VoiceSession::cancel(Done done) {
    stopSpeaking([self = shared_from_this(), done = std::move(done)]() mutable {
        // Read inside the callback because the state may have moved on while the voice was being
        // stopped.
        const auto kind = self->state_.microphoneState.kind();
        if (kind != MicrophoneState::Case::requestingPermission && kind != MicrophoneState::Case::preparing &&
            kind != MicrophoneState::Case::listening && kind != MicrophoneState::Case::finalizing) {
            if (done) done();
            return;
        }
        self->executor_->run(
            [recognizer = self->recognizer_] {
                try {
                    recognizer->cancel();
                } catch (...) {
                    // Nothing of the turn is kept either way.
                }
            },
            [self, done = std::move(done)]() mutable {
                // The pump ends before the transcript is cleared, so its thread cannot post new
                // segments behind the clearing.
                self->stopPump();
                // Counted before the update empties the transcript; afterwards the summary would
                // report "0 segments" for every turn.
                const auto segments = self->state_.transcript.segments.size();
                self->update([](State& s) {
                    s.transcript = Transcript{};
                    s.lastCompleted.reset();
                    s.spokenAnswer.reset();
                    s.microphoneState = MicrophoneState::idle();
                    s.turnState = TurnState::idle;
                });
                std::string summary =
                    fmt::format("Canceled listening after {}. Discarded {}; nothing was kept.",
                                self->listeningDurationText(self->startedAt_), plural(segments, "segment"));
                self->journal(self->voiceEvent(std::move(summary), OrvelActor::user(), std::nullopt),
                              [self, done = std::move(done)]() mutable {
                                  self->startedAt_.reset();
                                  if (done) done();
                              });
            });
    });
}

void VoiceSession::toggle(Done done) {
    if (state_.microphoneState.isCapturing())
        stop(std::move(done));
    else
        start(std::move(done));
}

// Dropping lastCompleted along with the visible text also makes canRespond() false, so a cleared
// turn cannot be answered later.
void VoiceSession::clearTranscript() {
    update([](State& s) {
        s.transcript = Transcript{};
        s.lastCompleted.reset();
        s.spokenAnswer.reset();
    });
}

void VoiceSession::dismissError() {
    update([](State& s) {
        const auto kind = s.microphoneState.kind();
        // Only an error display falls back to idle; a microphone in another state keeps it.
        if (kind == MicrophoneState::Case::failed || kind == MicrophoneState::Case::denied)
            s.microphoneState = MicrophoneState::idle();
        s.turnState = TurnState::idle;
    });
}

// ---- spoken answers ---------------------------------------------------------------

void VoiceSession::respond(Done done) {
    // An answer may begin from idle or interrupted, so a call while one is being worked out or
    // spoken, or while a turn is being heard, ends at once through `done`.
    const bool allowed = answer_ && state_.lastCompleted &&
                         (state_.turnState == TurnState::idle || state_.turnState == TurnState::interrupted);
    // canRespond() tests the text untrimmed, so a turn of nothing but spaces can pass there and is
    // turned away here instead.
    const std::string question = allowed ? text::trimmed(state_.lastCompleted->finalText()) : std::string();
    if (question.empty()) {
        if (done) done();
        return;
    }
    update([](State& s) {
        s.spokenAnswer.reset();
        s.turnState = TurnState::thinking;
    });
    // The number identifies this answer to its own callback. If it takes 1 and stopSpeaking() then
    // empties answerTask_, the callback compares none with 1, finds them different and drops the
    // answer unspoken.
    const auto task = nextAnswerTask_++;
    answerTask_ = task;
    auto finish = [self = shared_from_this(), done = std::move(done)]() mutable {
        self->answerTask_.reset();
        if (done) done();
    };

    auto result = std::make_shared<Result<SpokenAnswer>>();
    // The function and the question are copied in, so attaching another answer function or
    // clearing the transcript does not disturb the call already under way.
    executor_->run(
        [answer = answer_, question, result] {
            try {
                result->value = answer(question);
            } catch (...) {
                result->error = std::current_exception();
            }
        },
        [self = shared_from_this(), task, result, finish = std::move(finish)]() mutable {
            if (self->answerTask_ != task) {  // cancelled while the answer was worked out
                // A turn that is already listening keeps its state, since the user may have
                // started speaking while the old answer was still being worked out.
                if (self->state_.turnState != TurnState::idle && self->state_.turnState != TurnState::listening)
                    self->update([](State& s) { s.turnState = TurnState::idle; });
                finish();
                return;
            }
            if (!result->value) {
                self->answerFailed(result->error, task, std::move(finish));
                return;
            }
            const SpokenAnswer answer = *result->value;
            // The text is published before the voice is tried, so it stays on screen if speaking
            // fails; the advice given below depends on that.
            self->update([&](State& s) { s.spokenAnswer = answer.text; });
            AuditDetails audit;
            audit.action = "voice.answer";
            audit.result = "spoken";
            auto answered = self->voiceEvent(
                fmt::format("Answered out loud in {} mode.", displayName(self->state_.mode)), OrvelActor::system(), audit);
            self->journal(std::move(answered), [self, answer, finish = std::move(finish)]() mutable {
                // The turn remains `thinking` until the journal step is over, so isSpeaking()
                // turns true just before the voice is called.
                self->update([](State& s) { s.turnState = TurnState::speaking; });
                auto spoken = std::make_shared<Result<bool>>();
                self->executor_->run(
                    [voice = self->synthesizer_, answer, spoken] {
                        try {
                            // A SpokenVoice is given the whole answer, any other voice only its
                            // text. With no voice attached the cast gives null, nothing is said,
                            // and the step still counts as a success.
                            if (auto router = std::dynamic_pointer_cast<SpokenVoice>(voice))
                                router->speak(answer);
                            else if (voice)
                                voice->speak(answer.text);
                            spoken->value = true;
                        } catch (...) {
                            spoken->error = std::current_exception();
                        }
                    },
                    [self, spoken, finish = std::move(finish)]() mutable {
                        if (!spoken->value) {
                            try {
                                std::rethrow_exception(spoken->error);
                            } catch (const SpeechSynthesisError& e) {
                                // An interrupted voice was stopped on purpose, so it is no
                                // failure: nothing is journaled here and the turn state is left to
                                // whoever stopped it.
                                if (e.kind() == SpeechSynthesisError::Case::interrupted) {
                                    finish();
                                    return;
                                }
                                self->fail("Orvel worked out an answer but could not say it.", e.summary(),
                                           e.recoveryAction().value_or(""), std::move(finish));
                            } catch (const std::exception& e) {
                                self->fail("Orvel worked out an answer but could not say it.", std::string(e.what()),
                                           "The answer is on screen. Check Settings › Voice for the chosen voice.",
                                           std::move(finish));
                            }
                            return;
                        }
                        // Goes back to idle only if nothing else has changed the turn while the
                        // voice was talking, for instance an interruption that has led to a new
                        // listening turn.
                        if (self->state_.turnState == TurnState::speaking)
                            self->update([](State& s) { s.turnState = TurnState::idle; });
                        finish();
                    });
            });
        });
}

// The answer itself could not be worked out: nothing is on screen to fall
// back on, so the owner is told so.
void VoiceSession::answerFailed(std::exception_ptr error, std::uint64_t, Done done) {
    std::string recovery = "Try asking again.";
    try {
        std::rethrow_exception(error);
    } catch (const OwnerFacingError& e) {
        // An error meant for the owner can replace the default advice, but only if it carries
        // some; any other exception keeps "Try asking again."
        if (auto action = e.recoveryAction()) recovery = *action;
    } catch (...) {
    }
    fail("Orvel could not work out an answer.", errorText(error), recovery, std::move(done));
}

void VoiceSession::stopSpeaking(Done done) {
    // Emptied at once, before the voice has stopped, so an answer still being worked out is
    // dropped when its callback arrives.
    answerTask_.reset();
    // Only `thinking` and `speaking` are reset, so calling this during a listening turn, as
    // cancel() does, leaves that turn's state alone.
    auto settle = [self = shared_from_this(), done = std::move(done)]() mutable {
        if (self->state_.turnState == TurnState::thinking || self->state_.turnState == TurnState::speaking)
            self->update([](State& s) { s.turnState = TurnState::idle; });
        if (done) done();
    };
    if (!synthesizer_) {
        settle();
        return;
    }
    executor_->run([voice = synthesizer_] { voice->stopSpeaking(); }, std::move(settle));
}

// Clears the way for start(). With nothing being worked out or said, `next` runs directly and no
// entry is written; otherwise it runs after the voice has stopped and the interruption has been
// through the journal step.
void VoiceSession::interruptSpeech(Done next) {
    if (state_.turnState != TurnState::thinking && state_.turnState != TurnState::speaking) {
        if (next) next();
        return;
    }
    answerTask_.reset();
    auto interrupted = [self = shared_from_this(), next = std::move(next)]() mutable {
        // Marks the turn as interrupted instead of idle; it stays so until a later step, such as
        // the stream opening, sets another state.
        self->update([](State& s) { s.turnState = TurnState::interrupted; });
        AuditDetails audit;
        audit.action = "voice.interrupt";
        audit.result = "stopped";
        self->journal(self->voiceEvent("You spoke over Orvel. It stopped talking and started listening.",
                                       OrvelActor::user(), audit),
                      std::move(next));
    };
    if (!synthesizer_) {
        interrupted();
        return;
    }
    executor_->run([voice = synthesizer_] { voice->stopSpeaking(); }, std::move(interrupted));
}

}  // namespace orvel
