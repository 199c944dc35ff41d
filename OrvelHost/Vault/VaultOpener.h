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
    // The manifest says this Vault's companies have been kept by a build
    // that stores them from the start, so the legacy seed of two companies
    // is never theirs, whatever settings folder opens it.
    bool officesStoredFromTheStart = false;
};

// The manifest key that carries that mark. Written only as true; a manifest
// that carries the key with any value counts as marked.
inline constexpr std::string_view officesStoredFromTheStartKey = "officesStoredFromTheStart";

// Opens the Vault at `location`, making a fresh one when it has no manifest.
//
// - The directory (and missing parents) is made owner-only (0700); its files
//   are written owner-only (0600).
// - Openers take turns: an advisory lock on ".vault.lock" in the directory
//   is held while the manifest and the store are checked and made, so that
//   two processes starting at once open the same Vault.
// - An existing manifest is read tolerantly and written back with
//   `lastOpenedAt` set to now, any identifier it lacked, and every key this
//   build does not know kept. When only the time could not be written (a
//   full disk), the Vault still opens.
// - A fresh Vault's manifest carries the mark that its companies are stored
//   from the start.
// - A manifest of a newer format is refused with `formatTooNew` before
//   anything is touched.
// - A fresh Vault is never made over an existing "records.store": that store
//   and its log files are first moved into "quarantine", made only then. No
//   store is ever made beside a log file left without its store.
// - The store is made before the manifest: a Vault left half made has a
//   store and no manifest, and is made again over it (the store goes into
//   quarantine). A manifest without its store is refused as `storeMissing`,
//   and nothing is made in the store's place.
// - A record store that does not open, or that can only be read, is
//   reported as `storeUnavailable` and left where it is; nothing is ever
//   deleted. One held by another process for longer than the busy timeout is
//   reported as `storeBusy`.
//
// Every failure is thrown as the matching VaultError.
OpenedVault openVault(const VaultLocation& location, const Clock& clock);

// Adds the mark that the Vault's companies are stored from the start to its
// manifest, keeping every other key; nothing when it is there already or
// there is no manifest. Takes the opening lock. Throws the matching
// VaultError when the manifest cannot be read or written.
void markOfficesStoredFromTheStart(const VaultLocation& location);

}  // namespace orvel
