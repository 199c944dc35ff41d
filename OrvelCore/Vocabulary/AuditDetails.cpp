/*
 * Converts the details of an audited action to and from a JSON object. Only the action text is
 * required on reading; the remaining fields are optional in both directions. Both functions spell
 * out the same keys, so renaming one means changing it in both places, and records stored under
 * the old key would no longer supply that field.
 */
#include "OrvelCore/Vocabulary/AuditDetails.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<AuditDetails>::encode(const AuditDetails& a) {
    Json out = Json::object();
    out["action"] = a.action;
    putOptional(out, "toolOrModel", a.toolOrModel);
    putOptional(out, "destination", a.destination);
    putOptional(out, "contextBundle", a.contextBundle);
    putOptional(out, "policy", a.policy);
    putOptional(out, "authorityTier", a.authorityTier);
    putOptional(out, "confirmedVia", a.confirmedVia);
    putOptional(out, "result", a.result);
    putOptional(out, "rollback", a.rollback);
    putOptional(out, "accounting", a.accounting);
    return out;
}

AuditDetails Codec<AuditDetails>::decode(const Decoder& d) {
    // The shape is checked first, before any key is looked up.
    d.expectObject();
    return AuditDetails{
        .action = d.required<std::string>("action"),
        .toolOrModel = d.optional<std::string>("toolOrModel"),
        .destination = d.optional<std::string>("destination"),
        .contextBundle = d.optional<ContextBundleID>("contextBundle"),
        .policy = d.optional<AuthorityPolicyID>("policy"),
        .authorityTier = d.optional<AuthorityTier>("authorityTier"),
        .confirmedVia = d.optional<ConfirmationChannel>("confirmedVia"),
        .result = d.optional<std::string>("result"),
        .rollback = d.optional<std::string>("rollback"),
        .accounting = d.optional<ModelCallAccounting>("accounting"),
    };
}

}  // namespace orvel
