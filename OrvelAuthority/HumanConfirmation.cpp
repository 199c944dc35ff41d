/*
 * Judges whether a confirmation meets the channel a policy decision asks for, and converts
 * confirmations to and from JSON. The policy engine calls the overload that takes a request time,
 * which adds a time check to the channel check.
 */
#include "OrvelAuthority/HumanConfirmation.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

bool HumanConfirmation::satisfies(ConfirmationChannel required) const {
    // Only the owner can confirm on the owner's behalf.
    if (confirmedBy.kind() != OrvelActor::Case::user) return false;
    // Channels are not ranked: a confirmation from a trusted device does not meet an in-app
    // requirement, nor the reverse.
    if (channel != required) return false;
    switch (required) {
        case ConfirmationChannel::inApp:
        case ConfirmationChannel::trustedDevice: return true;
        case ConfirmationChannel::spokenWithReadback:
            // The readback is not trimmed: a text of spaces was still read back.
            return readbackText && !readbackText->empty() && transcriptConfidence &&
                   transcriptConfidence->band == Confidence::Band::high;
    }
    return false;
}

// A confirmation given at the very instant of the request counts; one given before it, perhaps for
// an earlier request, does not.
bool HumanConfirmation::satisfies(ConfirmationChannel required, Instant requestedAt) const {
    return confirmedAt >= requestedAt && satisfies(required);
}

Json Codec<HumanConfirmation>::encode(const HumanConfirmation& value) {
    Json out{{"channel", orvel::encode(value.channel)},
             {"confirmedAt", orvel::encode(value.confirmedAt)},
             {"confirmedBy", orvel::encode(value.confirmedBy)}};
    putOptional(out, "readbackText", value.readbackText);
    putOptional(out, "transcriptConfidence", value.transcriptConfidence);
    return out;
}

HumanConfirmation Codec<HumanConfirmation>::decode(const Decoder& d) {
    d.expectObject();
    // Decoding does not judge the confirmation; whether a spoken one has its readback and
    // transcript confidence is left to satisfies().
    return HumanConfirmation{
        .channel = d.required<ConfirmationChannel>("channel"),
        .confirmedAt = d.required<Instant>("confirmedAt"),
        .confirmedBy = d.required<OrvelActor>("confirmedBy"),
        .readbackText = d.optional<std::string>("readbackText"),
        .transcriptConfidence = d.optional<Confidence>("transcriptConfidence"),
    };
}

}  // namespace orvel
