#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/ModelCallAccounting.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// Model calls added up: how many had a price, what they cost, and how many
// came without one.
struct SpendTotal {
    std::int64_t pricedCalls = 0;
    std::int64_t minorUnits = 0;  // cents of the priced calls
    std::int64_t unpricedCalls = 0;

    std::int64_t calls() const { return pricedCalls + unpricedCalls; }
    bool isEmpty() const { return calls() == 0; }
    // "$12.34", whatever the locale.
    std::string money() const;
    // "Plus 3 calls Orvel cannot price."; absent without unpriced calls.
    std::optional<std::string> unpricedSentence() const;

    friend bool operator==(const SpendTotal&, const SpendTotal&) = default;
};

// The total of one provider or office label.
struct SpendGroup {
    std::string label{};
    SpendTotal total{};

    const std::string& id() const { return label; }
    friend bool operator==(const SpendGroup&, const SpendGroup&) = default;
};

// One counted model call as the spend screen lists it.
struct SpendCall {
    std::string id{};  // the journal event's id
    Instant occurredAt{};
    std::string provider{};
    std::optional<std::string> destination{};
    std::optional<Office> office{};
    std::string summary{};
    ModelCallAccounting accounting{};

    friend bool operator==(const SpendCall&, const SpendCall&) = default;
};

// The month's model spending read back from the journal.
struct SpendReport {
    SpendTotal today{};
    SpendTotal thisMonth{};
    std::vector<SpendGroup> byProvider{};  // most spent first, then most calls
    std::vector<SpendGroup> byOffice{};
    std::vector<SpendCall> recentCalls{};  // newest first
    Instant readAt{};
    std::int64_t callsRead = 0;
    Instant monthStart{};
    bool mayBeIncomplete = false;  // the journal gave a full window
    std::int64_t callsWithoutAccounting = 0;

    SpendReport() = default;
    // The empty report.
    SpendReport(Instant readAt, Instant monthStart) : readAt(readAt), monthStart(monthStart) {}

    // Where the figures come from and how far they can be trusted, with the
    // month start as an abbreviated date of the current calendar.
    std::string provenance() const;

    friend bool operator==(const SpendReport&, const SpendReport&) = default;
};

}  // namespace orvel
