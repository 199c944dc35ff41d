#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/PermissionDenial.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelVoice/ConversationMode.h"
#include "OrvelVoice/MicrophoneState.h"
#include "OrvelVoice/Transcript.h"
#include "OrvelVoice/VoiceSession.h"

namespace orvel {

// What the voice bar reads from and asks of the voice session: its states
// and its operations, and nothing else. The session implements it (or an
// adapter does); tests use a fake. Lives on the screen thread.
class VoiceConversation {
public:
    // The voice session's own values.
    using TurnState = VoiceSession::TurnState;
    using ConversationMode = ::orvel::ConversationMode;
    using MicrophoneState = ::orvel::MicrophoneState;
    using TranscriptSegment = ::orvel::TranscriptSegment;
    using Transcript = ::orvel::Transcript;

    struct State {
        MicrophoneState microphone = MicrophoneState::idle();
        TurnState turn = TurnState::idle;
        Transcript transcript{};
        ConversationMode mode = ConversationMode::command;
        std::optional<std::string> spokenAnswer{};
        bool canRespond = false;

        bool isListening() const { return microphone.isCapturing(); }
        bool isSpeaking() const { return turn == TurnState::speaking; }
        bool needsVerificationBeforeCapture() const { return transcript.requiresVerificationBeforeDurableCapture(); }
        friend bool operator==(const State&, const State&) = default;
    };

    virtual ~VoiceConversation() = default;

    virtual const State& conversation() const = 0;
    virtual Subscription observe(std::function<void(const State&)> listener) = 0;

    virtual void toggle() = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
    virtual void respond() = 0;
    virtual void stopSpeaking() = 0;
    virtual void clearTranscript() = 0;
    virtual void dismissError() = 0;
    virtual void setMode(ConversationMode mode) = 0;
};


// What the voice bar asks of the approvals screen's model: whether it can
// read a text for commitments now, whether it is reading, and the reading.
class CommitmentReader {
public:
    struct State {
        bool canRead = false;
        bool isThinking = false;
        // What the last reading came to, for the owner.
        std::optional<std::string> sentence{};
        friend bool operator==(const State&, const State&) = default;
    };
    virtual ~CommitmentReader() = default;
    virtual const State& readingState() const = 0;
    virtual Subscription observeReading(std::function<void(const State&)> listener) = 0;
    // Puts what the speaker said they would do into the approvals list.
    virtual void read(const std::string& text, const Office& office, Sensitivity sensitivity,
                      const std::string& describedAs) = 0;
};

// What the voice bar asks of the save-to-memory form.
class TranscriptCapture {
public:
    virtual ~TranscriptCapture() = default;
    virtual void loadFromTranscript(const std::string& text, bool wasUncertain) = 0;
};

}  // namespace orvel
