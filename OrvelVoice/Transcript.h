#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelVoice/TranscriptSegment.h"

namespace orvel {

// The segments of one listening turn, oldest first. A run of volatile
// readings occupies one slot that each new reading overwrites.
struct Transcript {
    std::vector<TranscriptSegment> segments{};

    bool isEmpty() const { return segments.empty(); }
    // Every segment's trimmed text, empty ones left out, joined by one space.
    std::string displayText() const;
    // The same over final segments only.
    std::string finalText() const;
    // A final segment below medium confidence must be checked by the owner
    // before the transcript is kept anywhere durable.
    bool requiresVerificationBeforeDurableCapture() const;

    // Replaces a volatile last segment, otherwise appends.
    void apply(const TranscriptSegment& segment);

    friend bool operator==(const Transcript&, const Transcript&) = default;
};

template <>
struct Codec<Transcript> {
    static Json encode(const Transcript& transcript);
    static Transcript decode(const Decoder& decoder);
};

}  // namespace orvel
