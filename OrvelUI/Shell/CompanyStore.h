#pragma once

#include <memory>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

// Keeps the office directory in the owner's settings (not the Vault) as
// three JSON values: the companies, the stated weights and the stated names
// of the built-in offices. Whatever cannot be read is treated as absent.
class CompanyStore {
public:
    static constexpr std::string_view companiesKey = "orvel.offices.companies";
    static constexpr std::string_view standingsKey = "orvel.offices.standings";
    static constexpr std::string_view namesKey = "orvel.offices.names";
    // Set when this build made the Vault: its companies were stored from
    // the start, so the legacy seed is never theirs. The Vault's own mark,
    // in its manifest, says the same wherever the Vault goes; this one is
    // still honoured, and still written, for settings that already hold it.
    static constexpr std::string_view ownStoreKey = "orvel.offices.storedFromTheStart";

    explicit CompanyStore(std::shared_ptr<SettingsStore> settings) : settings_(std::move(settings)) {}

    // Never fails: an unreadable key reads as empty, the others still load.
    OfficeDirectory load() const;
    // Writes all three keys together (empty lists and maps included). Throws
    // the settings store's error when they could not be saved; the stored
    // values are then left as they were.
    void save(const OfficeDirectory& directory);
    // For an owner whose Vault existed before companies were stored and who
    // has never had a directory saved: stores the two legacy companies (and
    // any stated weights) once. True when it wrote them. A Vault this run
    // made is recorded as such instead, so no later launch seeds it; a Vault
    // whose manifest carries the mark (`vaultStoredFromTheStart`) is never
    // seeded and nothing is written. Throws the settings store's error when
    // a write fails.
    bool adoptLegacySeedIfNeeded(bool vaultExistedBeforeThisRun, bool vaultStoredFromTheStart = false);
    // True when these settings already keep companies of the owner's own
    // (the mark above, or a readable saved list) and none of the legacy
    // seed's: a Vault opened with them holds no legacy company data and may
    // carry the mark from now on.
    bool keepsCompaniesOfItsOwn() const;

private:
    std::shared_ptr<SettingsStore> settings_{};
};

}  // namespace orvel
