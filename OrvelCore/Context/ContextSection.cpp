/*
 * Adds up the token estimates of one stage's items and converts the section to and from JSON, with
 * the items as a list.
 */
#include "OrvelCore/Context/ContextSection.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::int64_t ContextSection::estimatedTokens() const {
    // Summed in 64 bits, because many int estimates added together could overflow an int.
    std::int64_t sum = 0;
    for (const auto& item : items) sum += item.estimatedTokens;
    return sum;
}

Json Codec<ContextSection>::encode(const ContextSection& value) {
    return Json{{"stage", orvel::encode(value.stage)}, {"items", orvel::encode(value.items)}};
}

ContextSection Codec<ContextSection>::decode(const Decoder& decoder) {
    ContextSection value;
    value.stage = decoder.required<ContextStage>("stage");
    value.items = decoder.required<std::vector<ContextItem>>("items");
    return value;
}

}  // namespace orvel
