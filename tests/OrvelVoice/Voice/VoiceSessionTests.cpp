/*
 * Drives VoiceSession through whole turns with scripted recognisers and voices, first on an
 * executor the test runs by hand, then on real threads. A test scripts the recogniser's events,
 * starts listening, waits until the segments show up in the session's transcript, stops, and then
 * checks the state, the spoken text and the journal summaries. Events have to be scripted before
 * the start, because the stream is built from them at that moment. Segments arrive from another
 * thread, so a check on the transcript needs a wait first, while durations come from a fixed clock
 * and stay exact.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "OrvelVoice/AudioCaptureError.h"
#include "OrvelVoice/SpeechSynthesisError.h"
#include "OrvelVoice/SpokenVoice.h"
#include "OrvelVoice/VoiceSession.h"
#include "Support/FixedClock.h"
#include "Support/ManualExecutor.h"

namespace orvel {
namespace {

using Turn = VoiceSession::TurnState;
using Mic = MicrophoneState::Case;
using Capability = PermissionDenial::Capability;

// Each segment gets a fresh identifier, so two segments with the same text still differ. The band
// defaults to high, which keeps the "some low confidence" remark out of the stop entry unless a
// test asks for it.
TranscriptSegment sessionSegment(std::string text, bool isFinal, Confidence::Band band = Confidence::Band::high) {
    return TranscriptSegment{freshIdentifier(), std::move(text), isFinal, Confidence(band), Instant{}};
}

// Replays a fixed script: a test fills the fields before starting, and the counters show
// afterwards which way the session ended the stream.
struct SessionRecognizer final : SpeechRecognizing {
    CapabilityAvailability available = CapabilityAvailability::available();
    // What a permission request answers, kept apart from the first availability so that a test can
    // script a request that settles nothing.
    CapabilityAvailability afterRequest = CapabilityAvailability::available();
    std::vector<TranscriptEvent> events;
    // When set, startStream throws it before any stream exists; this differs from a failure event,
    // which arrives inside a running stream.
    std::exception_ptr startError;
    int stops = 0, cancels = 0;

    SpeechProviderID identifier() const override { return SpeechProviderID("test.recognizer"); }
    std::string displayName() const override { return "Test"; }
    bool isOnDevice() const override { return true; }
    CapabilityAvailability availability() override { return available; }
    CapabilityAvailability requestPermission() override { return afterRequest; }
    AsyncStream<TranscriptEvent> startStream(const std::string&) override {
        if (startError) std::rethrow_exception(startError);
        // The whole script is handed over at once and does not wait for stop(), so a test can see
        // all its segments while the session is still listening.
        return AsyncStream<TranscriptEvent>::of(events);
    }
    void stop() override { ++stops; }
    void cancel() override { ++cancels; }
};

struct SessionVoice final : SpeechSynthesizing {
    std::vector<std::string> spoken;
    std::exception_ptr error;
    int stops = 0;
    SpeechProviderID identifier() const override { return SpeechProviderID("test.voice"); }
    std::string displayName() const override { return "Test voice"; }
    bool isOnDevice() const override { return true; }
    DataResidency dataResidency() const override { return DataResidency::onDevice(); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::restricted; }
    void speak(const std::string& text) override {
        // Recorded before the throw, so a failed attempt also counts as spoken.
        spoken.push_back(text);
        if (error) std::rethrow_exception(error);
    }
    void stopSpeaking() override { ++stops; }
};

// Members are initialised in the order they are declared and destroyed in reverse. The session is
// built from the recogniser, executor and clock, and its callback writes to the journal under the
// mutex, so all of these must stay above it. The callback captures this, which holds because the
// mutex member makes the rig impossible to copy or move.
struct SessionRig {
    std::shared_ptr<SessionRecognizer> recognizer = std::make_shared<SessionRecognizer>();
    std::shared_ptr<testing::ManualExecutor> executor = std::make_shared<testing::ManualExecutor>();
    std::shared_ptr<testing::FixedClock> clock = std::make_shared<testing::FixedClock>();
    // Guards the journal while the session's callback appends and summaries() copies.
    std::mutex mutex;
    std::vector<OrvelEvent> journal;
    std::shared_ptr<VoiceSession> session = VoiceSession::make(
        recognizer, nullptr, "en_US",
        [this](const OrvelEvent& e) {
            std::lock_guard lock(mutex);
            journal.push_back(e);
        },
        executor, clock);
    std::shared_ptr<SessionVoice> voice = std::make_shared<SessionVoice>();
    std::vector<std::string> questions;

    // Gives the session a voice and an answer source that replies with the same confidential
    // sentence to any question. With a failure it throws instead, but the question is recorded
    // first, so a test can still tell that it was asked.
    void attachAnswer(std::exception_ptr failure = nullptr) {
        session->attach(voice, [this, failure](const std::string& q) {
            questions.push_back(q);
            if (failure) std::rethrow_exception(failure);
            return SpokenAnswer{"It is sunny.", Sensitivity::confidential};
        });
    }
    // Runs queued work, waiting for the pump's thread to post, until the
    // condition holds.
    void runUntil(const std::function<bool()>& condition) {
        // Gives up after 3000 rounds of at least a millisecond each, so a condition that stays
        // false costs about three seconds or more. The condition is checked again right after the
        // work has run, which saves the sleep once it holds.
        for (int i = 0; i < 3000 && !condition(); ++i) {
            executor->runAll();
            if (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves this helper and not the test that called it, so the test carries
        // on to its own checks.
        ASSERT_TRUE(condition());
    }
    // Takes a member function such as &VoiceSession::start, calls it with a completion callback
    // and pumps the executor until that callback has fired.
    void run(void (VoiceSession::*operation)(VoiceSession::Done)) {
        bool done = false;
        (session.get()->*operation)([&] { done = true; });
        runUntil([&] { return done; });
        // Runs what is still queued after the callback, so that the checks that follow see a
        // settled session.
        executor->runAll();
    }
    std::vector<std::string> summaries() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& e : journal) out.push_back(e.summary);
        return out;
    }
};

// The session begins in command mode, so setting command again is no change and sends no notice.
// The count of 0 also shows that subscribing does not itself call the subscriber.
TEST(VoiceSession, StartsIdleAndSettingTheSameModeNotifiesNobody) {
    SessionRig rig;
    const auto& s = rig.session->state();
    EXPECT_EQ(s.microphoneState, MicrophoneState::idle());
    EXPECT_EQ(s.turnState, Turn::idle);
    EXPECT_TRUE(s.transcript.isEmpty());
    EXPECT_EQ(s.mode, ConversationMode::command);
    EXPECT_FALSE(s.lastCompleted);
    EXPECT_FALSE(rig.session->canRespond());
    int notices = 0;
    rig.session->subscribe([&](const auto&) { ++notices; });
    rig.session->setMode(ConversationMode::command);
    EXPECT_EQ(notices, 0);
    rig.session->setMode(ConversationMode::thoughtPartner);
    EXPECT_EQ(notices, 1);
}

TEST(VoiceSession, DurationTexts) {
    SessionRig rig;
    const Instant start = rig.clock->now();
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are rounded to a whole number before they are split, so 59.5 becomes 60 and reads
    // "1m 0s", while 59.4 stays "59s". Minutes do not roll over into hours: 3725 is 62 times 60
    // plus 5.
    for (auto c : {Case{59.5, "1m 0s"}, Case{59.4, "59s"}, Case{125, "2m 5s"}, Case{3725, "62m 5s"}}) {
        rig.clock->set(start + c.seconds);
        EXPECT_EQ(rig.session->listeningDurationText(start), c.text);
    }
    // Without a start time there is nothing to subtract, and the text says so instead of showing a
    // zero.
    EXPECT_EQ(rig.session->listeningDurationText(std::nullopt), "an unknown duration");
}

TEST(VoiceSession, ATurnIsHeardKeptAndAnsweredInCommandMode) {
    SessionRig rig;
    rig.attachAnswer();
    // Two final segments and one volatile: all three are kept in the completed transcript, but the
    // question and the word count use the final ones, giving "hello world" and 2 words.
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("hello", true)),
                              TranscriptEvent::segmentEvent(sessionSegment("world", true)),
                              TranscriptEvent::segmentEvent(sessionSegment("and", false))};
    rig.run(&VoiceSession::toggle);
    EXPECT_EQ(rig.session->state().microphoneState.kind(), Mic::listening);
    EXPECT_EQ(rig.session->state().turnState, Turn::listening);
    // The start callback does not mean that the segments are in; they are posted one by one from
    // the pump's thread.
    rig.runUntil([&] { return rig.session->state().transcript.segments.size() == 3; });
    EXPECT_FALSE(rig.session->canRespond());  // nothing kept yet

    // 125 seconds on the fixed clock is what the stop entry later shows as "2m 5s".
    rig.clock->advance(125);
    // The same operation that started the turn now stops it, because the session is listening. In
    // command mode the stop also leads straight to the answer, with no call to respond.
    rig.run(&VoiceSession::toggle);
    EXPECT_EQ(rig.recognizer->stops, 1);
    ASSERT_TRUE(rig.session->state().lastCompleted);
    EXPECT_EQ(rig.session->state().lastCompleted->segments.size(), 3u);
    EXPECT_EQ(rig.questions, std::vector<std::string>{"hello world"});  // final text only
    EXPECT_EQ(rig.voice->spoken, std::vector<std::string>{"It is sunny."});
    EXPECT_EQ(rig.session->state().spokenAnswer, "It is sunny.");
    EXPECT_EQ(rig.session->state().turnState, Turn::idle);
    EXPECT_EQ(rig.summaries(), (std::vector<std::string>{"Started listening (Command mode).",
                                                          "Stopped listening after 2m 5s. Kept 2 words.",
                                                          "Answered out loud in Command mode."}));
    // The answer is journaled as the system's act, with an audit record, while the entry for
    // starting to listen belongs to the user.
    const auto& answered = rig.journal.back();
    EXPECT_EQ(answered.kind, OrvelEventKind::voice);
    EXPECT_EQ(answered.actor, OrvelActor::system());
    ASSERT_TRUE(answered.audit);
    EXPECT_EQ(answered.audit->action, "voice.answer");
    EXPECT_EQ(answered.audit->result, "spoken");
    EXPECT_EQ(rig.journal[0].actor, OrvelActor::user());
}

// In thought partner mode a stop keeps the turn but asks nothing; the question goes out when
// respond is called.
TEST(VoiceSession, ThoughtPartnerModeAndLowConfidenceAreSaidInTheStopEntry) {
    SessionRig rig;
    rig.attachAnswer();
    rig.session->setMode(ConversationMode::thoughtPartner);
    // One final word in the low band adds "some low confidence" to the stop entry. The clock is
    // not moved, so the duration reads 0s.
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("maybe", true, Confidence::Band::low))};
    rig.run(&VoiceSession::start);
    rig.runUntil([&] { return !rig.session->state().transcript.isEmpty(); });
    rig.run(&VoiceSession::stop);
    EXPECT_TRUE(rig.questions.empty());  // never answered on its own
    EXPECT_EQ(rig.summaries().back(), "Stopped listening after 0s. Kept 1 word, some low confidence.");
    EXPECT_TRUE(rig.session->canRespond());
    rig.run(&VoiceSession::respond);
    EXPECT_EQ(rig.summaries().back(), "Answered out loud in Thought Partner mode.");
}

// The two refusals end differently. An outright denial is journaled as a permission failure, while
// a request that leaves the permission undecided shows the denied state and journals nothing.
TEST(VoiceSession, PermissionsRefusedOrUndecided) {
    SessionRig denied;
    denied.recognizer->available = CapabilityAvailability::denied(PermissionDenial{Capability::microphone, true});
    denied.run(&VoiceSession::start);
    EXPECT_EQ(denied.session->state().microphoneState.kind(), Mic::denied);
    EXPECT_EQ(denied.session->state().turnState, Turn::idle);
    ASSERT_EQ(denied.journal.size(), 1u);
    // The size check above must come first: it ends the test before this line reads an entry that
    // is not there.
    const auto& failure = *denied.journal[0].failure;
    EXPECT_EQ(failure.summary, displayName(Capability::microphone) + " access is not granted.");
    EXPECT_EQ(failure.kind, FailureKind::permission);
    EXPECT_FALSE(failure.detail);
    EXPECT_EQ(failure.actor, OrvelActor::user());

    SessionRig undecided;
    // Both answers say that permission is still needed, so the session asks once and is no wiser.
    // It then reports a denial whose second field is false, in contrast to the true of the case
    // above.
    undecided.recognizer->available = CapabilityAvailability::needsPermission(Capability::speechRecognition);
    undecided.recognizer->afterRequest = CapabilityAvailability::needsPermission(Capability::speechRecognition);
    undecided.run(&VoiceSession::start);
    EXPECT_EQ(undecided.session->state().microphoneState,
              MicrophoneState::denied(PermissionDenial{Capability::speechRecognition, false}));
    EXPECT_TRUE(undecided.journal.empty());
    // Dismissing clears a denied state back to idle, from where listening can be tried again.
    undecided.session->dismissError();
    EXPECT_EQ(undecided.session->state().microphoneState, MicrophoneState::idle());
}

// Covers three ways a start can fail: the recogniser reports itself unsupported, it throws a
// capture error with a text of its own, or it throws some other exception, whose message becomes
// the detail under a general summary.
TEST(VoiceSession, StartFailuresBecomeTheirTexts) {
    struct Case {
        std::function<void(SessionRecognizer&)> script;
        std::string summary;
        std::optional<std::string> detail;
        std::string recovery;
    };
    const Case cases[] = {
        {[](auto& r) { r.available = CapabilityAvailability::unsupported("no audio here"); },
         "Voice is unavailable on this machine.", "no audio here", "Text input still works."},
        {[](auto& r) { r.startError = std::make_exception_ptr(AudioCaptureError::noInputDevice()); },
         "No microphone is available.", std::nullopt,
         "Connect a microphone or check your system's sound input settings."},
        {[](auto& r) { r.startError = std::make_exception_ptr(std::runtime_error("device gone")); },
         "Orvel could not start listening.", "device gone",
         "Check your system's sound input settings, then try again."},
    };
    for (const auto& c : cases) {
        SessionRig rig;
        // The script changes the recogniser that the rig's session already holds, so it has to run
        // before the start and not before the rig is made.
        c.script(*rig.recognizer);
        rig.run(&VoiceSession::start);
        const auto* failure = rig.session->state().microphoneState.failure();
        ASSERT_TRUE(failure) << c.summary;
        EXPECT_EQ(failure->summary, c.summary);
        EXPECT_EQ(failure->detail, c.detail);
        EXPECT_EQ(failure->recoveryAction, c.recovery);
        EXPECT_EQ(rig.journal.size(), 1u);
        // After a failure stop does nothing and the turn is neither kept nor discarded.
        rig.run(&VoiceSession::stop);
        EXPECT_FALSE(rig.session->state().lastCompleted);
    }
}

// A failure event in mid-stream puts the microphone in the failed state but does not end the
// reading, so "two" still reaches the transcript afterwards.
TEST(VoiceSession, ARecogniserFailureKeepsThePumpReading) {
    SessionRig rig;
    OrvelFailure broke;
    broke.summary = "Transcription stopped unexpectedly.";
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("one", true)), TranscriptEvent::failed(broke),
                              TranscriptEvent::segmentEvent(sessionSegment("two", true))};
    rig.run(&VoiceSession::start);
    rig.runUntil([&] { return rig.session->state().transcript.segments.size() == 2; });
    const auto* failure = rig.session->state().microphoneState.failure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->recoveryAction, "Try listening again.");
    // Holds what had been heard when the failure came. "two" arrives later and is not added,
    // although the transcript has both segments by now.
    EXPECT_EQ(failure->preservedInput, "one");
}

// A cancelled turn calls cancel on the recogniser, empties the transcript and leaves no completed
// turn. The entry counts segments, not words: "scrap this" is two words but 1 segment.
TEST(VoiceSession, CancelDiscardsTheTurn) {
    SessionRig rig;
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("scrap this", false))};
    rig.run(&VoiceSession::start);
    rig.runUntil([&] { return !rig.session->state().transcript.isEmpty(); });
    rig.run(&VoiceSession::cancel);
    EXPECT_EQ(rig.recognizer->cancels, 1);
    EXPECT_TRUE(rig.session->state().transcript.isEmpty());
    EXPECT_FALSE(rig.session->state().lastCompleted);
    EXPECT_EQ(rig.summaries().back(), "Canceled listening after 0s. Discarded 1 segment; nothing was kept.");

    const auto entries = rig.journal.size();
    rig.run(&VoiceSession::cancel);  // idle: nothing journaled
    EXPECT_EQ(rig.journal.size(), entries);
}

TEST(VoiceSession, StoppingOrSpeakingOverAnAnswer) {
    SessionRig rig;
    rig.attachAnswer();
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("what now", true))};
    // In command mode the stop would lead to an answer by itself. Thought partner mode leaves the
    // moment to the test, which needs to act while the session is still thinking.
    rig.session->setMode(ConversationMode::thoughtPartner);
    rig.run(&VoiceSession::start);
    rig.runUntil([&] { return !rig.session->state().transcript.isEmpty(); });
    rig.run(&VoiceSession::stop);

    // Stopped while thinking: the answer is dropped unseen.
    bool answered = false;
    // Called directly and not through run(), so the queued work has not been run yet and the
    // session is caught while thinking.
    rig.session->respond([&] { answered = true; });
    EXPECT_EQ(rig.session->state().turnState, Turn::thinking);
    rig.session->stopSpeaking();
    // The callback still fires for an answer that was dropped, so a caller waiting on respond is
    // not left hanging.
    rig.runUntil([&] { return answered; });
    EXPECT_EQ(rig.session->state().turnState, Turn::idle);
    EXPECT_FALSE(rig.session->state().spokenAnswer);
    // The start and stop entries; a dropped answer adds none.
    EXPECT_EQ(rig.summaries().size(), 2u);

    // Listening over an answer being worked out interrupts it.
    rig.session->respond();
    EXPECT_EQ(rig.session->state().turnState, Turn::thinking);
    rig.run(&VoiceSession::start);
    // Index 2 comes right after the first turn's start and stop entries, so the interruption is
    // journaled ahead of the new turn's own start.
    EXPECT_EQ(rig.summaries()[2], "You spoke over Orvel. It stopped talking and started listening.");
    EXPECT_EQ(rig.journal[2].audit->action, "voice.interrupt");
    EXPECT_EQ(rig.session->state().turnState, Turn::listening);
}

// An error from the answer source and an error from the voice get different summaries, since in
// the second case an answer did exist. An interrupted voice is no failure at all and leaves the
// microphone idle.
TEST(VoiceSession, FailedAnswersAndVoices) {
    struct Case {
        const char* name;
        std::exception_ptr answerError, voiceError;
        std::optional<std::string> summary, detail, recovery;  // none: no failure shown
    };
    const Case cases[] = {
        {"the answer failed", std::make_exception_ptr(std::runtime_error("model offline")), nullptr,
         "Orvel could not work out an answer.", "model offline", "Try asking again."},
        {"the voice failed", nullptr, std::make_exception_ptr(SpeechSynthesisError::unavailable("no voice")),
         "Orvel worked out an answer but could not say it.", "Orvel could not speak: no voice",
         SpeechSynthesisError::unavailable("x").recoveryAction()},
        {"the owner interrupted", nullptr, std::make_exception_ptr(SpeechSynthesisError::interrupted()), std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SessionRig rig;
        rig.attachAnswer(c.answerError);
        rig.voice->error = c.voiceError;
        rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("question", true))};
        rig.run(&VoiceSession::start);
        rig.runUntil([&] { return !rig.session->state().transcript.isEmpty(); });
        // The rig is in command mode, so this stop also asks the question and tries to speak,
        // which is where the scripted errors surface.
        rig.run(&VoiceSession::stop);
        const auto* failure = rig.session->state().microphoneState.failure();
        // A case without a summary expects idle and has no failure to look into, so the remaining
        // checks are skipped.
        if (!c.summary) {
            EXPECT_EQ(rig.session->state().microphoneState, MicrophoneState::idle()) << c.name;
            continue;
        }
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->summary, *c.summary);
        EXPECT_EQ(failure->detail, c.detail);
        EXPECT_EQ(failure->recoveryAction, c.recovery);
    }
}

// The session must pass the answer's sensitivity on to the voice. The router prefers a cloud voice
// that accepts up to internal, so a confidential answer has to go to the rig's on-device voice
// instead.
TEST(VoiceSession, TheRouterHearsTheAnswersSensitivity) {
    SessionRig rig;
    auto cloud = std::make_shared<SessionVoice>();
    // Forwards to a recording voice, so an empty record proves that the cloud voice was not used.
    struct Ceiling final : SpeechSynthesizing {
        std::shared_ptr<SessionVoice> inner;
        SpeechProviderID identifier() const override { return SpeechProviderID("cloud"); }
        std::string displayName() const override { return "Cloud"; }
        bool isOnDevice() const override { return false; }
        DataResidency dataResidency() const override { return DataResidency::cloud("Cloud"); }
        Sensitivity maxSensitivityAccepted() const override { return Sensitivity::internal; }
        void speak(const std::string& t) override { inner->speak(t); }
        void stopSpeaking() override {}
    };
    auto preferred = std::make_shared<Ceiling>();
    preferred->inner = cloud;
    std::vector<Sensitivity> fallbacks;
    // The callback notes the sensitivity of each fallback, which shows that it happened once and
    // for which level.
    auto router = std::make_shared<SpokenVoice>(rig.voice, preferred,
                                                [&](Sensitivity s, const std::string&) { fallbacks.push_back(s); });
    rig.session->attach(router, [](const std::string&) { return SpokenAnswer{"secret", Sensitivity::confidential}; });
    rig.recognizer->events = {TranscriptEvent::segmentEvent(sessionSegment("tell me", true))};
    rig.run(&VoiceSession::start);
    rig.runUntil([&] { return !rig.session->state().transcript.isEmpty(); });
    rig.run(&VoiceSession::stop);
    EXPECT_EQ(rig.voice->spoken, std::vector<std::string>{"secret"});  // on device: above the cloud's ceiling
    EXPECT_TRUE(cloud->spoken.empty());
    EXPECT_EQ(fallbacks, std::vector<Sensitivity>{Sensitivity::confidential});
}

// ---- on real threads ---------------------------------------------------------

// The app's shape on real threads: jobs on a few workers, continuations and
// posted work run in order on one screen thread.
class ThreadedExecutor final : public Executor {
public:
    ThreadedExecutor() {
        // A single thread drains the screen queue, so posted work runs one item at a time and in
        // order. The three workers share the job queue, so jobs can overlap. The threads start in
        // the constructor's body, when the mutex and queues they use already exist.
        screen_ = std::thread([this] { drain(screenQueue_); });
        for (auto& worker : workers_) worker = std::thread([this] { drain(jobQueue_); });
    }
    ~ThreadedExecutor() override {
        {
            // Setting the flag under the lock means no thread can check it, find it false and fall
            // asleep after the notification has gone out.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& worker : workers_) worker.join();
        screen_.join();
    }
    void run(Work job, Work continuation) override {
        // The continuation is posted after the job has returned, so it runs on the screen thread
        // and sees everything the job did. The lambda is mutable because it moves the continuation
        // out.
        push(jobQueue_, [this, job = std::move(job), continuation = std::move(continuation)]() mutable {
            job();
            post(std::move(continuation));
        });
    }
    void post(Work work) override { push(screenQueue_, std::move(work)); }
    // Runs an operation on the screen thread and waits for its callback.
    void call(const std::function<void(VoiceSession::Done)>& operation) {
        // The lambdas refer to locals of this call, which stay alive because it blocks until the
        // promise is set. The operation must call back exactly once: a second call would throw,
        // and none would block for good. Calling this from the screen thread would make that
        // thread wait for itself.
        std::promise<void> finished;
        post([&] { operation([&] { finished.set_value(); }); });
        finished.get_future().wait();
    }

private:
    void push(std::deque<Work>& queue, Work work) {
        {
            std::lock_guard lock(mutex_);
            queue.push_back(std::move(work));
        }
        // Both queues share one condition variable, so all waiters are woken. Waking just one
        // could pick a thread that serves the other queue and leave the new work lying.
        changed_.notify_all();
    }
    void drain(std::deque<Work>& queue) {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || !queue.empty(); });
            // Waking with an empty queue means that the executor is stopping. Work still queued is
            // run first, because the flag alone does not end the loop.
            if (queue.empty()) return;
            auto work = std::move(queue.front());
            queue.pop_front();
            // Work runs without the lock, since it may push more work and the mutex is not
            // recursive. Holding it would also keep the other threads from their queues.
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Work> screenQueue_, jobQueue_;
    bool stopping_ = false;
    std::thread screen_;
    std::thread workers_[3];
};

// Hears "turn" while listening; the rest of the command comes from its own
// thread only once stop() has returned, followed by `finished`, as a real
// recogniser finishing its last audio does.
struct LateRecognizer final : SpeechRecognizing {
    std::mutex mutex;
    // The _any variant is needed because its wait can also be ended by a stop token.
    std::condition_variable_any stopped;
    bool stopping = false;

    SpeechProviderID identifier() const override { return SpeechProviderID("test.late"); }
    std::string displayName() const override { return "Late"; }
    bool isOnDevice() const override { return true; }
    CapabilityAvailability availability() override { return CapabilityAvailability::available(); }
    CapabilityAvailability requestPermission() override { return CapabilityAvailability::available(); }
    AsyncStream<TranscriptEvent> startStream(const std::string&) override {
        {
            std::lock_guard lock(mutex);
            // Cleared at each start, since one recogniser serves every turn of the test and the
            // flag is still set from the previous stop.
            stopping = false;
        }
        return AsyncStream<TranscriptEvent>([this](StreamWriter<TranscriptEvent>& out) {
            out.yield(TranscriptEvent::segmentEvent(sessionSegment("turn", true)));
            {
                std::unique_lock lock(mutex);
                // Returns false when the stream is asked to stop before stop() was called. The
                // rest of the command is then not sent, and the writer ends.
                if (!stopped.wait(lock, out.stopToken(), [this] { return stopping; })) return;
            }
            for (const char* word : {"on", "the", "kitchen", "lights"}) {
                // Gives other threads a chance to run between words, so that the words and the
                // session's stop interleave differently from turn to turn.
                std::this_thread::yield();
                out.yield(TranscriptEvent::segmentEvent(sessionSegment(word, true)));
            }
            // Tells the session that no more words will come. The Silent recogniser in the last
            // test leaves this out and runs into the stop timeout.
            out.yield(TranscriptEvent::finished());
        });
    }
    void stop() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        stopped.notify_all();
    }
    void cancel() override { stop(); }
};

// Repeats the race between stop and the late words 500 times. If the session closed the turn when
// stop() returned, without waiting for the finished event, some turns would keep less than the
// five words.
TEST(VoiceSession, StoppingOnRealThreadsKeepsTheLastWordsEveryTime) {
    auto executor = std::make_shared<ThreadedExecutor>();
    auto recognizer = std::make_shared<LateRecognizer>();
    std::mutex journalMutex;
    std::vector<std::string> stopped;
    auto session = VoiceSession::make(
        recognizer, nullptr, "en_US",
        [&](const OrvelEvent& e) {
            std::lock_guard lock(journalMutex);
            // Keeps just the stop entries, so that their number can be compared with the number of
            // turns: one for each.
            if (e.summary.starts_with("Stopped")) stopped.push_back(e.summary);
        },
        executor, std::make_shared<testing::FixedClock>());
    int whole = 0;
    constexpr int turns = 500;
    for (int turn = 0; turn < turns; ++turn) {
        executor->call([&](VoiceSession::Done done) { session->start(std::move(done)); });
        executor->call([&](VoiceSession::Done done) { session->stop(std::move(done)); });
        std::string kept;
        // The state is read on the screen thread, where the session's work runs, so the read
        // cannot overlap a change made there.
        executor->call([&](VoiceSession::Done done) {
            if (session->state().lastCompleted) kept = session->state().lastCompleted->finalText();
            done();
        });
        if (kept == "turn on the kitchen lights") ++whole;
    }
    EXPECT_EQ(whole, turns);
    std::lock_guard lock(journalMutex);
    ASSERT_EQ(stopped.size(), static_cast<std::size_t>(turns));
    EXPECT_EQ(stopped.back(), "Stopped listening after 0s. Kept 5 words.");
    // The session is let go on the screen thread. The test still holds the executor, so this
    // cannot destroy the executor on one of its own threads, which would have to join itself.
    executor->call([&](VoiceSession::Done done) {
        session.reset();
        done();
    });
}

TEST(VoiceSession, ARecogniserThatNeverFinishesKeepsWhatWasHeardAndSaysSo) {
    auto executor = std::make_shared<ThreadedExecutor>();
    // Yields one word and then sends neither more words nor a finished event, and its stop() does
    // nothing, so a stopping session has just its timeout to rely on.
    struct Silent final : SpeechRecognizing {
        SpeechProviderID identifier() const override { return SpeechProviderID("test.silent"); }
        std::string displayName() const override { return "Silent"; }
        bool isOnDevice() const override { return true; }
        CapabilityAvailability availability() override { return CapabilityAvailability::available(); }
        CapabilityAvailability requestPermission() override { return CapabilityAvailability::available(); }
        AsyncStream<TranscriptEvent> startStream(const std::string&) override {
            return AsyncStream<TranscriptEvent>([](StreamWriter<TranscriptEvent>& out) {
                out.yield(TranscriptEvent::segmentEvent(sessionSegment("hello", true)));
                std::mutex m;
                std::condition_variable_any never;
                std::unique_lock lock(m);
                // The predicate is constantly false, so the wait ends when the stream's stop token
                // is triggered and not before.
                never.wait(lock, out.stopToken(), [] { return false; });
            });
        }
        void stop() override {}
        void cancel() override {}
    };
    std::mutex journalMutex;
    std::vector<std::string> summaries;
    auto session = VoiceSession::make(
        std::make_shared<Silent>(), nullptr, "en_US",
        [&](const OrvelEvent& e) {
            std::lock_guard lock(journalMutex);
            summaries.push_back(e.summary);
        },
        executor, std::make_shared<testing::FixedClock>());
    // A short limit keeps the test quick, because the stop below has to wait it out.
    session->setStopTimeout(std::chrono::milliseconds(50));
    executor->call([&](VoiceSession::Done done) { session->start(std::move(done)); });
    // The first words are in before the stop.
    for (bool heard = false; !heard;) {
        executor->call([&](VoiceSession::Done done) {
            heard = !session->state().transcript.isEmpty();
            done();
        });
    }
    executor->call([&](VoiceSession::Done done) { session->stop(std::move(done)); });
    std::lock_guard lock(journalMutex);
    EXPECT_EQ(summaries.back(),
              "Stopped listening after 0s. Kept 1 word. Speech recognition did not finish in time, so the last words "
              "may be missing.");
    executor->call([&](VoiceSession::Done done) {
        session.reset();
        done();
    });
}

}  // namespace
}  // namespace orvel
