/*
 * Turns the accounting of one model call into a short display text and into JSON and back.
 */
#include "OrvelCore/Vocabulary/ModelCallAccounting.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Money.h"

namespace orvel {

std::string ModelCallAccounting::costSentence() const {
    // The flag wins over the amount: costMinorUnits 0 with the flag set must not read as a call
    // that was free.
    if (costIsUnknown) return "Cost not known";
    return formatDollars(costMinorUnits);
}

Json Codec<ModelCallAccounting>::encode(const ModelCallAccounting& a) {
    Json out = Json::object();
    out["costMinorUnits"] = a.costMinorUnits;
    out["costIsUnknown"] = a.costIsUnknown;
    putOptional(out, "inputTokens", a.inputTokens);
    putOptional(out, "outputTokens", a.outputTokens);
    putOptional(out, "window", a.window);
    return out;
}

ModelCallAccounting Codec<ModelCallAccounting>::decode(const Decoder& d) {
    d.expectObject();
    // Initialisers have to stay in the struct's declaration order, which C++ demands. Both cost
    // fields are required, while the token counts and the window may be absent.
    return ModelCallAccounting{
        .costMinorUnits = d.required<std::int64_t>("costMinorUnits"),
        .costIsUnknown = d.required<bool>("costIsUnknown"),
        .inputTokens = d.optional<std::int64_t>("inputTokens"),
        .outputTokens = d.optional<std::int64_t>("outputTokens"),
        .window = d.optional<ContextWindowUse>("window"),
    };
}

}  // namespace orvel
