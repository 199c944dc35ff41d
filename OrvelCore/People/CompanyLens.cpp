/*
 * Builds a company's lens, sorts offices by their relation to it, and words the result. The apply
 * template asks allElsewhere about each item, gathers the offices of the held ones in a tally, and
 * has holdingsFrom turn that into counts per company. The sentence functions then phrase those
 * counts.
 */
#include "OrvelCore/People/CompanyLens.h"

#include <algorithm>
#include <map>

#include "OrvelCore/Support/Text.h"

namespace orvel {

std::optional<CompanyLens> CompanyLens::make(const Company& company, Instant at) {
    if (company.office.isBuiltIn()) return std::nullopt;
    auto name = text::trimmed(company.name);
    if (name.empty()) return std::nullopt;
    return CompanyLens{company.office, std::move(name), text::trimmed(company.role), at};
}

// The office and entry time carry over. A blank role, unlike a blank name, does replace the old
// one.
CompanyLens CompanyLens::named(const std::string& newName, const std::string& newRole) const {
    auto name = text::trimmed(newName);
    if (name.empty()) return *this;
    return CompanyLens{office, std::move(name), text::trimmed(newRole), enteredAt};
}

// The lens's own office is tested first, then built-in ones, and the directory is asked last. An
// office that passes none of these is unrecognised, which does not count as held back, so its
// items stay visible.
CompanyLens::Relation CompanyLens::relation(const Office& of, const OfficeDirectory& directory) const {
    if (of == office) return Relation::inside;
    if (of.isBuiltIn()) return Relation::structural;
    if (directory.isCompany(of)) return Relation::elsewhere;
    return Relation::unrecognised;
}

bool CompanyLens::allElsewhere(const std::vector<Office>& offices, const OfficeDirectory& directory) const {
    // std::all_of is true for an empty list, so without this line an item with no office would be
    // held back.
    if (offices.empty()) return false;
    return std::all_of(offices.begin(), offices.end(),
                       [&](const Office& o) { return isHeldBack(relation(o, directory)); });
}

std::vector<Holding> CompanyLens::holdingsFrom(const std::vector<Office>& tally, const OfficeDirectory& directory) {
    // An item filed under two other companies adds one to each, so the counts can sum to more than
    // the number of held items.
    std::map<Office, int> counts;
    for (const auto& o : tally) ++counts[o];
    std::vector<Holding> out;
    out.reserve(counts.size());
    for (const auto& [o, n] : counts) out.push_back(Holding{o, directory.name(o), n});
    std::stable_sort(out.begin(), out.end(), [](const Holding& a, const Holding& b) {
        if (a.count != b.count) return a.count > b.count;
        return text::canonicalLess(a.name, b.name);
    });
    return out;
}

std::string heldSentence(const std::vector<Holding>& holdings, std::size_t heldCount, const std::string& singular,
                         const std::string& plural) {
    if (holdings.empty()) return "Nothing from your other companies is being held back.";
    if (heldCount == 1) return "Holding back one " + singular + ", from " + holdings.front().name + ".";
    std::vector<std::string> parts;
    parts.reserve(holdings.size());
    for (const auto& h : holdings) parts.push_back(std::to_string(h.count) + " " + h.name);
    return "Holding back " + std::to_string(heldCount) + " " + plural + ": " + text::conjunctionList(parts) + ".";
}

std::optional<std::string> crossedSentence(std::size_t crossedCount, const std::string& singular,
                                           const std::string& plural) {
    if (crossedCount == 0) return std::nullopt;
    if (crossedCount == 1) return "One critical " + singular + " from another company is shown anyway.";
    return std::to_string(crossedCount) + " critical " + plural + " from other companies are shown anyway.";
}

}  // namespace orvel
