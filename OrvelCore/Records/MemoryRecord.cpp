/*
 * Builds the search text and verification age of a memory record, and maps records and their four
 * payload kinds to and from JSON. A record's codec hands its payload to the MemoryPayload codec,
 * which writes the kind as a tag and passes the content to that kind's own codec; decoding follows
 * the same path back. The encode and decode of a type must agree on key names and on which fields
 * are optional.
 */
#include "OrvelCore/Records/MemoryRecord.h"

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string displayName(MemoryKind kind) {
    switch (kind) {
        case MemoryKind::fact: return "Fact";
        case MemoryKind::decision: return "Decision";
        case MemoryKind::event: return "Event";
        case MemoryKind::narrative: return "Narrative";
    }
    // Reached only by a value outside the four enumerators, which gets an empty name.
    return {};
}

std::string MemoryRecord::searchableText() const {
    std::string text;
    writeSearchableText(text);
    return text;
}

// assign() drops whatever `text` held, so one string can serve many records in turn. The payload
// holds a single case, so one of the four tests succeeds. Title "Budget", decision "Cut" and
// rationale "Costs" give "Budget. Cut. Costs". Other payload fields, such as alternatives,
// participants and people, are not part of the text.
void MemoryRecord::writeSearchableText(std::string& text) const {
    text.assign(title).append(". ");
    if (const auto* f = payload.asFact()) text += f->value;
    if (const auto* d = payload.asDecision()) text.append(d->decision).append(". ").append(d->rationale);
    if (const auto* e = payload.asEvent()) text += e->summary;
    if (const auto* n = payload.asNarrative()) text += n->body;
}

std::optional<int> MemoryRecord::daysSinceVerified(Instant asOf) const {
    if (!lastVerifiedAt) return std::nullopt;
    // The order of the arguments sets the sign: the count runs from the verification to `asOf`.
    return Calendar::current().difference(CalendarUnit::day, *lastVerifiedAt, asOf);
}

// ---- JSON ---------------------------------------------------------------------

Json Codec<FactPayload>::encode(const FactPayload& v) {
    Json j{{"value", v.value}};
    putOptional(j, "subject", v.subject);
    return j;
}

FactPayload Codec<FactPayload>::decode(const Decoder& d) {
    return {d.required<std::string>("value"), d.optional<OrvelReference>("subject")};
}

Json Codec<DecisionPayload>::encode(const DecisionPayload& v) {
    Json j{{"decision", v.decision},
           {"rationale", v.rationale},
           {"alternativesConsidered", orvel::encode(v.alternativesConsidered)},
           {"owner", orvel::encode(v.owner)},
           {"decidedAt", orvel::encode(v.decidedAt)}};
    putOptional(j, "reviewTrigger", v.reviewTrigger);
    return j;
}

DecisionPayload Codec<DecisionPayload>::decode(const Decoder& d) {
    // Filled by position, so the values must follow the order in which DecisionPayload declares
    // its fields. The first two are both strings: swapping them would still compile and would
    // exchange decision and rationale.
    return {d.required<std::string>("decision"),
            d.required<std::string>("rationale"),
            d.required<std::vector<std::string>>("alternativesConsidered"),
            d.required<OrvelActor>("owner"),
            d.required<Instant>("decidedAt"),
            d.optional<std::string>("reviewTrigger")};
}

Json Codec<EventPayload>::encode(const EventPayload& v) {
    return Json{{"summary", v.summary},
                {"occurredAt", orvel::encode(v.occurredAt)},
                {"participants", orvel::encode(v.participants)}};
}

EventPayload Codec<EventPayload>::decode(const Decoder& d) {
    return {d.required<std::string>("summary"), d.required<Instant>("occurredAt"),
            d.required<std::vector<OrvelReference>>("participants")};
}

Json Codec<NarrativePayload>::encode(const NarrativePayload& v) {
    Json j{{"body", v.body}};
    putOptional(j, "form", v.form);
    j["people"] = orvel::encode(v.people);
    return j;
}

NarrativePayload Codec<NarrativePayload>::decode(const Decoder& d) {
    return {d.required<std::string>("body"), d.optional<std::string>("form"),
            d.required<std::vector<OrvelReference>>("people")};
}

Json Codec<MemoryPayload>::encode(const MemoryPayload& v) {
    // kind() is the variant's index cast to MemoryKind, so this tag is right only while the
    // variant lists its alternatives in the order of the enumerators.
    const auto key = rawValue(v.kind());
    Json payload;
    if (const auto* f = v.asFact()) payload = orvel::encode(*f);
    if (const auto* d = v.asDecision()) payload = orvel::encode(*d);
    if (const auto* e = v.asEvent()) payload = orvel::encode(*e);
    if (const auto* n = v.asNarrative()) payload = orvel::encode(*n);
    // The content sits under "_0" inside the tag's object, and decode reads it back from the same
    // key.
    return taggedCase(key, Json{{"_0", std::move(payload)}});
}

MemoryPayload Codec<MemoryPayload>::decode(const Decoder& d) {
    // These tags must be the raw names of MemoryKind: the next line dereferences the looked-up
    // kind without a test and relies on the key being one of them.
    auto tagged = decodeTagged(d, {"fact", "decision", "event", "narrative"});
    const auto kind = *fromRawValue<MemoryKind>(tagged.key);
    switch (kind) {
        case MemoryKind::fact: return MemoryPayload::fact(tagged.payload.required<FactPayload>("_0"));
        case MemoryKind::decision: return MemoryPayload::decision(tagged.payload.required<DecisionPayload>("_0"));
        case MemoryKind::event: return MemoryPayload::event(tagged.payload.required<EventPayload>("_0"));
        // Narrative is handled after the switch, so that each path ends in a return. A new kind
        // needs its own case here, or it would be decoded as a narrative.
        case MemoryKind::narrative: break;
    }
    return MemoryPayload::narrative(tagged.payload.required<NarrativePayload>("_0"));
}

Json Codec<MemoryRecord>::encode(const MemoryRecord& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["title"] = v.title;
    j["payload"] = orvel::encode(v.payload);
    j["provenance"] = orvel::encode(v.provenance);
    j["createdAt"] = orvel::encode(v.createdAt);
    j["updatedAt"] = orvel::encode(v.updatedAt);
    putOptional(j, "lastVerifiedAt", v.lastVerifiedAt);
    j["confidence"] = orvel::encode(v.confidence);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    j["owningOffice"] = orvel::encode(v.owningOffice);
    j["dataClasses"] = orvel::encode(v.dataClasses);
    j["relatedObjects"] = orvel::encode(v.relatedObjects);
    j["retention"] = orvel::encode(v.retention);
    j["externalModelPolicy"] = orvel::encode(v.externalModelPolicy);
    putOptional(j, "supersedes", v.supersedes);
    putOptional(j, "supersededBy", v.supersededBy);
    return j;
}

MemoryRecord Codec<MemoryRecord>::decode(const Decoder& d) {
    // Designated initializers must keep the declaration order of MemoryRecord. Naming the fields
    // also keeps apart neighbours of the same type, such as createdAt and updatedAt, or supersedes
    // and supersededBy.
    return MemoryRecord{
        .id = d.required<MemoryRecordID>("id"),
        .title = d.required<std::string>("title"),
        .payload = d.required<MemoryPayload>("payload"),
        .provenance = d.required<Provenance>("provenance"),
        .createdAt = d.required<Instant>("createdAt"),
        .updatedAt = d.required<Instant>("updatedAt"),
        .lastVerifiedAt = d.optional<Instant>("lastVerifiedAt"),
        .confidence = d.required<Confidence>("confidence"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .owningOffice = d.required<Office>("owningOffice"),
        .dataClasses = d.required<std::set<DataClass>>("dataClasses"),
        .relatedObjects = d.required<std::vector<OrvelReference>>("relatedObjects"),
        .retention = d.required<RetentionPolicy>("retention"),
        .externalModelPolicy = d.required<ExternalModelPolicy>("externalModelPolicy"),
        .supersedes = d.optional<MemoryRecordID>("supersedes"),
        .supersededBy = d.optional<MemoryRecordID>("supersededBy"),
    };
}

}  // namespace orvel
