#include "OrvelHost/Vault/VaultOpener.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelHost/Support/FileLock.h"
#include "OrvelHost/Support/Files.h"
#include "OrvelHost/Vault/VaultQuarantine.h"

namespace orvel {

namespace {

namespace fs = std::filesystem;

// How long opening waits for another process that is opening the same Vault.
constexpr std::chrono::seconds openingPatience{30};

fs::file_type typeOf(const fs::path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type();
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

// The manifest as read: the record, and the JSON it came from, whose keys
// this build does not know are kept when it is written back.
struct ReadManifest {
    VaultManifest manifest;
    Json original;
    bool lacksIdentifier = false;
};

std::optional<ReadManifest> readManifest(const VaultLocation& location) {
    const auto path = location.manifestURL();
    std::optional<std::string> text;
    try {
        text = files::readFile(path);
    } catch (const files::FileError& e) {
        throw VaultError::manifestUnreadable(path.string(), e.reason());
    }
    if (!text) return std::nullopt;
    ReadManifest read;
    try {
        read.original = parseJson(*text);
        read.manifest = decode<VaultManifest>(read.original);
    } catch (const DecodeError& e) {
        throw VaultError::manifestUnreadable(path.string(), e.what());
    }
    read.lacksIdentifier = !Decoder(read.original).contains("vaultID");
    return read;
}

// Builds write the mark only as true, and only builds that keep companies
// from the start know the key: a Vault that carries it at all, whatever its
// value became since (edited by hand, say), did not predate the mark.
bool carriesOfficesMark(const Json& manifest) {
    return manifest.is_object() && manifest.contains(officesStoredFromTheStartKey);
}

void writeManifest(const VaultLocation& location, const VaultManifest& manifest, Json original) {
    if (!original.is_object()) original = Json::object();
    const Json encoded = encode(manifest);
    for (const auto& [key, value] : encoded.items()) original[key] = value;
    // Indented: the owner may read or restore it by hand.
    files::writeFileAtomically(location.manifestURL(), original.dump(2) + "\n");
}

files::FileLock takeOpeningLock(const VaultLocation& location) {
    const auto& directory = location.directory;
    auto lock = [&] {
        try {
            return files::FileLock::acquire(directory / ".vault.lock", openingPatience);
        } catch (const files::FileError& e) {
            throw VaultError::directoryUnavailable(directory.string(),
                                                   e.path().filename().string() + ": " + e.reason());
        }
    }();
    if (!lock)
        throw VaultError::storeBusy("Another Orvel has been opening this Vault for more than " +
                                    std::to_string(openingPatience.count()) + " seconds.");
    return std::move(*lock);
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

    // One opener at a time, across processes: deciding that the Vault is new
    // and making it must not interleave with another opener doing the same.
    const auto lock = takeOpeningLock(location);

    // The manifest decides everything else, so it is read before any change.
    auto read = readManifest(location);
    if (read && read->manifest.isFromNewerFormat())
        throw VaultError::formatTooNew(read->manifest.formatVersion, vaultFormatVersion);
    const bool fresh = !read.has_value();

    const auto storePath = location.storeURL();
    std::optional<fs::path> quarantined;
    try {
        quarantined = vaultquarantine::finishInterruptedMove(location);
    } catch (const files::FileError& e) {
        throw VaultError::storeUnavailable("An earlier move into quarantine could not be finished: " +
                                           std::string(e.what()) + ".");
    }
    if (fresh && typeOf(storePath) != fs::file_type::not_found) {
        try {
            quarantined = vaultquarantine::moveStore(location, now);
        } catch (const files::FileError& e) {
            throw VaultError::storeUnavailable("An earlier record store is in the way and could not be moved into "
                                               "quarantine: " +
                                               std::string(e.what()) + ".");
        }
    }

    const auto storeType = typeOf(storePath);
    if (storeType == fs::file_type::not_found) {
        // SQLite would throw away a log it found beside a new, empty store.
        if (auto log = vaultquarantine::leftoverLog(location))
            throw VaultError::storeUnavailable(log->string() + " is there without its record store and may hold "
                                               "records; no new store is made beside it.");
        // A new Vault's store is made before its manifest, so a manifest
        // without a store is a Vault whose records went missing (deleted,
        // a copy that failed), never one left half made. An empty store in
        // their place would hide the loss and meet the records if they came
        // back.
        if (!fresh) throw VaultError::storeMissing(storePath.string());
    } else if (storeType != fs::file_type::regular) {
        throw VaultError::storeUnavailable(storePath.string() + " is not a regular file.");
    }

    std::shared_ptr<VaultStore> store;
    try {
        if (storeType == fs::file_type::not_found) createPrivateFile(storePath);
        store = VaultStore::open(storePath);
    } catch (const SqliteError& e) {
        if (e.isBusy()) throw VaultError::storeBusy(e.what());
        throw VaultError::storeUnavailable(e.what());
    } catch (const OrvelError& e) {
        throw VaultError::storeUnavailable(e.what());
    }

    VaultManifest manifest;
    if (fresh) {
        manifest =
            VaultManifest{Uuid::random(), "Orvel Vault", vaultFormatVersion, std::string(briefVersion), now, now};
    } else {
        manifest = read->manifest;
        manifest.lastOpenedAt = now;
    }
    // A Vault made here keeps its companies from the start; the mark travels
    // with the Vault when it is copied or restored beside other settings.
    const Json original = fresh ? Json{{std::string(officesStoredFromTheStartKey), true}} : read->original;
    try {
        writeManifest(location, manifest, original);
    } catch (const files::FileError& e) {
        // A Vault without its manifest, or whose new identifier did not
        // stick, is not open; one that only could not note the time (on a
        // full disk, say) is, and can still be read.
        if (fresh || read->lacksIdentifier) throw VaultError::directoryUnavailable(directory.string(), e.reason());
        manifest.lastOpenedAt = read->manifest.lastOpenedAt;
    }
    return OpenedVault{location, manifest, std::move(store), quarantined, carriesOfficesMark(original)};
}

void markOfficesStoredFromTheStart(const VaultLocation& location) {
    const auto lock = takeOpeningLock(location);
    auto read = readManifest(location);
    if (!read || carriesOfficesMark(read->original) || !read->original.is_object()) return;
    read->original[std::string(officesStoredFromTheStartKey)] = true;
    try {
        files::writeFileAtomically(location.manifestURL(), read->original.dump(2) + "\n");
    } catch (const files::FileError& e) {
        throw VaultError::directoryUnavailable(location.directory.string(), e.reason());
    }
}

}  // namespace orvel
