/*
 * Reads the variant behind a rule's terms and converts it to and from JSON under a single case
 * key. kind() casts the variant's index to Case, so the enumerators and the variant's alternatives
 * must stay in the same order; kindName and the encoder both branch on it.
 */
#include "OrvelCore/Interruptions/RuleTerms.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string RuleTerms::kindName() const {
    switch (kind()) {
        case Case::officeHours: return "officeHours";
        case Case::notifications: return "notifications";
        case Case::standing: return "standing";
    }
    return {};
}

std::optional<RuleWindow> RuleTerms::window() const {
    if (const auto* hours = std::get_if<OfficeHours>(&payload_)) return hours->window;
    return std::nullopt;
}

std::optional<NotifyingLevels> RuleTerms::notifyingLevels() const {
    if (const auto* notifications = std::get_if<Notifications>(&payload_)) return notifications->levels;
    return std::nullopt;
}

Json Codec<RuleTerms>::encode(const RuleTerms& value) {
    switch (value.kind()) {
        case RuleTerms::Case::officeHours:
            // The dereference holds because kind() has just reported officeHours, the one case in
            // which window() has a value.
            return taggedCase("officeHours", Json{{"_0", orvel::encode(*value.window())}});
        case RuleTerms::Case::notifications:
            return taggedCase("notifications", Json{{"_0", orvel::encode(*value.notifyingLevels())}});
        case RuleTerms::Case::standing: return taggedCase("standing");
    }
    return taggedCase("standing");
}

RuleTerms Codec<RuleTerms>::decode(const Decoder& decoder) {
    auto tagged = decodeTagged(decoder, {"officeHours", "notifications", "standing"});
    if (tagged.key == "officeHours") return RuleTerms::officeHours(tagged.payload.required<RuleWindow>("_0"));
    if (tagged.key == "notifications") return RuleTerms::notifications(tagged.payload.required<NotifyingLevels>("_0"));
    // A key added to the list above needs a branch of its own, or it would be read as standing.
    return RuleTerms::standing();
}

}  // namespace orvel
