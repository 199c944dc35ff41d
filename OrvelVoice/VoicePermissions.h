#pragma once

#include <memory>

#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelVoice/VoicePermissionBackend.h"

namespace orvel {

// The two permissions voice input needs at once, microphone and speech
// recognition, read afresh on every call and answered as a capability.
// Every denial is permanent: Orvel will not ask again on its own.
class VoicePermissions {
public:
    explicit VoicePermissions(std::shared_ptr<VoicePermissionBackend> backend);

    // Reads both states; asks nothing.
    CapabilityAvailability current() const;
    // Asks for each undecided permission, microphone first.
    CapabilityAvailability request() const;

private:
    std::shared_ptr<VoicePermissionBackend> backend_;
};

}  // namespace orvel
