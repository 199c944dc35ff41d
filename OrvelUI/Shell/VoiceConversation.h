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

namespace orvel {

// What the voice bar reads from and asks of the voice session: its states
// and its operations, and nothing else. The session implements it (or an
// adapter does); tests use a fake. Lives on the screen thread.
class VoiceConversation {
public:
    enum class TurnState { idle, listening, finalizing, thinking, speaking, interrupted };
    enum class ConversationMode { command, thoughtPartner };

    struct MicrophoneState {
        enum class Case { denied, failed, idle, requestingPermission, preparing, listening, finalizing };
        Case kind = Case::idle;
        std::optional<PermissionDenial> denial{};  // denied
        std::optional<OrvelFailure> failure{};     // failed

        static MicrophoneState idle() { return {}; }
        static MicrophoneState of(Case c) { return {c, std::nullopt, std::nullopt}; }
        static MicrophoneState denied(PermissionDenial d) { return {Case::denied, d, std::nullopt}; }
        static MicrophoneState failed(OrvelFailure f) { return {Case::failed, std::nullopt, std::move(f)}; }

        bool isBusy() const {
            return kind == Case::requestingPermission || kind == Case::preparing || kind == Case::finalizing;
        }
        bool isCapturing() const { return kind == Case::listening || kind == Case::finalizing; }
        friend bool operator==(const MicrophoneState&, const MicrophoneState&) = default;
    };

    struct TranscriptSegment {
        std::string id{};
        std::string text{};
        bool isFinal = false;
        Confidence confidence{};
        friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
    };

    struct Transcript {
        std::vector<TranscriptSegment> segments{};

        bool isEmpty() const { return segments.empty(); }
        // The final segments' trimmed texts joined with single spaces.
        std::string finalText() const;
        // Some final segment is below medium confidence.
        bool requiresVerificationBeforeDurableCapture() const;
        friend bool operator==(const Transcript&, const Transcript&) = default;
    };

    struct State {
        MicrophoneState microphone{};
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

std::string displayName(VoiceConversation::ConversationMode mode);
std::string explanation(VoiceConversation::ConversationMode mode);

// What the voice bar asks of the approvals screen's model: whether it can
// read a text for commitments now, whether it is reading, and the reading.
class CommitmentReader {
public:
    struct State {
        bool canRead = false;
        bool isThinking = false;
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
