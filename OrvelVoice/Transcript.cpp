/*
 * Builds a transcript from incoming readings, joins its text and converts it to and from JSON.
 * apply maintains the segment list that the text methods and the verification check then walk.
 */
#include "OrvelVoice/Transcript.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::string joinTexts(const std::vector<TranscriptSegment>& segments, bool finalOnly) {
    std::string out;
    for (const auto& segment : segments) {
        if (finalOnly && !segment.isFinal) continue;
        std::string trimmed = text::trimmed(segment.text);
        // Skipping blank segments before adding the separator avoids double spaces: "a ", " " and
        // "b" give "a b".
        if (trimmed.empty()) continue;
        if (!out.empty()) out += ' ';
        out += trimmed;
    }
    return out;
}

}  // namespace

std::string Transcript::displayText() const { return joinTexts(segments, false); }

std::string Transcript::finalText() const { return joinTexts(segments, true); }

bool Transcript::requiresVerificationBeforeDurableCapture() const {
    for (const auto& segment : segments)
        if (segment.isFinal && segment.needsVerification()) return true;
    return false;
}

void Transcript::apply(const TranscriptSegment& segment) {
    // Volatile "hel", volatile "hello" and final "hello" leave one segment; the next reading then
    // starts a second, since a final one is not overwritten.
    if (!segments.empty() && !segments.back().isFinal)
        segments.back() = segment;
    else
        segments.push_back(segment);
}

Json Codec<Transcript>::encode(const Transcript& transcript) {
    Json list = Json::array();
    for (const auto& s : transcript.segments) list.push_back(orvel::encode(s));
    Json j = Json::object();
    j["segments"] = std::move(list);
    return j;
}

Transcript Codec<Transcript>::decode(const Decoder& decoder) {
    Transcript t;
    t.segments = decoder.required<std::vector<TranscriptSegment>>("segments");
    return t;
}

}  // namespace orvel
