/*
 * Stores a model's limits as a JSON object with one key, which must be there when the object is
 * read back.
 */
#include "OrvelIntelligence/Models/ModelCapabilities.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<ModelCapabilities>::encode(const ModelCapabilities& value) {
    return Json{{"contextWindowTokens", value.contextWindowTokens}};
}

ModelCapabilities Codec<ModelCapabilities>::decode(const Decoder& decoder) {
    return ModelCapabilities{decoder.required<std::int64_t>("contextWindowTokens")};
}

}  // namespace orvel
