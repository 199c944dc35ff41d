#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"

namespace orvel {

// What the notifications model asks of the focus blocks: whether one is
// being held, counting what it holds back, and the block's own account of
// it. The host adapts the focus model to it. Screen thread only.
class FocusBlocks {
public:
    virtual ~FocusBlocks() = default;

    // The block set and running at the time, else none.
    virtual std::optional<FocusSession> running(Instant at) const = 0;
    // Counts one interruption of the level as held back by the block
    // running at the time; nothing when none runs then.
    virtual void noteWithheld(InterruptionLevel level, Instant at) = 0;
    // "Nothing has needed to interrupt you yet." or what the running block
    // has held back.
    virtual std::string heldSentence() const = 0;
};

}  // namespace orvel
