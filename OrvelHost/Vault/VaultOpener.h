#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/VaultLocation.h"
#include "OrvelCore/Vocabulary/VaultManifest.h"
#include "OrvelHost/Vault/VaultStore.h"

namespace orvel {

// A Vault that opened: where it is, its manifest as written back, and its
// record store.
struct OpenedVault {
    VaultLocation location;
    VaultManifest manifest;
    std::shared_ptr<VaultStore> store;
    // Set when a fresh Vault was made over an earlier record store that had
    // no manifest: where that store was moved to, inside "quarantine".
    std::optional<std::filesystem::path> quarantinedStore;
};

// Opens the Vault at `location`, making a fresh one when it has no manifest.
//
// - The directory (and missing parents) is made owner-only (0700); its files
//   are written owner-only (0600).
// - An existing manifest is read tolerantly and written back with
//   `lastOpenedAt` set to now and any identifier it lacked, so the Vault
//   keeps its identity from one open to the next.
// - A manifest of a newer format is refused with `formatTooNew` before
//   anything is touched.
// - A fresh Vault is never made over an existing "records.store": that store
//   is first moved into "quarantine" under a timestamped name.
// - A record store that does not open is reported and left where it is;
//   nothing is ever deleted.
//
// Every failure is thrown as the matching VaultError.
OpenedVault openVault(const VaultLocation& location, const Clock& clock);

}  // namespace orvel
