/*
 * Builds factor scores with weights held to 0...1 and converts them to and from JSON.
 */
#include "OrvelCore/Attention/AttentionFactorScore.h"

#include <cmath>

#include "OrvelCore/Support/Json.h"

namespace orvel {

double clampedUnitWeight(double weight) {
    // Not-a-number needs its own test: it fails both comparisons and would otherwise be returned
    // unchanged, spoiling any sum it enters.
    if (std::isnan(weight) || weight <= 0) return 0;
    if (weight > 1) return 1;
    return weight;
}

AttentionFactorScore::AttentionFactorScore(AttentionFactor f, double w, std::string n, std::optional<Confidence> c)
    : factor(f), weight(clampedUnitWeight(w)), note(std::move(n)), confidence(std::move(c)) {}

Json Codec<AttentionFactorScore>::encode(const AttentionFactorScore& value) {
    Json j = Json::object();
    j["factor"] = orvel::encode(value.factor);
    j["weight"] = orvel::encode(value.weight);
    j["note"] = value.note;
    putOptional(j, "confidence", value.confidence);
    return j;
}

// Assigns the fields one by one, which bypasses the constructor and its clamp.
AttentionFactorScore Codec<AttentionFactorScore>::decode(const Decoder& decoder) {
    AttentionFactorScore s;
    s.factor = decoder.required<AttentionFactor>("factor");
    s.weight = decoder.required<double>("weight");
    s.note = decoder.required<std::string>("note");
    s.confidence = decoder.optional<Confidence>("confidence");
    return s;
}

}  // namespace orvel
