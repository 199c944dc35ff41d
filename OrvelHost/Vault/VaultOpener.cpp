#include "OrvelHost/Vault/VaultOpener.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelHost/Support/Files.h"

namespace orvel {

namespace {

namespace fs = std::filesystem;

bool pathExists(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

std::string withSuffix(const fs::path& file, std::string_view suffix) { return file.string() + std::string(suffix); }

// Moves an earlier record store, with its write-ahead log and shared-memory
// file, into quarantine under one timestamped name that SQLite can open again.
fs::path quarantineStore(const VaultLocation& location, Instant now) {
    const auto store = location.storeURL();
    const auto target = files::moveAside(store, location.quarantineDirectory(), "records", ".store", now);
    for (std::string_view suffix : {"-wal", "-shm"}) {
        const fs::path companion = withSuffix(store, suffix);
        if (!pathExists(companion)) continue;
        const fs::path moved = withSuffix(target, suffix);
        if (::renameat2(AT_FDCWD, companion.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0)
            throw files::FileError(companion, std::strerror(errno));
    }
    return target;
}

// Makes an empty store file readable and writable by the owner only, so the
// database (and the log files SQLite gives the same mode) start private.
void createPrivateFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return;
        throw files::FileError(file, std::strerror(errno));
    }
    ::close(fd);
}

}  // namespace

OpenedVault openVault(const VaultLocation& location, const Clock& clock) {
    const auto& directory = location.directory;
    const auto now = clock.now();

    try {
        files::createPrivateDirectory(directory);
    } catch (const files::FileError& e) {
        throw VaultError::directoryUnavailable(directory.string(), e.reason());
    }
    if (::access(directory.c_str(), R_OK | W_OK | X_OK) != 0)
        throw VaultError::directoryUnavailable(directory.string(), std::strerror(errno));

    // The manifest decides everything else, so it is read before any change.
    const auto manifestPath = location.manifestURL();
    std::optional<std::string> manifestText;
    try {
        manifestText = files::readFile(manifestPath);
    } catch (const files::FileError& e) {
        throw VaultError::manifestUnreadable(manifestPath.string(), e.reason());
    }

    VaultManifest manifest;
    const bool fresh = !manifestText.has_value();
    if (manifestText) {
        try {
            manifest = decodeJson<VaultManifest>(*manifestText);
        } catch (const DecodeError& e) {
            throw VaultError::manifestUnreadable(manifestPath.string(), e.what());
        }
        if (manifest.isFromNewerFormat()) throw VaultError::formatTooNew(manifest.formatVersion, vaultFormatVersion);
    } else {
        manifest = VaultManifest{Uuid::random(), "Orvel Vault", vaultFormatVersion, std::string(briefVersion), now, now};
    }

    try {
        files::createPrivateDirectory(location.quarantineDirectory());
    } catch (const files::FileError& e) {
        throw VaultError::directoryUnavailable(directory.string(), e.reason());
    }

    const auto storePath = location.storeURL();
    std::optional<fs::path> quarantined;
    if (fresh && pathExists(storePath)) {
        try {
            quarantined = quarantineStore(location, now);
        } catch (const files::FileError& e) {
            throw VaultError::storeUnavailable("An earlier record store is in the way and could not be moved into "
                                               "quarantine: " +
                                               e.reason() + ".");
        }
    }

    std::shared_ptr<VaultStore> store;
    try {
        if (!pathExists(storePath)) createPrivateFile(storePath);
        store = VaultStore::open(storePath);
    } catch (const OrvelError& e) {
        throw VaultError::storeUnavailable(e.what());
    }

    manifest.lastOpenedAt = now;
    try {
        // Indented: the owner may read or restore it by hand.
        files::writeFileAtomically(manifestPath, encode(manifest).dump(2) + "\n");
    } catch (const files::FileError& e) {
        throw VaultError::directoryUnavailable(directory.string(), e.reason());
    }
    return OpenedVault{location, manifest, std::move(store), quarantined};
}

}  // namespace orvel
