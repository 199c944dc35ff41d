/*
 * Holds the display values of the audit trail and the functions that produce them from journal
 * events. A trail contains chips, rows and an optional pinned row, and each row contains its own
 * detail lines. All of them are plain values that compare by content, so two presented trails can
 * be checked for a difference with a single comparison.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct AuditFilterChip {
    std::string label{};
    std::optional<OrvelEventKind> kind{};  // none for "All"
    // No chip is selected when the filter names a kind that is absent from the events, because
    // such a kind gets no chip.
    bool selected = false;
    friend bool operator==(const AuditFilterChip&, const AuditFilterChip&) = default;
};

// Both parts are filled in: a missing value drops the whole line instead of leaving a blank one.
struct AuditDetailLine {
    std::string label{};
    std::string value{};
    friend bool operator==(const AuditDetailLine&, const AuditDetailLine&) = default;
};

struct AuditRow {
    std::string id{};
    ChipState kind{};
    std::string actor{};
    std::optional<std::string> office{};  // "· Chief of Staff"
    std::string time{};
    std::string summary{};
    std::vector<AuditDetailLine> audit{};
    // Empty when the event carries no failure; otherwise it starts with the severity.
    std::vector<AuditDetailLine> failure{};
    friend bool operator==(const AuditRow&, const AuditRow&) = default;
};

struct AuditTrailState {
    std::string title = "Audit trail";
    std::string subtitle =
        "Append-only. Entries are never edited or removed \u2014 a mistake is corrected by adding to the record.";
    std::vector<AuditFilterChip> filters{};
    std::optional<AuditRow> pinned{};  // shown under "From search"
    std::vector<AuditRow> rows{};
    // Set just when rows is empty, whatever the pinned entry holds.
    std::optional<std::string> emptyCard{};
    std::string footer{};
    friend bool operator==(const AuditTrailState&, const AuditTrailState&) = default;
};

// The journal's newest events, narrowed to one kind when `filter` is set.
AuditTrailState presentAuditTrail(const std::vector<OrvelEvent>& events, std::int64_t eventCount, bool isRecording,
                                  std::optional<OrvelEventKind> filter, const std::optional<OrvelEvent>& pinned,
                                  const OfficeDirectory& offices, const Calendar& calendar);
AuditRow presentAuditRow(const OrvelEvent& event, const OfficeDirectory& offices, const Calendar& calendar);
// Choosing a chip: the selected one goes back to "All".
std::optional<OrvelEventKind> toggledFilter(std::optional<OrvelEventKind> current, std::optional<OrvelEventKind> chip);
PaletteToken tintFor(OrvelEventKind kind);

}  // namespace orvel
