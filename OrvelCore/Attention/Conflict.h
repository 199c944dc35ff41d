#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Attention/ConflictSide.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

// A collision between commitments. It names the records on each side and
// never decides which side gives way.
class Conflict {
public:
    // Declaration order is the order of results.
    enum class Kind { doubleBooked, deadlinesCollide, dayAgainstItsWeight };

    // Nothing with fewer than two sides.
    static std::optional<Conflict> make(Kind kind, std::string headline, Instant day, std::vector<ConflictSide> sides);

    // The kind's raw value, ":", and the identifiers of every reference of
    // every side, sorted and joined with "|"; the same whatever the side order.
    static std::string identifier(Kind kind, std::vector<std::string> referenceIDs);

    const std::string& id() const { return id_; }
    Kind kind() const { return kind_; }
    const std::string& headline() const { return headline_; }
    // The start of the local day the conflict falls on.
    Instant day() const { return day_; }
    const std::vector<ConflictSide>& sides() const { return sides_; }
    // Every side's references, side by side.
    std::vector<OrvelReference> references() const;
    // The highest sensitivity among the sides.
    Sensitivity sensitivity() const;

    friend bool operator==(const Conflict&, const Conflict&) = default;

private:
    Conflict() = default;
    std::string id_;
    Kind kind_ = Kind::doubleBooked;
    std::string headline_;
    Instant day_;
    std::vector<ConflictSide> sides_;
};

template <>
struct EnumTraits<Conflict::Kind> {
    static constexpr std::string_view name = "Kind";
    static constexpr std::array cases{
        std::pair{Conflict::Kind::doubleBooked, std::string_view{"doubleBooked"}},
        std::pair{Conflict::Kind::deadlinesCollide, std::string_view{"deadlinesCollide"}},
        std::pair{Conflict::Kind::dayAgainstItsWeight, std::string_view{"dayAgainstItsWeight"}}};
};

// "Double-booked", "Deadlines collide", "Against what you said".
std::string displayName(Conflict::Kind kind);
// Whether finding it needs the weights the owner stated.
bool restsOnStatedWeight(Conflict::Kind kind);

}  // namespace orvel
