/*
 * Answers questions about a three-way decision without the caller having to know which outcome it
 * holds, and converts it to and from tagged JSON. The accessors probe the variant through the
 * as... pointers, which are null for the outcomes not held. Permitted and confirmable decisions
 * carry a tier and policy; a denial carries neither.
 */
#include "OrvelCore/Authority/AuthorityDecision.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::optional<AuthorityTier> AuthorityDecision::tier() const {
    if (auto p = asPermitted()) return p->tier;
    if (auto r = asRequiresConfirmation()) return r->tier;
    return std::nullopt;
}

std::optional<AuthorityPolicyID> AuthorityDecision::policy() const {
    if (auto p = asPermitted()) return p->policy;
    if (auto r = asRequiresConfirmation()) return r->policy;
    return std::nullopt;
}

const std::string& AuthorityDecision::reason() const {
    // One lambda serves all three outcomes because each has a reason member. The explicit return
    // type keeps this a reference into the decision; without it the lambda would return a
    // temporary copy.
    return std::visit([](const auto& c) -> const std::string& { return c.reason; }, value_);
}

Json Codec<AuthorityDecision>::encode(const AuthorityDecision& value) {
    if (auto p = value.asPermitted()) {
        return taggedCase("permitted", Json{{"tier", orvel::encode(p->tier)},
                                            {"policy", orvel::encode(p->policy)},
                                            {"reason", p->reason}});
    }
    if (auto r = value.asRequiresConfirmation()) {
        return taggedCase("requiresConfirmation", Json{{"tier", orvel::encode(r->tier)},
                                                       {"policy", orvel::encode(r->policy)},
                                                       {"channel", orvel::encode(r->channel)},
                                                       {"reason", r->reason}});
    }
    // With the other two outcomes ruled out, the pointer cannot be null. A fourth alternative
    // would need its own branch before this line.
    const auto& d = *value.asDenied();
    Json payload{{"reason", d.reason}};
    putOptional(payload, "escalation", d.escalation);
    return taggedCase("denied", std::move(payload));
}

AuthorityDecision Codec<AuthorityDecision>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"permitted", "requiresConfirmation", "denied"});
    const auto& p = c.payload;
    if (c.key == "permitted") {
        return AuthorityDecision::permitted(p.required<AuthorityTier>("tier"), p.required<AuthorityPolicyID>("policy"),
                                            p.required<std::string>("reason"));
    }
    if (c.key == "requiresConfirmation") {
        return AuthorityDecision::requiresConfirmation(
            p.required<AuthorityTier>("tier"), p.required<AuthorityPolicyID>("policy"),
            p.required<ConfirmationChannel>("channel"), p.required<std::string>("reason"));
    }
    // Reached for "denied". The escalation is read as optional, matching putOptional on the
    // encoding side, while the reason is required.
    return AuthorityDecision::denied(p.required<std::string>("reason"), p.optional<std::string>("escalation"));
}

}  // namespace orvel
