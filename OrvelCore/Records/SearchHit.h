#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Records/HitOrigin.h"
#include "OrvelCore/Records/SearchTarget.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One result of the Vault search.
struct SearchHit {
    SearchTarget target;
    std::string title;
    std::optional<std::string> snippet;  // absent when the record has no text
    Instant occurredAt;                  // what the hit is dated and ordered by
    HitOrigin origin;
    Sensitivity sensitivity = Sensitivity::general;
    bool isLiteral = true;      // false for memory found by meaning alone
    bool isSuperseded = false;  // memory that a newer record superseded
    double score = 0;

    std::string id() const { return target.identifier(); }
    SearchKind kind() const { return target.kind(); }
    Freshness freshness() const { return origin.freshness(); }
    // "just now", "5 min ago", "3h ago", "12d ago", "2 months ago",
    // "1 years ago", or "dated ahead" for a date after `asOf`.
    std::string age(Instant asOf) const;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

}  // namespace orvel
