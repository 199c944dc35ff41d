#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelUI/Shell/VoiceSessionConversation.h"
#include "OrvelVoice/SettingsVoicePermissionBackend.h"

namespace orvel {

// The voice session of the desktop app, built on the first "Talk": the
// microphone and the on-device recogniser are opened then, off the screen
// thread, so that starting Orvel never waits for the audio system. Until
// then the bar shows the microphone off; while they open it shows the
// speech model being prepared; if they cannot open, it says so.
class DesktopVoice final : public VoiceConversation, private Observable<VoiceConversation::State> {
public:
    struct Wiring {
        std::shared_ptr<SettingsStore> settings;  // where the owner's consent is kept
        SettingsVoicePermissionBackend::Prompt prompt;
        VoiceSession::RecordEvent recordEvent;    // blocking, off the screen thread
        std::shared_ptr<Executor> executor;
        std::shared_ptr<const Clock> clock;
        std::string locale;
        // Works out a spoken answer; blocks; may throw.
        VoiceSession::Answer answer;
        // Makes the voice answers are spoken with; run off the screen thread.
        std::function<std::shared_ptr<SpeechSynthesizing>()> makeVoice;
    };

    explicit DesktopVoice(Wiring wiring);
    ~DesktopVoice() override;

    const State& conversation() const override { return state(); }
    Subscription observe(std::function<void(const State&)> listener) override { return subscribe(std::move(listener)); }

    void toggle() override;
    void stop() override;
    void cancel() override;
    void respond() override;
    void stopSpeaking() override;
    void clearTranscript() override;
    void dismissError() override;
    void setMode(ConversationMode mode) override;

private:
    void build();

    Wiring w_;
    bool building_ = false;
    std::shared_ptr<VoiceSession> session_;
    std::unique_ptr<VoiceSessionConversation> conversation_;
    Subscription forwarding_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
