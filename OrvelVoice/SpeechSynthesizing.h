#pragma once

#include <string>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A voice. `speak` blocks until the speaking is over and may throw
// SpeechSynthesisError; `stopSpeaking` may be called from another thread
// meanwhile. The identity members never change after construction.
class SpeechSynthesizing {
public:
    virtual ~SpeechSynthesizing() = default;

    virtual SpeechProviderID identifier() const = 0;
    virtual std::string displayName() const = 0;
    virtual bool isOnDevice() const = 0;
    // Where the spoken text goes.
    virtual DataResidency dataResidency() const = 0;
    // The highest sensitivity this voice may speak.
    virtual Sensitivity maxSensitivityAccepted() const = 0;

    virtual void speak(const std::string& text) = 0;
    virtual void stopSpeaking() = 0;
};

}  // namespace orvel
