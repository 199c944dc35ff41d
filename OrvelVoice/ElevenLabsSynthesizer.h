#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelVoice/AudioOutputDevice.h"
#include "OrvelVoice/SpeechSynthesisError.h"
#include "OrvelVoice/SpeechSynthesizing.h"

namespace orvel {

// The cloud voice: the text goes to the text-to-speech service, MPEG audio
// comes back and is played here. Because the text leaves this computer it
// accepts answers up to confidential only. The key is read from the secret
// store for every request and sent only in the request's key header.
class ElevenLabsSynthesizer final : public SpeechSynthesizing {
public:
    ElevenLabsSynthesizer(std::shared_ptr<SecretStore> secrets, std::string voiceID, std::string modelID,
                          std::shared_ptr<HttpTransport> session, std::string baseURL,
                          std::shared_ptr<AudioOutputDevice> output);

    SpeechProviderID identifier() const override { return SpeechProviderID("elevenlabs"); }
    std::string displayName() const override { return "ElevenLabs"; }
    bool isOnDevice() const override { return false; }
    DataResidency dataResidency() const override { return DataResidency::cloud("ElevenLabs"); }
    Sensitivity maxSensitivityAccepted() const override { return Sensitivity::confidential; }

    void speak(const std::string& text) override;
    void stopSpeaking() override;

    bool hasKey() const;
    std::string voiceID() const;
    void setVoiceID(std::string voiceID);
    std::string modelID() const;
    void setModelID(std::string modelID);

    // The request address: the base, one slash, "text-to-speech/" and the
    // voice identifier encoded as a single path segment.
    static std::string requestURL(const std::string& baseURL, const std::string& voiceID);
    // The failure reason for a status other than 200.
    static std::string reasonFor(int status, const std::string& body);

private:
    struct Pending {
        bool wasCancelled = false;
    };

    std::string fetchAudio(const std::string& text);

    std::shared_ptr<SecretStore> secrets_;
    std::shared_ptr<HttpTransport> session_;
    std::string baseURL_;
    std::shared_ptr<AudioOutputDevice> output_;
    mutable std::mutex mutex_;  // never held across the network or playback
    std::string voiceID_;
    std::string modelID_;
    std::shared_ptr<Pending> pending_;
    bool playing_ = false;
    bool devicePlaying_ = false;  // a play() is under way on the output
    std::condition_variable deviceFree_;
};

}  // namespace orvel
