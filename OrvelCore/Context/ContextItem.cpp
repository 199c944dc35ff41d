/*
 * Builds context items, estimates what their text costs in tokens and converts them to and from
 * JSON. The estimate is taken once, in the full constructor; encode writes that number and decode
 * reads it back without counting again, so a stored item keeps its cost even if the formula
 * changes.
 */
#include "OrvelCore/Context/ContextItem.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

int estimateTokens(std::string_view text) {
    // The formula below would give (0 + 3) / 4 = 0 for an empty text.
    if (text.empty()) return 1;
    const auto count = text::graphemeCount(text);
    // Adding 3 before the whole-number division rounds up: 4 graphemes give 7 / 4 = 1, 5 give 8 /
    // 4 = 2.
    return static_cast<int>((count + 3) / 4);
}

// The estimate reads the member `text`, since the parameter has been moved from by then. This
// needs `text` declared before `estimatedTokens`, because members are initialised in declaration
// order.
ContextItem::ContextItem(std::string i, std::string t, std::optional<OrvelReference> ref, std::optional<Office> o,
                         Provenance p, Sensitivity s, Confidence c)
    : id(std::move(i)), text(std::move(t)), reference(std::move(ref)), office(std::move(o)),
      provenance(std::move(p)), sensitivity(s), confidence(std::move(c)), estimatedTokens(estimateTokens(text)) {}

Json Codec<ContextItem>::encode(const ContextItem& value) {
    Json j = Json::object();
    j["id"] = value.id;
    j["text"] = value.text;
    putOptional(j, "reference", value.reference);
    putOptional(j, "office", value.office);
    j["provenance"] = orvel::encode(value.provenance);
    j["sensitivity"] = orvel::encode(value.sensitivity);
    j["confidence"] = orvel::encode(value.confidence);
    j["estimatedTokens"] = value.estimatedTokens;
    return j;
}

ContextItem Codec<ContextItem>::decode(const Decoder& decoder) {
    ContextItem item;
    item.id = decoder.required<std::string>("id");
    item.text = decoder.required<std::string>("text");
    item.reference = decoder.optional<OrvelReference>("reference");
    item.office = decoder.optional<Office>("office");
    item.provenance = decoder.required<Provenance>("provenance");
    item.sensitivity = decoder.required<Sensitivity>("sensitivity");
    item.confidence = decoder.required<Confidence>("confidence");
    item.estimatedTokens = decoder.required<std::int32_t>("estimatedTokens");
    return item;
}

}  // namespace orvel
