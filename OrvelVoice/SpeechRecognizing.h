#pragma once

#include <string>

#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/TypedID.h"
#include "OrvelIntelligence/Models/AsyncStream.h"
#include "OrvelVoice/TranscriptEvent.h"

namespace orvel {

// A speech recogniser. Operations block until done and may be called from
// any thread; the identity members never change after construction.
class SpeechRecognizing {
public:
    virtual ~SpeechRecognizing() = default;

    virtual SpeechProviderID identifier() const = 0;
    virtual std::string displayName() const = 0;
    // No audio or text leaves the machine.
    virtual bool isOnDevice() const = 0;

    // The current state, asking the owner nothing.
    virtual CapabilityAvailability availability() = 0;
    // Asks for whatever permission is still missing.
    virtual CapabilityAvailability requestPermission() = 0;
    // Starts listening; the stream's last event is `finished` or `failed`
    // when either is sent.
    virtual AsyncStream<TranscriptEvent> startStream(const std::string& locale) = 0;
    // Ends listening and delivers what was already heard.
    virtual void stop() = 0;
    // Ends listening at once and drops what is pending.
    virtual void cancel() = 0;
};

}  // namespace orvel
