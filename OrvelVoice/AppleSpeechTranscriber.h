#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "OrvelCore/Support/Clock.h"
#include "OrvelVoice/AudioCapture.h"
#include "OrvelVoice/SpeechError.h"
#include "OrvelVoice/SpeechRecognitionEngine.h"
#include "OrvelVoice/SpeechRecognizing.h"
#include "OrvelVoice/VoicePermissions.h"

namespace orvel {

// The on-device recogniser: the microphone, through the capture, into the
// recognition engine, out as transcript events. One listening session at a
// time; operations are serialised like an actor's. Stopping delivers what
// was heard; cancelling drops it quietly.
class AppleSpeechTranscriber final : public SpeechRecognizing {
public:
    AppleSpeechTranscriber(std::shared_ptr<AudioCapture> capture, std::shared_ptr<SpeechRecognitionEngine> engine,
                           VoicePermissions permissions, std::shared_ptr<const Clock> clock = SystemClock::shared());
    ~AppleSpeechTranscriber() override;

    SpeechProviderID identifier() const override { return SpeechProviderID("apple.speechanalyzer"); }
    std::string displayName() const override { return "On-device speech"; }
    bool isOnDevice() const override { return true; }

    CapabilityAvailability availability() override;
    CapabilityAvailability requestPermission() override;
    AsyncStream<TranscriptEvent> startStream(const std::string& locale) override;
    void stop() override;
    void cancel() override;

    bool isModelInstalled(const std::string& locale);
    // Makes sure the model for the locale is on the machine; throws
    // SpeechError::localeUnsupported, or what the engine reports.
    void prepareModel(const std::string& locale);

    // A result read as a segment: the lowest run confidence decides the band
    // (below 0.4 low, below 0.75 medium, else high) and, clamped to 0…1, the
    // score; no run confidence gives an unknown band.
    static TranscriptSegment segment(const SpeechResult& result, Instant now);
    // The record of recognition breaking off mid-session.
    static OrvelFailure breakOff(const std::string& detail, Instant now);

private:
    struct Shared {
        std::atomic<bool> isCancelling{false};
    };

    void reset();

    std::shared_ptr<AudioCapture> capture_;
    std::shared_ptr<SpeechRecognitionEngine> engine_;
    VoicePermissions permissions_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

    // Serialises the operations; the session's fields live under it.
    std::mutex operation_;
    std::shared_ptr<SpeechAnalysis> analyzer_;
    std::optional<std::string> transcriberLocale_;
    std::jthread pumpTask_;
};

}  // namespace orvel
