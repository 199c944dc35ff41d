/*
 * Normalises a confidence built in code, names its band and converts it to and from JSON. The
 * constructor cleans the score, while decode sets the fields directly and bypasses that step.
 */
#include "OrvelCore/Vocabulary/Confidence.h"

#include <cmath>

#include "OrvelCore/Support/Json.h"

namespace orvel {

Confidence::Confidence(Band b, std::optional<double> s) : band(b) {
    if (!s || std::isnan(*s)) return;
    // Infinities pass the test above and are clamped here: minus infinity becomes 0, plus infinity
    // 1, and 1.2 also becomes 1.
    if (*s <= 0)
        score = 0.0;
    else if (*s > 1)
        score = 1.0;
    else
        score = *s;
}

std::string displayName(Confidence::Band band) {
    switch (band) {
        case Confidence::Band::unknown: return "Unknown confidence";
        case Confidence::Band::low: return "Low confidence";
        case Confidence::Band::medium: return "Medium confidence";
        case Confidence::Band::high: return "High confidence";
    }
    return {};
}

Json Codec<Confidence>::encode(const Confidence& value) {
    Json j = Json::object();
    j["band"] = orvel::encode(value.band);
    // The score is a public field and can be set without the constructor, so a non-finite one is
    // dropped here.
    if (value.score && std::isfinite(*value.score)) j["score"] = *value.score;
    return j;
}

Confidence Codec<Confidence>::decode(const Decoder& decoder) {
    Confidence c;
    c.band = decoder.required<Confidence::Band>("band");
    c.score = decoder.optional<double>("score");
    return c;
}

}  // namespace orvel
