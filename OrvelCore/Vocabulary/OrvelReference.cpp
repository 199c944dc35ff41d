/*
 * Makes references from typed identifiers, converts them to and from JSON and hashes them. Each
 * factory fixes the kind that belongs to its identifier type and keeps only the identifier's
 * string, so from then on the kind alone tells what the string identifies.
 */
#include "OrvelCore/Vocabulary/OrvelReference.h"

#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

OrvelReference OrvelReference::memory(const MemoryRecordID& id, std::optional<std::string> label) {
    return {Kind::memoryRecord, id.rawValue, std::move(label)};
}
OrvelReference OrvelReference::person(const PersonID& id, std::optional<std::string> label) {
    return {Kind::person, id.rawValue, std::move(label)};
}
OrvelReference OrvelReference::project(const ProjectID& id, std::optional<std::string> label) {
    return {Kind::project, id.rawValue, std::move(label)};
}
OrvelReference OrvelReference::job(const AgentJobID& id, std::optional<std::string> label) {
    return {Kind::agentJob, id.rawValue, std::move(label)};
}
OrvelReference OrvelReference::delegation(const DelegationID& id, std::optional<std::string> label) {
    return {Kind::delegation, id.rawValue, std::move(label)};
}
// The statement is copied, so a later change to the citation does not reach the label. Reading its
// members needs the full RuleCitation type, hence the include above.
OrvelReference OrvelReference::rule(const RuleCitation& citation) {
    return {Kind::rule, citation.rule.rawValue, citation.statement};
}

Json Codec<OrvelReference>::encode(const OrvelReference& ref) {
    Json j = Json::object();
    j["kind"] = orvel::encode(ref.kind);
    j["id"] = ref.id;
    putOptional(j, "label", ref.label);
    return j;
}

OrvelReference Codec<OrvelReference>::decode(const Decoder& decoder) {
    OrvelReference r;
    r.kind = decoder.required<OrvelReference::Kind>("kind");
    r.id = decoder.required<std::string>("id");
    r.label = decoder.optional<std::string>("label");
    return r;
}

}  // namespace orvel

std::size_t std::hash<orvel::OrvelReference>::operator()(const orvel::OrvelReference& r) const noexcept {
    // Covers kind, id and label, the same fields as operator==. memoryRecord is 0 and adds
    // nothing, so an unlabelled memory reference hashes to its id's hash.
    std::size_t h = std::hash<std::string>{}(r.id) ^ (static_cast<std::size_t>(r.kind) * 0x9E3779B97F4A7C15ULL);
    // Without the shift, a label equal to the id would cancel it out, since x ^ x is 0, and all
    // such references of one kind would collide.
    if (r.label) h ^= std::hash<std::string>{}(*r.label) << 1;
    return h;
}
