#pragma once

#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"

namespace orvel {

// One stretch of recognised speech: a volatile reading the recogniser may
// still revise, or a final one.
struct TranscriptSegment {
    std::string id{};
    std::string text{};  // as the recogniser produced it, not trimmed
    bool isFinal = false;
    Confidence confidence{};
    Instant startedAt{};

    // Below medium confidence; the band alone decides.
    bool needsVerification() const;

    friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

template <>
struct Codec<TranscriptSegment> {
    static Json encode(const TranscriptSegment& segment);
    static TranscriptSegment decode(const Decoder& decoder);
};

}  // namespace orvel
