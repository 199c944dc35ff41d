/*
 * Names the event kinds, builds the entry for a failure and converts entries to and from JSON. An
 * entry nests its actor, office, subject, audit and failure as values with their own JSON form, so
 * a change to one of those forms changes the journal's format too. Encoder and decoder have to
 * agree on each key.
 */
#include "OrvelCore/Vocabulary/OrvelEvent.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string displayName(OrvelEventKind kind) {
    switch (kind) {
        case OrvelEventKind::system: return "System";
        case OrvelEventKind::userAction: return "User action";
        case OrvelEventKind::correction: return "Correction";
        case OrvelEventKind::authority: return "Authority";
        case OrvelEventKind::modelCall: return "Model call";
        case OrvelEventKind::job: return "Job";
        case OrvelEventKind::delegation: return "Delegation";
        case OrvelEventKind::failure: return "Failure";
        case OrvelEventKind::voice: return "Voice";
    }
    return {};
}

// The failure is kept twice: whole in `failure`, and in part in the entry's own fields, so a
// search by subject or time finds it like other events. The entry's id is separate from
// failure.id. The office comes from the caller because a failure does not hold one.
OrvelEvent OrvelEvent::failed(const OrvelFailure& failure, std::optional<Office> office) {
    return OrvelEvent{
        .id = OrvelEventID(),
        .kind = OrvelEventKind::failure,
        .summary = failure.summary,
        .occurredAt = failure.occurredAt,
        .actor = failure.actor,
        .office = std::move(office),
        .subject = failure.subject,
        .audit = std::nullopt,
        .failure = failure,
    };
}

Json Codec<OrvelEvent>::encode(const OrvelEvent& e) {
    Json out = Json::object();
    // The orvel:: prefix is needed: inside this member a plain encode would find Codec's own
    // function, which takes only an OrvelEvent.
    out["id"] = orvel::encode(e.id);
    out["kind"] = orvel::encode(e.kind);
    out["summary"] = e.summary;
    out["occurredAt"] = orvel::encode(e.occurredAt);
    out["actor"] = orvel::encode(e.actor);
    putOptional(out, "office", e.office);
    putOptional(out, "subject", e.subject);
    putOptional(out, "audit", e.audit);
    putOptional(out, "failure", e.failure);
    return out;
}

OrvelEvent Codec<OrvelEvent>::decode(const Decoder& d) {
    d.expectObject();
    // Five fields are required and four optional. A field added later belongs with the optional
    // ones, since entries already in the journal lack it.
    return OrvelEvent{
        .id = d.required<OrvelEventID>("id"),
        .kind = d.required<OrvelEventKind>("kind"),
        .summary = d.required<std::string>("summary"),
        .occurredAt = d.required<Instant>("occurredAt"),
        .actor = d.required<OrvelActor>("actor"),
        .office = d.optional<Office>("office"),
        .subject = d.optional<OrvelReference>("subject"),
        .audit = d.optional<AuditDetails>("audit"),
        .failure = d.optional<OrvelFailure>("failure"),
    };
}

}  // namespace orvel
