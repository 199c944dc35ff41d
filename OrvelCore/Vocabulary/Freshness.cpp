/*
 * Reads the data held by a freshness value and converts the value to and from tagged JSON.
 * Encoding picks the tag from kind() and decoding rebuilds the value through the matching factory,
 * so tags and payload keys must agree in both directions.
 */
#include "OrvelCore/Vocabulary/Freshness.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

const Instant* Freshness::time() const {
    if (auto* a = std::get_if<AsOf>(&value_)) return &a->time;
    if (auto* s = std::get_if<Stale>(&value_)) return &s->since;
    return nullptr;
}

const std::string* Freshness::reason() const {
    auto* u = std::get_if<Unavailable>(&value_);
    return u ? &u->reason : nullptr;
}

Json Codec<Freshness>::encode(const Freshness& value) {
    switch (value.kind()) {
        case Freshness::Case::live: return taggedCase("live");
        // The time is dereferenced without a test because kind() has already shown that this case
        // holds one. Decode looks for the same "_0" key.
        case Freshness::Case::asOf: return taggedCase("asOf", Json{{"_0", orvel::encode(*value.time())}});
        case Freshness::Case::stale: return taggedCase("stale", Json{{"since", orvel::encode(*value.time())}});
        case Freshness::Case::unavailable: return taggedCase("unavailable", Json{{"reason", *value.reason()}});
        case Freshness::Case::sample: return taggedCase("sample");
    }
    return Json::object();
}

Freshness Codec<Freshness>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"live", "asOf", "stale", "unavailable", "sample"});
    if (c.key == "live") return Freshness::live();
    if (c.key == "asOf") return Freshness::asOf(c.payload.required<Instant>("_0"));
    if (c.key == "stale") return Freshness::stale(c.payload.required<Instant>("since"));
    if (c.key == "unavailable") return Freshness::unavailable(c.payload.required<std::string>("reason"));
    // Whatever was not matched above is taken as sample, so a tag added to the accepted list needs
    // its own test first.
    return Freshness::sample();
}

}  // namespace orvel
