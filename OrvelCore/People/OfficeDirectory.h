#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/Company.h"
#include "OrvelCore/People/Significance.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// The one place that knows which offices exist beyond their identifiers: the
// owner's companies, and the names and weights the owner gave the two
// built-in offices that may carry them (kivara and homeOffice). A plain
// value: changes validate first and either apply or throw CompanyProblem,
// leaving the directory as it was.
struct OfficeDirectory {
    std::vector<Company> companies;             // in the order added; identifiers unique
    std::map<Office, Significance> standings;   // built-in offices only
    std::map<Office, std::string> names;        // built-in offices only, never empty

    // builtInsOnly.
    OfficeDirectory() = default;
    // Keeps only the standings and names the offices may carry (a name must
    // not be empty; it is not trimmed here). Companies are stored unchanged.
    OfficeDirectory(std::vector<Company> companies, std::map<Office, Significance> standings,
                    std::map<Office, std::string> names);

    static OfficeDirectory builtInsOnly() { return {}; }
    // The owner's two original companies, for a Vault that existed before
    // companies were stored.
    static const OfficeDirectory& legacySeed();

    static bool mayBeRenamed(const Office& office);
    static bool mayCarryStanding(const Office& office);

    // For kivara and homeOffice: a trimmed name, or none (or blank) to fall
    // back to the built-in name. Ignored for every other office; never throws.
    // (Named apart from the throwing company `rename` so that a text literal
    // never picks the wrong one.)
    void renameBuiltIn(const Office& office, const std::optional<std::string>& name);
    // For kivara and homeOffice: sets or clears the weight. Ignored otherwise.
    void weigh(const Office& office, std::optional<Significance> significance);

    // ---- reading ----
    const Company* company(const Office& office) const;  // archived ones too
    bool isCompany(const Office& office) const { return company(office) != nullptr; }
    bool isEditable(const Office& office) const;
    std::string name(const Office& office) const;
    std::optional<Significance> significance(const Office& office) const;
    // Sorted by name in standard string order; equal names keep stored order.
    std::vector<Company> activeCompanies() const;
    std::vector<Company> archivedCompanies() const;
    // The offices a record may be filed under.
    std::vector<Office> selectable() const;
    // `selectable`, with `office` appended when missing (an archived company
    // keeps its place in a picker).
    std::vector<Office> selectable(const Office& including) const;
    // Every office, archived companies included.
    std::vector<Office> all() const;

    // ---- changing companies (throw CompanyProblem) ----
    void add(const Company& company);
    void rename(const Office& office, const std::string& name);
    // Replaces name, purpose, role, sensitivity and weight; the stored office
    // and archive flag stay.
    void update(const Office& office, const Company& company);
    void archive(const Office& office);
    void restore(const Office& office);

    // A fresh identifier for a new company called `name`: camel case of its
    // words, numbered when taken.
    std::string proposedID(const std::string& name) const;

    friend bool operator==(const OfficeDirectory&, const OfficeDirectory&) = default;

private:
    Company& editableCompany(const Office& office);
};

// Maps are alternating key/value arrays. Decoding fails when two companies
// share an identifier rather than merge them.
template <>
struct Codec<OfficeDirectory> {
    static Json encode(const OfficeDirectory& value);
    static OfficeDirectory decode(const Decoder& decoder);
};

}  // namespace orvel
