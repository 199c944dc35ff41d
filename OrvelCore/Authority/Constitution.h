#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What the owner's life and work are for.
struct PrimeDirective {
    std::string statement;
    std::string operatingPurpose;
    friend bool operator==(const PrimeDirective&, const PrimeDirective&) = default;
};

// One of the owner's pillars; identified by its name.
struct Pillar {
    std::string name;
    std::string meaning;
    friend bool operator==(const Pillar&, const Pillar&) = default;
};

// One law; a lower order overrides every law with a higher one (1 is the highest).
struct Law {
    std::int64_t order = 0;
    std::string statement;
    friend bool operator==(const Law&, const Law&) = default;
};

enum class RatificationState { ratified, draft };

template <>
struct EnumTraits<RatificationState> {
    static constexpr std::string_view name = "RatificationState";
    static constexpr std::array cases{std::pair{RatificationState::ratified, std::string_view{"ratified"}},
                                      std::pair{RatificationState::draft, std::string_view{"draft"}}};
};

// "Ratified", "DRAFT".
std::string displayName(RatificationState state);

struct LawSet {
    std::vector<Law> laws;
    RatificationState state = RatificationState::draft;
    std::string note;  // shown with the laws
    friend bool operator==(const LawSet&, const LawSet&) = default;
};

// One clause of what matters most; identified by its order.
struct OrderClause {
    std::int64_t order = 0;
    std::string title;
    std::string detail;
    friend bool operator==(const OrderClause&, const OrderClause&) = default;
};

struct Virtue {
    std::string name;
    friend bool operator==(const Virtue&, const Virtue&) = default;
};

// A standing behaviour of the assistant; identified by its name.
struct ConstitutionalBehavior {
    std::string name;
    std::string detail;
    friend bool operator==(const ConstitutionalBehavior&, const ConstitutionalBehavior&) = default;
};

// The owner's written statement of what Orvel is for and how it must behave.
struct Constitution {
    PrimeDirective primeDirective;
    std::vector<Pillar> pillars;
    LawSet laws;
    std::vector<OrderClause> universalOrder;
    std::vector<Virtue> virtues;
    std::vector<ConstitutionalBehavior> behaviors;
    std::string sourceVersion;  // the brief version it was written against

    // What Orvel ships: the three draft laws and six behaviours, every
    // personal part empty.
    static const Constitution& asShipped();

    // Whether the owner has stated any personal part: a prime-directive text
    // that is not blank, or any pillar, order clause or virtue (blank ones
    // count). Laws, behaviours and the source version never count.
    bool isPersonalised() const;

    friend bool operator==(const Constitution&, const Constitution&) = default;
};

template <>
struct Codec<PrimeDirective> {
    static Json encode(const PrimeDirective& value);
    static PrimeDirective decode(const Decoder& decoder);
};
template <>
struct Codec<Pillar> {
    static Json encode(const Pillar& value);
    static Pillar decode(const Decoder& decoder);
};
template <>
struct Codec<Law> {
    static Json encode(const Law& value);
    static Law decode(const Decoder& decoder);
};
template <>
struct Codec<LawSet> {
    static Json encode(const LawSet& value);
    static LawSet decode(const Decoder& decoder);
};
template <>
struct Codec<OrderClause> {
    static Json encode(const OrderClause& value);
    static OrderClause decode(const Decoder& decoder);
};
template <>
struct Codec<Virtue> {
    static Json encode(const Virtue& value);
    static Virtue decode(const Decoder& decoder);
};
template <>
struct Codec<ConstitutionalBehavior> {
    static Json encode(const ConstitutionalBehavior& value);
    static ConstitutionalBehavior decode(const Decoder& decoder);
};
template <>
struct Codec<Constitution> {
    static Json encode(const Constitution& value);
    static Constitution decode(const Decoder& decoder);
};

}  // namespace orvel
