#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The owner's own weight for a company, an office or a person. Only ever
// stated, never inferred. Declaration order is lightest first; there is no
// ordering beyond `rank`.
enum class Significance { backBurner, substantial, defining };

template <>
struct EnumTraits<Significance> {
    static constexpr std::string_view name = "Significance";
    static constexpr std::array cases{std::pair{Significance::backBurner, std::string_view{"backBurner"}},
                                      std::pair{Significance::substantial, std::string_view{"substantial"}},
                                      std::pair{Significance::defining, std::string_view{"defining"}}};
};

// 0 for backBurner up to 2 for defining.
int rank(Significance value);
std::string displayName(Significance value);
std::string explanation(Significance value);
// defining, substantial, backBurner: the order of screens that group by weight.
const std::vector<Significance>& heaviestFirst();

// What the owner said about one person: a phrase for the relationship, a
// weight, or both, and when it was said.
struct StatedStanding {
    static constexpr std::size_t relationshipLimit = 48;  // characters

    std::optional<std::string> relationship;
    std::optional<Significance> significance;
    Instant statedAt;

    // Trims the relationship, keeps its first `relationshipLimit` characters
    // and trims again; nothing when neither a relationship nor a weight
    // remains (nothing was stated).
    static std::optional<StatedStanding> make(std::optional<std::string> relationship,
                                              std::optional<Significance> significance, Instant statedAt);

    // A decoded value may state nothing; one made by `make` always does.
    bool isStated() const;
    // The relationship, else the weight's name.
    std::optional<std::string> shortLabel() const;
    // "relationship · Weight", or whichever of the two is there.
    std::optional<std::string> fullLabel() const;

    friend bool operator==(const StatedStanding&, const StatedStanding&) = default;
};

template <>
struct Codec<StatedStanding> {
    static Json encode(const StatedStanding& value);
    static StatedStanding decode(const Decoder& decoder);
};

}  // namespace orvel
