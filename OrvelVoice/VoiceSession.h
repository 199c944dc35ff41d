#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelVoice/ConversationMode.h"
#include "OrvelVoice/MicrophoneState.h"
#include "OrvelVoice/SpeechRecognizing.h"
#include "OrvelVoice/SpeechSynthesizing.h"
#include "OrvelVoice/SpokenAnswer.h"
#include "OrvelVoice/Transcript.h"

namespace orvel {

class AppleSpeechTranscriber;

// Runs voice conversation for the app window: listens through a recogniser,
// keeps the live transcript of the turn, hands a finished turn to the answer
// function, speaks the answer, and journals each step. A screen-thread
// model: every operation and read happens on the screen thread; blocking
// calls (the recogniser, the voice, the answer, the journal) go through the
// executor, and operations interleave while they wait. Operations never
// fail: failures become state and journal entries. Each operation takes an
// optional callback run on the screen thread when it has finished.
class VoiceSession : public std::enable_shared_from_this<VoiceSession> {
public:
    enum class TurnState { idle, listening, finalizing, thinking, speaking, interrupted };

    struct State {
        MicrophoneState microphoneState = MicrophoneState::idle();
        TurnState turnState = TurnState::idle;
        Transcript transcript{};
        ConversationMode mode = ConversationMode::command;
        // The last turn that was stopped (not cancelled): what respond answers.
        std::optional<Transcript> lastCompleted{};
        // The answer most recently spoken, shown under the transcript.
        std::optional<std::string> spokenAnswer{};

        friend bool operator==(const State&, const State&) = default;
    };

    // Appends one entry to the journal; blocks; run off the screen thread.
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    // Works out the answer to a question; blocks; may throw.
    using Answer = std::function<SpokenAnswer(const std::string& question)>;
    using Done = std::function<void()>;

    static std::shared_ptr<VoiceSession> make(std::shared_ptr<SpeechRecognizing> recognizer,
                                              std::shared_ptr<AppleSpeechTranscriber> transcriberControl,
                                              std::string locale, RecordEvent recordEvent,
                                              std::shared_ptr<Executor> executor,
                                              std::shared_ptr<const Clock> clock = SystemClock::shared());
    ~VoiceSession();

    // The voice and the answer function; until attached the session can
    // listen but not answer. Always notifies.
    void attach(std::shared_ptr<SpeechSynthesizing> synthesizer, Answer answer);

    const State& state() const { return state_; }
    bool isListening() const { return state_.microphoneState.isCapturing(); }
    bool needsVerificationBeforeCapture() const { return state_.transcript.requiresVerificationBeforeDurableCapture(); }
    bool canRespond() const;
    bool isSpeaking() const { return state_.turnState == TurnState::speaking; }
    void setMode(ConversationMode mode);

    // Called after every change of state; the number stops it.
    std::size_t subscribe(std::function<void(const State&)> listener);
    void unsubscribe(std::size_t subscription);

    void start(Done done = {});
    void stop(Done done = {});
    void cancel(Done done = {});
    void toggle(Done done = {});
    void respond(Done done = {});
    void stopSpeaking(Done done = {});
    void clearTranscript();
    void dismissError();

    // "42s", "2m 5s", "62m 5s"; "an unknown duration" without a start.
    std::string listeningDurationText(std::optional<Instant> from) const;

    // How long stopping waits for the recogniser to deliver its last words
    // (its stream reporting `finished` or ending) before keeping what it has.
    static constexpr std::chrono::milliseconds defaultStopTimeout{3000};
    void setStopTimeout(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }

private:
    VoiceSession(std::shared_ptr<SpeechRecognizing> recognizer, std::shared_ptr<AppleSpeechTranscriber> transcriberControl,
                 std::string locale, RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                 std::shared_ptr<const Clock> clock);

    void update(const std::function<void(State&)>& change, bool always = false);
    void fail(std::string summary, std::optional<std::string> detail, std::string recovery, Done next);
    void finishListening();
    void interruptSpeech(Done next);
    void journal(OrvelEvent event, Done next);
    OrvelEvent voiceEvent(std::string summary, OrvelActor actor, std::optional<AuditDetails> audit) const;

    void actOnAvailability(const CapabilityAvailability& availability, bool afterRequest, Done done);
    void recordDenial(const PermissionDenial& denial, Done done);
    void prepareModel(Done done);
    void startStreaming(Done done);
    void startPump(std::shared_ptr<AsyncStream<TranscriptEvent>> stream);
    void stopPump();
    void handle(const TranscriptEvent& event);
    void answerFailed(std::exception_ptr error, std::uint64_t task, Done done);

    const std::shared_ptr<SpeechRecognizing> recognizer_;
    const std::shared_ptr<AppleSpeechTranscriber> transcriberControl_;
    const std::string locale_;
    const RecordEvent recordEvent_;
    const std::shared_ptr<Executor> executor_;
    const std::shared_ptr<const Clock> clock_;

    State state_{};
    std::shared_ptr<SpeechSynthesizing> synthesizer_;
    Answer answer_;
    std::optional<Instant> startedAt_;
    // The running answer: its number, or none. A cancelled answer finds the
    // number changed.
    std::optional<std::uint64_t> answerTask_;
    std::uint64_t nextAnswerTask_ = 1;
    std::jthread streamTask_;
    // Set by the pump once it has posted the recogniser's `finished` or the
    // end of its stream.
    struct PumpEnd;
    std::shared_ptr<PumpEnd> pumpEnd_;
    std::chrono::milliseconds stopTimeout_ = defaultStopTimeout;
    std::map<std::size_t, std::function<void(const State&)>> listeners_;
    std::size_t nextListener_ = 1;
};

}  // namespace orvel
