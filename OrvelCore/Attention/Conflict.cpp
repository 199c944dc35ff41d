/*
 * Builds conflicts that have at least two sides and works out their identifier, references and
 * sensitivity from those sides. The sensitivity and the joined references are computed on each
 * call, so they can't drift from the sides.
 */
#include "OrvelCore/Attention/Conflict.h"

#include <algorithm>

namespace orvel {

std::string displayName(Conflict::Kind kind) {
    switch (kind) {
        case Conflict::Kind::doubleBooked: return "Double-booked";
        case Conflict::Kind::deadlinesCollide: return "Deadlines collide";
        case Conflict::Kind::dayAgainstItsWeight: return "Against what you said";
    }
    return {};
}

bool restsOnStatedWeight(Conflict::Kind kind) { return kind != Conflict::Kind::doubleBooked; }

// Takes the identifiers by value so that sorting leaves the caller's list alone. Kind doubleBooked
// with "b" and "a" gives "doubleBooked:a|b".
std::string Conflict::identifier(Kind kind, std::vector<std::string> referenceIDs) {
    std::sort(referenceIDs.begin(), referenceIDs.end());
    std::string out(rawValue(kind));
    out += ':';
    for (std::size_t i = 0; i < referenceIDs.size(); ++i) {
        if (i > 0) out += '|';
        out += referenceIDs[i];
    }
    return out;
}

std::optional<Conflict> Conflict::make(Kind kind, std::string headline, Instant day, std::vector<ConflictSide> sides) {
    if (sides.size() < 2) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& side : sides)
        for (const auto& r : side.references()) ids.push_back(r.id);
    Conflict conflict;
    conflict.id_ = identifier(kind, std::move(ids));
    conflict.kind_ = kind;
    conflict.headline_ = std::move(headline);
    conflict.day_ = day;
    // Moved in last, because the loop above still reads the references from `sides`.
    conflict.sides_ = std::move(sides);
    return conflict;
}

std::vector<OrvelReference> Conflict::references() const {
    std::vector<OrvelReference> out;
    for (const auto& side : sides_) out.insert(out.end(), side.references().begin(), side.references().end());
    return out;
}

Sensitivity Conflict::sensitivity() const {
    // front() needs an element, so a conflict without sides answers restricted instead of reading
    // past the end.
    if (sides_.empty()) return Sensitivity::restricted;
    auto highest = sides_.front().sensitivity();
    for (const auto& side : sides_) highest = std::max(highest, side.sensitivity());
    return highest;
}

}  // namespace orvel
