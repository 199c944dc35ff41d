#pragma once

#include <functional>
#include <type_traits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/People/Company.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// How many held-back items name one other company.
struct Holding {
    Office office;
    std::string name;  // the office's display name from the directory
    int count = 0;

    const Office& id() const { return office; }
    friend bool operator==(const Holding&, const Holding&) = default;
};

// The two sentences the screens print about a lens's split.
std::string heldSentence(const std::vector<Holding>& holdings, std::size_t heldCount, const std::string& singular,
                         const std::string& plural);
std::optional<std::string> crossedSentence(std::size_t crossedCount, const std::string& singular,
                                           const std::string& plural);

// A list of items split by a company lens.
template <class Item>
struct Lensed {
    std::vector<Item> shown;    // in input order, crossing items included
    std::vector<Item> crossed;  // other companies' items shown anyway
    std::vector<Item> held;     // held back, in input order
    std::vector<Holding> holdings;  // per other company; heaviest count first

    std::size_t heldCount() const { return held.size(); }
    std::string heldSentence(const std::string& singular, const std::string& plural) const {
        return orvel::heldSentence(holdings, held.size(), singular, plural);
    }
    std::optional<std::string> crossedSentence(const std::string& singular, const std::string& plural) const {
        return orvel::crossedSentence(crossed.size(), singular, plural);
    }

    friend bool operator==(const Lensed&, const Lensed&) = default;
};

// Being inside one company: other companies' items are held back and
// counted; the entered company, the built-in offices, offices nobody knows
// and crossing (critical) items are always shown.
struct CompanyLens {
    enum class Relation { inside, structural, elsewhere, unrecognised };

    Office office;
    std::string name;  // trimmed
    std::string role;  // trimmed
    Instant enteredAt;

    // No lens for a built-in office or a company whose name is blank.
    static std::optional<CompanyLens> make(const Company& company, Instant at);

    // Follows a rename; a blank name leaves the lens as it was.
    CompanyLens named(const std::string& newName, const std::string& newRole) const;

    Relation relation(const Office& of, const OfficeDirectory& directory) const;

    // Splits `items`: `officesOf` gives an item's offices (a list, or a single
    // Office), `crosses` whether it is shown whatever company it belongs to.
    template <class Item, class OfficesOf, class Crosses>
    Lensed<Item> apply(const std::vector<Item>& items, const OfficeDirectory& directory, OfficesOf&& officesOf,
                       Crosses&& crosses) const {
        Lensed<Item> out;
        std::vector<Office> tally;  // one entry per office of each held item
        for (const auto& item : items) {
            std::vector<Office> itemOffices;
            if constexpr (std::is_convertible_v<std::invoke_result_t<OfficesOf&, const Item&>, const Office&>)
                itemOffices.push_back(officesOf(item));
            else
                itemOffices = officesOf(item);
            if (!allElsewhere(itemOffices, directory)) {
                out.shown.push_back(item);
            } else if (crosses(item)) {
                out.shown.push_back(item);
                out.crossed.push_back(item);
            } else {
                out.held.push_back(item);
                tally.insert(tally.end(), itemOffices.begin(), itemOffices.end());
            }
        }
        out.holdings = holdingsFrom(tally, directory);
        return out;
    }

    friend bool operator==(const CompanyLens&, const CompanyLens&) = default;

private:
    // The item names offices, and every one of them is another known company.
    bool allElsewhere(const std::vector<Office>& offices, const OfficeDirectory& directory) const;
    static std::vector<Holding> holdingsFrom(const std::vector<Office>& tally, const OfficeDirectory& directory);
};

inline bool isHeldBack(CompanyLens::Relation relation) { return relation == CompanyLens::Relation::elsewhere; }

}  // namespace orvel
