#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/Significance.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One side of a conflict: what it is, whose office it belongs to, and the
// records it is about (never none).
class ConflictSide {
public:
    // Nothing when `references` is empty.
    static std::optional<ConflictSide> make(std::string summary, Office office, std::optional<Significance> significance,
                                            std::optional<DateInterval> interval,
                                            std::vector<OrvelReference> references, Sensitivity sensitivity);

    const std::string& summary() const { return summary_; }
    const Office& office() const { return office_; }
    // The weight the owner stated for the office, if any.
    const std::optional<Significance>& significance() const { return significance_; }
    // The event's span; only on double-booking sides.
    const std::optional<DateInterval>& interval() const { return interval_; }
    const std::vector<OrvelReference>& references() const { return references_; }
    Sensitivity sensitivity() const { return sensitivity_; }
    // The references' identifiers joined with "+".
    std::string id() const;

    friend bool operator==(const ConflictSide&, const ConflictSide&) = default;

private:
    ConflictSide() = default;
    std::string summary_;
    Office office_;
    std::optional<Significance> significance_;
    std::optional<DateInterval> interval_;
    std::vector<OrvelReference> references_;
    Sensitivity sensitivity_ = Sensitivity::general;
};

}  // namespace orvel
