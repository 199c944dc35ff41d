#pragma once

namespace orvel {

// The state of one privacy permission voice input needs.
enum class VoicePermissionStatus { notDetermined, restricted, denied, authorized };

// Where the microphone and speech-recognition permissions live. The
// requests ask the owner when a permission is undecided and wait for the
// answer.
class VoicePermissionBackend {
public:
    virtual ~VoicePermissionBackend() = default;
    virtual VoicePermissionStatus microphoneStatus() = 0;
    // True when the owner granted access.
    virtual bool requestMicrophoneAccess() = 0;
    virtual VoicePermissionStatus speechRecognitionStatus() = 0;
    // The state the request ended in.
    virtual VoicePermissionStatus requestSpeechRecognition() = 0;
};

}  // namespace orvel
