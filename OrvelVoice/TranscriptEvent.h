#pragma once

#include <variant>

#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelVoice/TranscriptSegment.h"

namespace orvel {

// What a recogniser's stream delivers: a new or revised reading, the end of
// recognition, or a break-off. `finished` and `failed` are always last.
class TranscriptEvent {
public:
    enum class Case { segment, finished, failed };

    static TranscriptEvent segmentEvent(TranscriptSegment segment) { return TranscriptEvent(std::move(segment)); }
    static TranscriptEvent finished() { return TranscriptEvent(Finished{}); }
    static TranscriptEvent failed(OrvelFailure failure) { return TranscriptEvent(std::move(failure)); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const TranscriptSegment* segment() const { return std::get_if<TranscriptSegment>(&payload_); }
    const OrvelFailure* failure() const { return std::get_if<OrvelFailure>(&payload_); }

    friend bool operator==(const TranscriptEvent&, const TranscriptEvent&) = default;

private:
    struct Finished {
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    using Payload = std::variant<TranscriptSegment, Finished, OrvelFailure>;
    explicit TranscriptEvent(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace orvel
