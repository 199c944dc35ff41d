#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// One task of the owner's own task system: a concrete next step, filed under
// a project or left unfiled.
struct NextAction {
    TaskID id{};
    std::string title{};
    std::optional<std::string> notes{};
    std::optional<ProjectID> project{};  // absent: unfiled
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    std::optional<Instant> completedAt{};  // absent while open
    std::optional<Instant> dueBy{};
    std::optional<Instant> deferUntil{};
    bool isFlagged = false;
    std::vector<std::string> tags{};
    std::optional<std::int64_t> estimatedMinutes{};
    std::optional<std::string> blockedBy{};  // any value, even empty, means it waits
    std::int64_t sortOrder = 0;            // manual position
    Instant createdAt{};
    Instant modifiedAt{};
    Provenance provenance{};

    bool isComplete() const { return completedAt.has_value(); }
    // deferUntil is later than `at`.
    bool isDeferred(Instant at) const { return deferUntil && *deferUntil > at; }
    // blockedBy is present or a tag reads "waiting" in any case; completion
    // is not looked at.
    bool isWaiting() const;
    // Open, not deferred at `at`, not waiting.
    bool isAvailable(Instant at) const { return !isComplete() && !isDeferred(at) && !isWaiting(); }
    // Open and due strictly before `at` (instants, not calendar days).
    bool isOverdue(Instant at) const { return !isComplete() && dueBy && *dueBy < at; }

    // The order actions are worked through: open before complete, dated
    // before undated and earlier due first, lower sortOrder, then title in
    // the current locale's collation ignoring case. True when a comes first.
    static bool workOrder(const NextAction& a, const NextAction& b);

    friend bool operator==(const NextAction&, const NextAction&) = default;
};

// A tag that reads "waiting", ignoring letter case only.
bool isWaitingTag(const std::string& tag);

template <>
struct Codec<NextAction> {
    static Json encode(const NextAction& value);
    static NextAction decode(const Decoder& decoder);
};

}  // namespace orvel
