/*
 * Works out how full a model call's context was from its stored counts, words that for a reader,
 * and converts the counts to and from JSON. The fractions, the pressure test and the sentence are
 * computed afresh on each call, so they follow any change to the fields.
 */
#include "OrvelCore/Vocabulary/ContextWindowUse.h"

#include <fmt/format.h>

#include "OrvelCore/Support/Json.h"

namespace orvel {

double ContextWindowUse::fractionOfBudget() const {
    if (tokenBudget <= 0) return 0;
    // Both counts are converted first because integer division would turn 1200 of 2500 into 0
    // instead of 0.48.
    return static_cast<double>(estimatedTokens) / static_cast<double>(tokenBudget);
}

std::optional<double> ContextWindowUse::fractionOfWindow() const {
    // An unknown window stays distinct from an empty context, which gives 0.
    if (!windowTokens || *windowTokens <= 0) return std::nullopt;
    return static_cast<double>(estimatedTokens) / static_cast<double>(*windowTokens);
}

bool ContextWindowUse::isUnderPressure() const {
    // Dropped items count as pressure even when the remaining estimate is small or the budget is
    // zero. Otherwise the limit is inclusive: 2250 of 2500 is under pressure, 2249 is not.
    if (itemsDroppedForBudget > 0) return true;
    if (tokenBudget <= 0) return false;
    return fractionOfBudget() >= 0.9;
}

std::string ContextWindowUse::summary() const {
    std::string text = "About " + std::to_string(estimatedTokens) + " of a " + std::to_string(tokenBudget) + "-token budget";
    if (windowTokens) text += ", inside a " + std::to_string(*windowTokens) + "-token window";
    text += ".";
    // The second sentence appears only after a drop, and both noun and verb follow the count: "1
    // piece of context was", "3 pieces of context were".
    if (itemsDroppedForBudget > 0) {
        const bool one = itemsDroppedForBudget == 1;
        text += fmt::format(" {} {} of context {} dropped to fit.", itemsDroppedForBudget, one ? "piece" : "pieces",
                            one ? "was" : "were");
    }
    return text;
}

Json Codec<ContextWindowUse>::encode(const ContextWindowUse& u) {
    Json out = Json::object();
    out["estimatedTokens"] = u.estimatedTokens;
    out["tokenBudget"] = u.tokenBudget;
    putOptional(out, "windowTokens", u.windowTokens);
    out["itemsDroppedForBudget"] = u.itemsDroppedForBudget;
    return out;
}

ContextWindowUse Codec<ContextWindowUse>::decode(const Decoder& d) {
    d.expectObject();
    return ContextWindowUse{
        .estimatedTokens = d.required<std::int64_t>("estimatedTokens"),
        .tokenBudget = d.required<std::int64_t>("tokenBudget"),
        .windowTokens = d.optional<std::int64_t>("windowTokens"),
        .itemsDroppedForBudget = d.required<std::int64_t>("itemsDroppedForBudget"),
    };
}

}  // namespace orvel
