/*
 * Writes a whole answer to JSON and reads it back under the same five keys, leaving the nested
 * values to their own codecs.
 */
#include "OrvelIntelligence/Models/ModelResponse.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<ModelResponse>::encode(const ModelResponse& value) {
    return Json{{"text", value.text},
                {"usage", orvel::encode(value.usage)},
                {"finishReason", orvel::encode(value.finishReason)},
                {"providerID", orvel::encode(value.providerID)},
                {"contextBundle", orvel::encode(value.contextBundle)}};
}

ModelResponse Codec<ModelResponse>::decode(const Decoder& decoder) {
    // Fields are filled one by one, but a required key that fails to read leaves no half-filled
    // response for the caller.
    ModelResponse value;
    value.text = decoder.required<std::string>("text");
    value.usage = decoder.required<Usage>("usage");
    value.finishReason = decoder.required<FinishReason>("finishReason");
    value.providerID = decoder.required<ModelProviderID>("providerID");
    value.contextBundle = decoder.required<ContextBundleID>("contextBundle");
    return value;
}

}  // namespace orvel
