/*
 * Gives each failure kind its heading and converts failure records to and from JSON. The record
 * can stand alone or sit inside a journal event's `failure` field, so its keys are part of the
 * stored journal format. Kind, severity, time and actor go through their own encoders, while text,
 * number and flag are written directly.
 */
#include "OrvelCore/Vocabulary/OrvelFailure.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

// The authority kind is worded as a refusal, unlike the other seven. A new kind needs a case here
// as well as an entry in EnumTraits, or it is shown with an empty heading.
std::string displayName(FailureKind kind) {
    switch (kind) {
        case FailureKind::connector: return "Connector failure";
        case FailureKind::model: return "Model failure";
        case FailureKind::classification: return "Classification failure";
        case FailureKind::delegation: return "Delegation failure";
        case FailureKind::localService: return "Local service failure";
        case FailureKind::action: return "Action failure";
        case FailureKind::permission: return "Permission failure";
        case FailureKind::authority: return "Authority refusal";
    }
    return {};
}

Json Codec<OrvelFailure>::encode(const OrvelFailure& f) {
    Json out = Json::object();
    out["id"] = orvel::encode(f.id);
    out["kind"] = orvel::encode(f.kind);
    out["severity"] = orvel::encode(f.severity);
    out["summary"] = f.summary;
    putOptional(out, "detail", f.detail);
    putOptional(out, "recoveryAction", f.recoveryAction);
    putOptional(out, "preservedInput", f.preservedInput);
    out["occurredAt"] = orvel::encode(f.occurredAt);
    out["actor"] = orvel::encode(f.actor);
    putOptional(out, "subject", f.subject);
    // Written even when they are 0 and false, because decode requires both keys.
    out["attemptCount"] = f.attemptCount;
    out["willRetry"] = f.willRetry;
    return out;
}

OrvelFailure Codec<OrvelFailure>::decode(const Decoder& d) {
    d.expectObject();
    // No field is checked against another: a blocked failure with willRetry true comes back just
    // as it was stored. The initialisers must follow the struct's declaration order, so moving a
    // member there means moving its line here.
    return OrvelFailure{
        .id = d.required<FailureID>("id"),
        .kind = d.required<FailureKind>("kind"),
        .severity = d.required<FailureSeverity>("severity"),
        .summary = d.required<std::string>("summary"),
        .detail = d.optional<std::string>("detail"),
        .recoveryAction = d.optional<std::string>("recoveryAction"),
        .preservedInput = d.optional<std::string>("preservedInput"),
        .occurredAt = d.required<Instant>("occurredAt"),
        .actor = d.required<OrvelActor>("actor"),
        .subject = d.optional<OrvelReference>("subject"),
        .attemptCount = d.required<std::int64_t>("attemptCount"),
        .willRetry = d.required<bool>("willRetry"),
    };
}

}  // namespace orvel
