#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// How sure the system is of something: a coarse band every reader can act
// on, with an optional finer score beside it.
struct Confidence {
    enum class Band { unknown, low, medium, high };

    Band band = Band::unknown;
    std::optional<double> score;

    Confidence() = default;
    // A present score is clamped into 0...1. A score that is not a number is
    // treated as absent: JSON cannot hold it.
    explicit Confidence(Band band, std::optional<double> score = std::nullopt);

    static Confidence unknown() { return Confidence(Band::unknown); }
    static Confidence low() { return Confidence(Band::low); }
    static Confidence medium() { return Confidence(Band::medium); }
    static Confidence high() { return Confidence(Band::high); }

    // Only a high band permits consequential action; the score plays no part.
    bool permitsConsequentialAction() const { return band == Band::high; }

    friend bool operator==(const Confidence&, const Confidence&) = default;
    // Ordered by band alone.
    friend bool operator<(const Confidence& a, const Confidence& b) { return a.band < b.band; }
    friend bool operator>(const Confidence& a, const Confidence& b) { return b < a; }
    friend bool operator<=(const Confidence& a, const Confidence& b) { return !(b < a); }
    friend bool operator>=(const Confidence& a, const Confidence& b) { return !(a < b); }
};

template <>
struct EnumTraits<Confidence::Band> {
    static constexpr std::string_view name = "Band";
    static constexpr std::array cases{std::pair{Confidence::Band::unknown, std::string_view{"unknown"}},
                                      std::pair{Confidence::Band::low, std::string_view{"low"}},
                                      std::pair{Confidence::Band::medium, std::string_view{"medium"}},
                                      std::pair{Confidence::Band::high, std::string_view{"high"}}};
};

std::string displayName(Confidence::Band band);

// {"band": "high", "score": 0.8}; "score" left out when absent. A decoded
// score is kept as stored, without clamping.
template <>
struct Codec<Confidence> {
    static Json encode(const Confidence& value);
    static Confidence decode(const Decoder& decoder);
};

}  // namespace orvel
