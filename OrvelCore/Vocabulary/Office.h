#pragma once

#include <compare>
#include <functional>
#include <string>
#include <vector>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The domain a record belongs to: one of the four built-in offices or one of
// the owner's companies. Only an identifier; names and weights live in the
// office directory.
struct Office {
    std::string rawValue;

    explicit Office(std::string raw = {}) : rawValue(std::move(raw)) {}

    static Office chiefOfStaff();
    static Office sharedExecutiveRecords();
    // The owner's two seeded companies: companies in every rule, not
    // built-in offices.
    static Office kpvOperations();
    static Office cobbletonWorks();
    static Office kivara();  // the family office
    static Office homeOffice();

    // chiefOfStaff, homeOffice, kivara, sharedExecutiveRecords.
    static const std::vector<Office>& builtIn();

    const std::string& id() const { return rawValue; }
    bool isBuiltIn() const;
    // The display name used when the office directory knows no better one.
    std::string fallbackName() const;

    friend bool operator==(const Office&, const Office&) = default;
    // Standard string order: scalar values after canonical normalisation.
    friend std::strong_ordering operator<=>(const Office& a, const Office& b);
};

template <>
struct Codec<Office> {
    static Json encode(const Office& office);
    static Office decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::Office> {
    std::size_t operator()(const orvel::Office& o) const noexcept { return std::hash<std::string>{}(o.rawValue); }
};
