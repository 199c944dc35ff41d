/*
 * Turns journal events into text and colours that are ready to draw, keeping no state between
 * calls. presentAuditTrail() builds the filter chips, the pinned entry, the list and the footer,
 * and uses presentAuditRow() for both the pinned entry and the listed ones. The chosen filter is
 * passed in, and toggledFilter() works out the next one.
 */
#include "OrvelUI/Knowledge/AuditTrailPresenter.h"

#include <algorithm>

namespace orvel {

PaletteToken tintFor(OrvelEventKind kind) {
    switch (kind) {
        case OrvelEventKind::correction: return PaletteToken::cool;
        case OrvelEventKind::authority: return PaletteToken::caution;
        case OrvelEventKind::modelCall: return PaletteToken::sample;
        case OrvelEventKind::failure: return PaletteToken::alarm;
        // Kinds without a colour of their own share the neutral one, and so will a kind added
        // later until it gets a case here.
        default: return PaletteToken::textSecondary;
    }
}

std::optional<OrvelEventKind> toggledFilter(std::optional<OrvelEventKind> current, std::optional<OrvelEventKind> chip) {
    // With failure selected, choosing failure again gives none, choosing correction gives
    // correction, and choosing "All", whose kind is none, also gives none.
    return current == chip ? std::nullopt : chip;
}

AuditRow presentAuditRow(const OrvelEvent& event, const OfficeDirectory& offices, const Calendar& calendar) {
    AuditRow row;
    row.id = event.id.rawValue;
    row.kind = {displayName(event.kind), tintFor(event.kind), false};
    row.actor = event.actor.displayName();
    // An event without an office leaves this unset, so the separating dot does not appear alone.
    if (event.office) row.office = "\u00B7 " + offices.name(*event.office);
    row.time = formatSkeleton(event.occurredAt, "MMMdjmmss", calendar);
    row.summary = event.summary;
    // Leaves out the whole line when there is no value. Fields that need converting to text are
    // tested by hand instead, before they are dereferenced.
    auto add = [](std::vector<AuditDetailLine>& lines, std::string label, const std::optional<std::string>& value) {
        if (value) lines.push_back({std::move(label), *value});
    };
    if (const auto& a = event.audit) {
        row.audit.push_back({"Action", a->action});
        if (a->authorityTier) add(row.audit, "Authority", code(*a->authorityTier) + " \u00B7 " + displayName(*a->authorityTier));
        if (a->policy) add(row.audit, "Policy", a->policy->rawValue);
        add(row.audit, "Tool / model", a->toolOrModel);
        add(row.audit, "Destination", a->destination);
        if (a->contextBundle) add(row.audit, "Context", a->contextBundle->rawValue);
        add(row.audit, "Result", a->result);
        add(row.audit, "Rollback", a->rollback);
    }
    // Independent of the audit part: an event can carry both, either or neither.
    if (const auto& f = event.failure) {
        row.failure.push_back({"Severity", std::string(rawValue(f->severity))});
        add(row.failure, "Recovery", f->recoveryAction);
        add(row.failure, "Preserved input", f->preservedInput);
    }
    return row;
}

AuditTrailState presentAuditTrail(const std::vector<OrvelEvent>& events, std::int64_t eventCount, bool isRecording,
                                  std::optional<OrvelEventKind> filter, const std::optional<OrvelEvent>& pinned,
                                  const OfficeDirectory& offices, const Calendar& calendar) {
    AuditTrailState out;
    out.filters.push_back({"All", std::nullopt, !filter});
    for (const auto& [kind, raw] : EnumTraits<OrvelEventKind>::cases) {
        (void)raw;
        // Looks at the unfiltered events, so the chips for other kinds stay available while a
        // filter is on. Their order is that of the enum table, not of the events.
        const bool present =
            std::any_of(events.begin(), events.end(), [k = kind](const OrvelEvent& e) { return e.kind == k; });
        if (present) out.filters.push_back({displayName(kind), kind, filter == kind});
    }
    // The pinned entry ignores the filter and may appear a second time in the list.
    if (pinned) out.pinned = presentAuditRow(*pinned, offices, calendar);
    for (const auto& event : events)
        if (!filter || event.kind == *filter) out.rows.push_back(presentAuditRow(event, offices, calendar));
    if (out.rows.empty())
        out.emptyCard = isRecording ? "No entries yet. Reclassify an item in the brief and it will appear here."
                                    : "The Vault is not open, so nothing is being recorded.";
    const auto shown = std::min<std::int64_t>(static_cast<std::int64_t>(events.size()), 200);
    // One entry reads "1 entry" and zero reads "0 entries".
    out.footer = std::to_string(eventCount) + (eventCount == 1 ? " entry" : " entries") +
                 " in the Vault. Showing the most recent " +
                 std::to_string(shown) + ".";
    return out;
}

}  // namespace orvel
