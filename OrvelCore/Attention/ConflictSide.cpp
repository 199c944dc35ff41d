/*
 * Builds one side of a conflict and derives its identifier from the records it names.
 */
#include "OrvelCore/Attention/ConflictSide.h"

namespace orvel {

std::optional<ConflictSide> ConflictSide::make(std::string summary, Office office,
                                               std::optional<Significance> significance,
                                               std::optional<DateInterval> interval,
                                               std::vector<OrvelReference> references, Sensitivity sensitivity) {
    // Callers that pass at least one reference may dereference the result directly, and
    // ConflictDetector does so.
    if (references.empty()) return std::nullopt;
    ConflictSide side;
    side.summary_ = std::move(summary);
    side.office_ = std::move(office);
    side.significance_ = significance;
    side.interval_ = interval;
    side.references_ = std::move(references);
    side.sensitivity_ = sensitivity;
    return side;
}

// Keeps the references in their given order, unlike Conflict::identifier, which sorts: "b" then
// "a" gives "b+a".
std::string ConflictSide::id() const {
    std::string out;
    for (const auto& r : references_) {
        if (!out.empty()) out += '+';
        out += r.id;
    }
    return out;
}

}  // namespace orvel
