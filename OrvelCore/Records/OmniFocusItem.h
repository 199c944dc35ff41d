#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// One project or task of an imported OmniFocus database.
struct OmniFocusItem {
    // Why an open task is on today's list; declaration order is the order of
    // the list and of comparison.
    enum class DayReason { overdue, dueToday, flagged, inbox };

    struct ForToday;

    TaskID id{};  // projects and tasks share the scope
    std::string name{};
    std::optional<std::string> note{};
    std::optional<std::string> projectName{};
    std::optional<TaskID> projectID{};  // the project item a task belongs to
    std::optional<std::string> folderName{};
    std::vector<std::string> tags{};
    std::optional<Instant> due{};
    std::optional<Instant> deferUntil{};
    std::optional<Instant> completed{};  // absent while open
    bool isFlagged = false;
    bool isInInbox = false;
    bool isProject = false;
    std::optional<std::string> projectStatus{};  // only "active" means anything here
    std::optional<std::int64_t> estimatedMinutes{};
    std::optional<Instant> modified{};
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    Provenance provenance{};

    bool isComplete() const { return completed.has_value(); }
    // A project whose status is exactly "active" and that is not completed.
    bool isActiveProject() const;
    bool isDeferred(Instant at) const { return deferUntil && *deferUntil > at; }
    // A tag reads "waiting" in any letter case.
    bool isWaiting() const;

    // Open tasks that are not deferred at `now` and are overdue, due before
    // the day is out, flagged or in the inbox, each with its first reason;
    // ordered by reason, then dated before undated (earliest due first),
    // then by name.
    static std::vector<ForToday> forToday(const std::vector<OmniFocusItem>& items, Instant now,
                                          const Calendar& calendar = Calendar::current());
    // Active projects with no open task that is available now or waiting,
    // by name.
    static std::vector<OmniFocusItem> stalled(const std::vector<OmniFocusItem>& items, Instant now);

    friend bool operator==(const OmniFocusItem&, const OmniFocusItem&) = default;
};

struct OmniFocusItem::ForToday {
    OmniFocusItem item{};
    DayReason reason = DayReason::overdue;

    const TaskID& id() const { return item.id; }
    // Whole calendar days from the due day to the day of `at` for an overdue
    // entry; 0 for anything else or when less than a day.
    std::int64_t daysLate(Instant at, const Calendar& calendar = Calendar::current()) const;

    friend bool operator==(const ForToday&, const ForToday&) = default;
};

template <>
struct EnumTraits<OmniFocusItem::DayReason> {
    static constexpr std::string_view name = "DayReason";
    static constexpr std::array cases{
        std::pair{OmniFocusItem::DayReason::overdue, std::string_view{"overdue"}},
        std::pair{OmniFocusItem::DayReason::dueToday, std::string_view{"dueToday"}},
        std::pair{OmniFocusItem::DayReason::flagged, std::string_view{"flagged"}},
        std::pair{OmniFocusItem::DayReason::inbox, std::string_view{"inbox"}},
    };
};

// "Overdue", "Due today", "Flagged", "Unfiled".
std::string displayName(OmniFocusItem::DayReason reason);

template <>
struct Codec<OmniFocusItem> {
    static Json encode(const OmniFocusItem& value);
    static OmniFocusItem decode(const Decoder& decoder);
};

}  // namespace orvel
