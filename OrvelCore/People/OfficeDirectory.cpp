/*
 * Keeps the owner's companies together with the names and weights given to some built-in offices,
 * and answers lookups from both. Lookups of a name or weight try the companies first, then the
 * owner's entries for built-in offices, then a default. Changes to a stored company go through
 * editableCompany, which refuses built-in and unknown offices, and new names are trimmed and
 * checked before anything is written, so a refusal leaves no half-made change. Setters for
 * built-in offices ignore what they may not change instead of throwing. The codec refuses repeated
 * company identifiers when reading.
 */
#include "OrvelCore/People/OfficeDirectory.h"

#include <algorithm>
#include <set>

#include "OrvelCore/People/CompanyProblem.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// Takes its own copy, so sorting for display leaves the stored order of the directory alone.
std::vector<Company> sortedByName(std::vector<Company> companies) {
    std::stable_sort(companies.begin(), companies.end(),
                     [](const Company& a, const Company& b) { return text::canonicalLess(a.name, b.name); });
    return companies;
}

bool isBuiltInID(const Office& office) { return office.isBuiltIn(); }

}  // namespace

OfficeDirectory::OfficeDirectory(std::vector<Company> companies_, std::map<Office, Significance> standings_,
                                 std::map<Office, std::string> names_)
    : companies(std::move(companies_)) {
    // Entries the office may not carry are dropped silently here, as `weigh` and `renameBuiltIn`
    // ignore them later.
    for (auto& [office, weight] : standings_)
        if (mayCarryStanding(office)) standings.emplace(office, weight);
    for (auto& [office, name] : names_)
        if (mayBeRenamed(office) && !name.empty()) names.emplace(office, std::move(name));
}

// Made on the first call and shared from then on; a caller that wants to change it needs its own
// copy.
const OfficeDirectory& OfficeDirectory::legacySeed() {
    static const OfficeDirectory seed({Company{Office::kpvOperations(), "KPV Operations",
                                               "Clinic operations, finance, and the lease.", "CFO / COO",
                                               Sensitivity::confidential, std::nullopt, false},
                                       Company{Office::cobbletonWorks(), "Cobbleton Works",
                                               "Software and product work.", "CEO", Sensitivity::confidential,
                                               std::nullopt, false}},
                                      {}, {});
    return seed;
}

bool OfficeDirectory::mayBeRenamed(const Office& office) {
    return office == Office::kivara() || office == Office::homeOffice();
}

// Follows mayBeRenamed, so admitting another office there also lets it carry a weight.
bool OfficeDirectory::mayCarryStanding(const Office& office) { return mayBeRenamed(office); }

void OfficeDirectory::renameBuiltIn(const Office& office, const std::optional<std::string>& name) {
    if (!mayBeRenamed(office)) return;
    // No name and a blank name both end up empty here and take the erase branch. An empty entry
    // must not be stored, because `name` would return it instead of falling back.
    auto trimmedName = name ? text::trimmed(*name) : std::string();
    if (trimmedName.empty())
        names.erase(office);
    else
        names.insert_or_assign(office, std::move(trimmedName));
}

void OfficeDirectory::weigh(const Office& office, std::optional<Significance> significance) {
    if (!mayCarryStanding(office)) return;
    if (significance)
        standings.insert_or_assign(office, *significance);
    else
        standings.erase(office);
}

// The pointer leads into `companies`, so adding a company may leave it dangling. Use it before the
// next change to the list.
const Company* OfficeDirectory::company(const Office& office) const {
    for (const auto& c : companies)
        if (c.office == office) return &c;
    return nullptr;
}

// Makes the same two checks as editableCompany, so true means a change will not be refused on
// account of the office.
bool OfficeDirectory::isEditable(const Office& office) const { return !isBuiltInID(office) && isCompany(office); }

// Archived companies are found too, so records filed under one still show its name.
std::string OfficeDirectory::name(const Office& office) const {
    if (const auto* c = company(office)) return c->name;
    if (auto it = names.find(office); it != names.end()) return it->second;
    return office.fallbackName();
}

std::optional<Significance> OfficeDirectory::significance(const Office& office) const {
    // A company's own answer is final: one without a weight gives none, and `standings` is not
    // consulted.
    if (const auto* c = company(office)) return c->significance;
    if (auto it = standings.find(office); it != standings.end()) return it->second;
    return std::nullopt;
}

std::vector<Company> OfficeDirectory::activeCompanies() const {
    std::vector<Company> out;
    for (const auto& c : companies)
        if (!c.isArchived) out.push_back(c);
    return sortedByName(std::move(out));
}

std::vector<Company> OfficeDirectory::archivedCompanies() const {
    std::vector<Company> out;
    for (const auto& c : companies)
        if (c.isArchived) out.push_back(c);
    return sortedByName(std::move(out));
}

// The order is fixed for display: chief of staff, the active companies by name, then the remaining
// built-in offices.
std::vector<Office> OfficeDirectory::selectable() const {
    std::vector<Office> out{Office::chiefOfStaff()};
    for (const auto& c : activeCompanies()) out.push_back(c.office);
    out.push_back(Office::homeOffice());
    out.push_back(Office::kivara());
    out.push_back(Office::sharedExecutiveRecords());
    return out;
}

std::vector<Office> OfficeDirectory::selectable(const Office& including) const {
    auto out = selectable();
    if (std::find(out.begin(), out.end(), including) == out.end()) out.push_back(including);
    return out;
}

std::vector<Office> OfficeDirectory::all() const {
    std::vector<Office> out{Office::chiefOfStaff()};
    for (const auto& c : sortedByName(companies)) out.push_back(c.office);
    out.push_back(Office::homeOffice());
    out.push_back(Office::kivara());
    out.push_back(Office::sharedExecutiveRecords());
    return out;
}

// The first failed check decides what the owner reads: a company with neither identifier nor name
// is refused for the identifier. The list is touched last, so a throw leaves it unchanged.
// Trimming the identifier only serves the blank test; the office is stored as given.
void OfficeDirectory::add(const Company& newCompany) {
    if (text::trimmed(newCompany.office.rawValue).empty()) throw CompanyProblem::idIsEmpty();
    if (isBuiltInID(newCompany.office)) throw CompanyProblem::idIsBuiltIn(newCompany.office);
    if (isCompany(newCompany.office)) throw CompanyProblem::idAlreadyUsed(newCompany.office);
    auto name = text::trimmed(newCompany.name);
    if (name.empty()) throw CompanyProblem::nameIsEmpty();
    Company stored = newCompany;
    stored.name = std::move(name);
    stored.purpose = text::trimmed(newCompany.purpose);
    stored.role = text::trimmed(newCompany.role);
    companies.push_back(std::move(stored));
}

// Built-in offices are tested first, so they get their own explanation rather than being called
// unknown. The reference points into `companies` and should be used at once, before anything is
// added.
Company& OfficeDirectory::editableCompany(const Office& office) {
    if (isBuiltInID(office)) throw CompanyProblem::idIsBuiltIn(office);
    for (auto& c : companies)
        if (c.office == office) return c;
    throw CompanyProblem::notACompany(office);
}

void OfficeDirectory::rename(const Office& office, const std::string& newName) {
    // The name is judged before the office is looked up, so a blank name for an unknown office is
    // reported as a blank name.
    auto name = text::trimmed(newName);
    if (name.empty()) throw CompanyProblem::nameIsEmpty();
    editableCompany(office).name = std::move(name);
}

void OfficeDirectory::update(const Office& office, const Company& changed) {
    auto name = text::trimmed(changed.name);
    if (name.empty()) throw CompanyProblem::nameIsEmpty();
    auto& c = editableCompany(office);
    c.name = std::move(name);
    c.purpose = text::trimmed(changed.purpose);
    c.role = text::trimmed(changed.role);
    c.defaultSensitivity = changed.defaultSensitivity;
    c.significance = changed.significance;
}

// Archiving twice does no harm, since the flag is simply set again; a built-in or unknown office
// still throws.
void OfficeDirectory::archive(const Office& office) { editableCompany(office).isArchived = true; }

void OfficeDirectory::restore(const Office& office) { editableCompany(office).isArchived = false; }

// Joins the words of the name in camel case: "North-Star 7 labs" splits into North, Star, 7 and
// labs and gives "northStar7Labs". The identifier is only proposed, not reserved, so `add` checks
// it again.
std::string OfficeDirectory::proposedID(const std::string& name) const {
    // Words are runs of letters, marks and numbers of any script.
    std::vector<std::string> words;
    std::u32string current;
    // Works on whole code points, because a single UTF-8 byte cannot tell whether a character
    // outside ASCII is a letter.
    for (char32_t c : text::toUtf32(name)) {
        if (text::isLetter(c) || text::isMark(c) || text::isNumber(c)) {
            current.push_back(c);
        } else if (!current.empty()) {
            words.push_back(text::toUtf8(current));
            current.clear();
        }
    }
    // A name that ends in a word has no separator after it to close that word.
    if (!current.empty()) words.push_back(text::toUtf8(current));

    std::string base;
    // A name made only of punctuation or spaces has no words, yet an identifier must not be empty.
    if (words.empty()) {
        base = "company";
    } else {
        base = text::lowercased(words.front());
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto& w = words[i];
            auto first = text::prefix(w, 1);
            // The rest is cut where `first` ends, counted in bytes, so a first letter that takes
            // several bytes is not split.
            base += text::uppercased(first) + text::lowercased(std::string_view(w).substr(first.size()));
        }
    }

    // Archived companies count as taken, since isCompany sees them and their records still use the
    // identifier.
    auto taken = [this](const std::string& candidate) {
        Office office(candidate);
        return office.isBuiltIn() || isCompany(office);
    };
    std::string candidate = base;
    // Numbering starts at 2 and always extends the base: when "acme" is taken the next tries are
    // "acme2" and "acme3", not "acme23".
    for (int n = 2; taken(candidate); ++n) candidate = base + std::to_string(n);
    return candidate;
}

Json Codec<OfficeDirectory>::encode(const OfficeDirectory& value) {
    Json out = Json::object();
    out["companies"] = orvel::encode(value.companies);
    out["standings"] = encodePairs(value.standings);
    out["names"] = encodePairs(value.names);
    return out;
}

OfficeDirectory Codec<OfficeDirectory>::decode(const Decoder& d) {
    OfficeDirectory out;
    out.companies = d.required<std::vector<Company>>("companies");
    out.standings = decodePairMap<Office, Significance>(d["standings"]);
    out.names = decodePairMap<Office, std::string>(d["names"]);
    // Two companies under one identifier would share each other's records;
    // a stored directory like that is refused rather than merged.
    std::set<std::string> seen;
    auto companiesDecoder = d["companies"];
    for (std::size_t i = 0; i < out.companies.size(); ++i) {
        const auto& office = out.companies[i].office;
        // insert reports false for an identifier already met, so the complaint is placed on the
        // later of the two companies, at its index in the array.
        if (!seen.insert(office.rawValue).second)
            companiesDecoder.element(i).corrupted(CompanyProblem::idAlreadyUsed(office).message());
    }
    return out;
}

}  // namespace orvel
