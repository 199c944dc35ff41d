/*
 * Answers permission queries from strings in the settings store and asks the owner only while no
 * decision is recorded. Both public request methods go through request, which checks the stored
 * status, calls the prompt if that is undecided, and writes the answer back for later queries to
 * find.
 */
#include "OrvelVoice/SettingsVoicePermissionBackend.h"

#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

SettingsVoicePermissionBackend::SettingsVoicePermissionBackend(std::shared_ptr<SettingsStore> settings, Prompt prompt)
    : settings_(std::move(settings)), prompt_(std::move(prompt)) {}

VoicePermissionStatus SettingsVoicePermissionBackend::status(const char* key) const {
    auto value = settings_->string(key);
    if (!value) return VoicePermissionStatus::notDetermined;
    if (*value == "authorized") return VoicePermissionStatus::authorized;
    if (*value == "denied") return VoicePermissionStatus::denied;
    // Any other text, even "Authorized" with a capital, counts as undecided, so the next request
    // with a prompt overwrites it.
    return VoicePermissionStatus::notDetermined;
}

VoicePermissionStatus SettingsVoicePermissionBackend::request(const char* key, Permission permission) {
    VoicePermissionStatus current = status(key);
    // A stored denial is returned as it stands; asking again needs the setting removed or changed
    // first.
    if (current != VoicePermissionStatus::notDetermined || !prompt_) return current;
    const bool allowed = prompt_(permission);
    settings_->setString(key, allowed ? "authorized" : "denied");
    return allowed ? VoicePermissionStatus::authorized : VoicePermissionStatus::denied;
}

VoicePermissionStatus SettingsVoicePermissionBackend::microphoneStatus() { return status(microphoneKey); }

bool SettingsVoicePermissionBackend::requestMicrophoneAccess() {
    return request(microphoneKey, Permission::microphone) == VoicePermissionStatus::authorized;
}

VoicePermissionStatus SettingsVoicePermissionBackend::speechRecognitionStatus() {
    return status(speechRecognitionKey);
}

VoicePermissionStatus SettingsVoicePermissionBackend::requestSpeechRecognition() {
    return request(speechRecognitionKey, Permission::speechRecognition);
}

}  // namespace orvel
