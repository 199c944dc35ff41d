#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"

namespace orvel {

// A human's confirmation of an action that requires one.
struct HumanConfirmation {
    ConfirmationChannel channel = ConfirmationChannel::inApp;
    Instant confirmedAt;
    OrvelActor confirmedBy = OrvelActor::user();
    // For a spoken confirmation: what was read back before the owner
    // confirmed, and how sure the transcript of the answer is.
    std::optional<std::string> readbackText;
    std::optional<Confidence> transcriptConfidence;

    // Whether this confirmation is good enough for the required channel: it
    // came from the owner, on exactly that channel, and a spoken one carries
    // a non-empty readback and a transcript of high confidence.
    bool satisfies(ConfirmationChannel required) const;
    // The same, and given no earlier than the request it confirms.
    bool satisfies(ConfirmationChannel required, Instant requestedAt) const;

    friend bool operator==(const HumanConfirmation&, const HumanConfirmation&) = default;
};

template <>
struct Codec<HumanConfirmation> {
    static Json encode(const HumanConfirmation& value);
    static HumanConfirmation decode(const Decoder& decoder);
};

}  // namespace orvel
