/*
 * Turns the office directory into three JSON settings values and back, and decides whether the
 * legacy seed is written. Loading is forgiving: each value is parsed on its own, so one that
 * cannot be read does not cost the others. Saving hands over all three in a single call. Seeding
 * goes through that same save, after checks on the Vault flags, the mark and the presence of a
 * companies value, in that order.
 */
#include "OrvelUI/Shell/CompanyStore.h"

#include <map>
#include <string>

#include "OrvelCore/Support/Json.h"

namespace orvel {

namespace {

// All or nothing: a single value that is not a string discards the whole map, so {"a": "x", "b":
// 1} gives an empty one.
std::map<std::string, std::string> stringMap(const std::optional<std::string>& bytes) {
    std::map<std::string, std::string> out;
    if (!bytes) return out;
    try {
        const auto json = parseJson(*bytes);
        if (!json.is_object()) return {};
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string()) return {};
            out[key] = value.get<std::string>();
        }
    } catch (...) {
        return {};
    }
    return out;
}

// A word that matches no Significance drops only its own entry; the rest are kept.
std::map<Office, Significance> standingsFrom(const std::optional<std::string>& bytes) {
    std::map<Office, Significance> out;
    for (const auto& [key, word] : stringMap(bytes))
        if (auto weight = fromRawValue<Significance>(word)) out[Office(key)] = *weight;
    return out;
}

}  // namespace

OfficeDirectory CompanyStore::load() const {
    std::vector<Company> companies;
    if (auto bytes = settings_->data(companiesKey)) {
        try {
            companies = decodeJson<std::vector<Company>>(*bytes);
        } catch (...) {
            // Saved companies that no longer read leave the built-in offices;
            // the stored bytes stay as they are.
            companies.clear();
        }
    }
    std::map<Office, std::string> names;
    for (const auto& [key, name] : stringMap(settings_->data(namesKey))) names[Office(key)] = name;
    return OfficeDirectory(std::move(companies), standingsFrom(settings_->data(standingsKey)), std::move(names));
}

void CompanyStore::save(const OfficeDirectory& directory) {
    Json standings = Json::object();
    for (const auto& [office, weight] : directory.standings) standings[office.rawValue] = std::string(rawValue(weight));
    Json names = Json::object();
    for (const auto& [office, name] : directory.names) names[office.rawValue] = name;
    settings_->setDataEntries({{std::string(companiesKey), encodeJson(directory.companies)},
                               {std::string(standingsKey), dumpJson(standings)},
                               {std::string(namesKey), dumpJson(names)}});
}

bool CompanyStore::adoptLegacySeedIfNeeded(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart) {
    if (!vaultExistedBeforeThisRun) {
        // Written only while the mark is not already true, so repeated calls cause no further
        // write.
        if (!settings_->boolean(ownStoreKey).value_or(false)) settings_->setBoolean(ownStoreKey, true);
        return false;
    }
    if (vaultStoredFromTheStart) return false;
    if (settings_->boolean(ownStoreKey).value_or(false)) return false;
    // Presence alone counts: a saved empty list, or bytes that no longer parse, also keeps the
    // seed from overwriting them.
    if (settings_->data(companiesKey)) return false;
    // The stated weights are read back first because save replaces the standings key too.
    save(OfficeDirectory(OfficeDirectory::legacySeed().companies, standingsFrom(settings_->data(standingsKey)), {}));
    return true;
}

bool CompanyStore::keepsCompaniesOfItsOwn() const {
    std::vector<Company> companies;
    if (auto bytes = settings_->data(companiesKey)) {
        try {
            companies = decodeJson<std::vector<Company>>(*bytes);
        } catch (...) {
            return false;  // unreadable: they may be the seed
        }
    } else if (!settings_->boolean(ownStoreKey).value_or(false)) {
        // With no saved list the mark alone decides; when it is set, the empty list passes the
        // loop below.
        return false;
    }
    // One office shared with the seed is enough for false, even beside companies the owner added.
    for (const auto& seeded : OfficeDirectory::legacySeed().companies)
        for (const auto& company : companies)
            if (company.office == seeded.office) return false;
    return true;
}

}  // namespace orvel
