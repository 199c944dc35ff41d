#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OrvelVoice/VoicePermissionBackend.h"

namespace orvel {

class SettingsStore;

// Voice permissions on a desktop that asks no question itself: the owner's
// decisions are kept in the settings store ("orvel.voice.microphoneConsent",
// "orvel.voice.speechRecognitionConsent": "authorized" or "denied"; absent
// means undecided), and a request asks through the prompt the app supplies.
// Without a prompt nothing can be asked, and the permission stays undecided.
class SettingsVoicePermissionBackend final : public VoicePermissionBackend {
public:
    enum class Permission { microphone, speechRecognition };
    // Asks the owner; true when they allow it.
    using Prompt = std::function<bool(Permission)>;

    static constexpr const char* microphoneKey = "orvel.voice.microphoneConsent";
    static constexpr const char* speechRecognitionKey = "orvel.voice.speechRecognitionConsent";

    SettingsVoicePermissionBackend(std::shared_ptr<SettingsStore> settings, Prompt prompt);

    VoicePermissionStatus microphoneStatus() override;
    bool requestMicrophoneAccess() override;
    VoicePermissionStatus speechRecognitionStatus() override;
    VoicePermissionStatus requestSpeechRecognition() override;

private:
    VoicePermissionStatus status(const char* key) const;
    VoicePermissionStatus request(const char* key, Permission permission);

    std::shared_ptr<SettingsStore> settings_;
    Prompt prompt_;
};

}  // namespace orvel
