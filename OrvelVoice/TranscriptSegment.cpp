/*
 * Decides whether a segment's confidence calls for a check and maps the segment to and from JSON.
 */
#include "OrvelVoice/TranscriptSegment.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

// An unknown band counts like a low one, so a segment without a known confidence is checked too.
bool TranscriptSegment::needsVerification() const {
    return confidence.band == Confidence::Band::unknown || confidence.band == Confidence::Band::low;
}

Json Codec<TranscriptSegment>::encode(const TranscriptSegment& segment) {
    Json j = Json::object();
    j["id"] = segment.id;
    j["text"] = segment.text;
    j["isFinal"] = segment.isFinal;
    j["confidence"] = orvel::encode(segment.confidence);
    j["startedAt"] = orvel::encode(segment.startedAt);
    return j;
}

// Reads the same five keys that encode writes, so a renamed key must change in both.
TranscriptSegment Codec<TranscriptSegment>::decode(const Decoder& decoder) {
    TranscriptSegment s;
    s.id = decoder.required<std::string>("id");
    s.text = decoder.required<std::string>("text");
    s.isFinal = decoder.required<bool>("isFinal");
    s.confidence = decoder.required<Confidence>("confidence");
    s.startedAt = decoder.required<Instant>("startedAt");
    return s;
}

}  // namespace orvel
