/*
 * Reclassifies brief items, ranks them for attention and converts them to and from JSON.
 * overriding leaves its own item untouched and returns a changed copy together with the event that
 * describes the change. Both the event's wording and the ranking go by effectiveLevel, which
 * prefers an override, so a reclassified copy takes its new place only once the list is ranked
 * again.
 */
#include "OrvelCore/Interruptions/BriefItem.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

BriefItem::Reclassified BriefItem::overriding(InterruptionLevel level, const OrvelActor& by, Instant at,
                                              std::optional<std::string> reason) const {
    // Taken before the copy is changed, and it may itself come from an earlier override. An item
    // assigned level A, moved to B and then to C, is reported as going from B to C, while the
    // override's originalLevel stays A.
    auto old = effectiveLevel();
    BriefItem item = *this;
    // Replaces an earlier override outright; the copy keeps no chain of past changes.
    item.override = InterruptionOverride{
        .originalLevel = assignedLevel,
        .newLevel = level,
        .overriddenAt = at,
        .overriddenBy = by,
        .reason = reason,
    };

    // A greater level is the louder one, the same order the ranking below relies on.
    std::string summary = std::string(level > old ? "Promoted" : "Demoted") + " \"" + headline + "\" from " +
                          displayName(old) + " to " + displayName(level) + ".";
    // The override above took a copy of the reason, not a move, because it is still needed here.
    if (reason) summary += " Reason: " + *reason;

    AuditDetails audit;
    audit.action = "brief.reclassify";
    // The audit result uses raw values, whereas the summary and the rollback hint use display
    // names.
    audit.result = std::string(rawValue(old)) + " \u2192 " + std::string(rawValue(level));
    audit.rollback = "Move it back to " + displayName(old) + ".";

    OrvelEvent event;
    event.kind = OrvelEventKind::correction;
    event.summary = std::move(summary);
    event.occurredAt = at;
    event.actor = by;
    event.office = office;
    event.subject = OrvelReference(OrvelReference::Kind::briefItem, id.rawValue, headline);
    event.audit = std::move(audit);
    return Reclassified{std::move(item), std::move(event)};
}

std::vector<BriefItem> rankedForAttention(const std::vector<BriefItem>& items) {
    // The sort works on a copy, so the caller's list keeps its order.
    auto ranked = items;
    // Each key decides only when the ones before it tie. At one level, composites 7 and 5 rank in
    // that order whatever the headlines, and an unassessed item comes after both.
    std::stable_sort(ranked.begin(), ranked.end(), [](const BriefItem& a, const BriefItem& b) {
        if (a.effectiveLevel() != b.effectiveLevel()) return a.effectiveLevel() > b.effectiveLevel();
        const auto& sa = a.rationale.assessment;
        const auto& sb = b.rationale.assessment;
        // Past this line both assessments exist or neither does, which is why the next one tests
        // only `sa` before reading both.
        if (sa.has_value() != sb.has_value()) return sa.has_value();
        if (sa && sa->composite != sb->composite) return sa->composite > sb->composite;
        return text::canonicalLess(a.headline, b.headline);
    });
    return ranked;
}

Json Codec<BriefItem>::encode(const BriefItem& value) {
    Json out = Json::object();
    out["id"] = orvel::encode(value.id);
    out["section"] = orvel::encode(value.section);
    out["headline"] = value.headline;
    out["detail"] = value.detail;
    out["rationale"] = orvel::encode(value.rationale);
    out["assignedLevel"] = orvel::encode(value.assignedLevel);
    putOptional(out, "levelReason", value.levelReason);
    putOptional(out, "override", value.override);
    out["provenance"] = orvel::encode(value.provenance);
    out["office"] = orvel::encode(value.office);
    out["sensitivity"] = orvel::encode(value.sensitivity);
    // Written even when the list is empty, since decode requires the key.
    out["relatedObjects"] = orvel::encode(value.relatedObjects);
    putOptional(out, "relevantUntil", value.relevantUntil);
    putOptional(out, "degradation", value.degradation);
    return out;
}

BriefItem Codec<BriefItem>::decode(const Decoder& decoder) {
    // The four fields written with putOptional are the four read with optional; the two sets have
    // to stay matched.
    return BriefItem{
        .id = decoder.required<BriefItemID>("id"),
        .section = decoder.required<BriefSection>("section"),
        .headline = decoder.required<std::string>("headline"),
        .detail = decoder.required<std::string>("detail"),
        .rationale = decoder.required<Rationale>("rationale"),
        .assignedLevel = decoder.required<InterruptionLevel>("assignedLevel"),
        .levelReason = decoder.optional<std::string>("levelReason"),
        .override = decoder.optional<InterruptionOverride>("override"),
        .provenance = decoder.required<Provenance>("provenance"),
        .office = decoder.required<Office>("office"),
        .sensitivity = decoder.required<Sensitivity>("sensitivity"),
        .relatedObjects = decoder.required<std::vector<OrvelReference>>("relatedObjects"),
        .relevantUntil = decoder.optional<Instant>("relevantUntil"),
        .degradation = decoder.optional<OrvelFailure>("degradation"),
    };
}

}  // namespace orvel
