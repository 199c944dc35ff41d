#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "Support/FixedClock.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::FixedClock;
using testing::TemporaryDirectory;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

VaultManifest manifestOnDisk(const VaultLocation& location) {
    return decodeJson<VaultManifest>(readAll(location.manifestURL()));
}

void addJournalRow(VaultStore& store) {
    store.database()->transaction([](SqliteConnection& c) {
        c.execute("INSERT INTO journal (id, kind, occurred_at, body) VALUES (?, ?, ?, ?)", {"E1", "system", 0, "{}"});
    });
}

VaultError openFailure(const VaultLocation& location, const Clock& clock) {
    try {
        openVault(location, clock);
    } catch (const VaultError& error) {
        return error;
    }
    ADD_FAILURE() << "the Vault opened";
    return VaultError::syncUnavailable("");
}

class VaultOpenerTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    VaultLocation location{temp / "data" / "orvel"};
    FixedClock clock{at("2026-12-16T09:30:00Z")};
};

TEST_F(VaultOpenerTest, FreshVaultIsPrivateWithANewManifest) {
    auto vault = openVault(location, clock);

    EXPECT_EQ(vault.manifest.displayName, "Orvel Vault");
    EXPECT_EQ(vault.manifest.formatVersion, 1);
    EXPECT_EQ(vault.manifest.briefVersion, "v0.3");
    EXPECT_EQ(vault.manifest.createdAt, clock.now());
    EXPECT_EQ(vault.manifest.lastOpenedAt, clock.now());
    EXPECT_EQ(manifestOnDisk(location), vault.manifest);
    EXPECT_FALSE(vault.quarantinedStore);
    // Made only when something is set aside.
    EXPECT_FALSE(fs::exists(location.quarantineDirectory()));
    EXPECT_EQ(vault.store->database()->journalMode(), "wal");

    EXPECT_EQ(mode(temp / "data"), 0700u);
    EXPECT_EQ(mode(location.directory), 0700u);
    EXPECT_EQ(mode(location.manifestURL()), 0600u);
    EXPECT_EQ(mode(location.storeURL()), 0600u);
}

TEST_F(VaultOpenerTest, ReopeningKeepsIdentityAndRecordsAndUpdatesLastOpened) {
    auto first = openVault(location, clock);
    addJournalRow(*first.store);
    first.store.reset();

    clock.advance(3600);
    auto second = openVault(location, clock);
    EXPECT_EQ(second.manifest.vaultID, first.manifest.vaultID);
    EXPECT_EQ(second.manifest.createdAt, first.manifest.createdAt);
    EXPECT_EQ(second.manifest.lastOpenedAt, clock.now());
    EXPECT_EQ(manifestOnDisk(location).lastOpenedAt, clock.now());
    EXPECT_EQ(second.store->journalEventCount(), 1);
    EXPECT_FALSE(second.quarantinedStore);
}

TEST_F(VaultOpenerTest, ManifestWithoutIdentifierGetsOneThatSticks) {
    fs::create_directories(location.directory);
    writeAll(location.manifestURL(), R"({"formatVersion": 1, "createdAt": "2026-01-02T03:04:05.000000Z"})");

    auto first = openVault(location, clock);
    EXPECT_EQ(first.manifest.displayName, "Orvel Vault");
    EXPECT_EQ(first.manifest.createdAt, at("2026-01-02T03:04:05Z"));
    EXPECT_EQ(manifestOnDisk(location).vaultID, first.manifest.vaultID);

    clock.advance(60);
    EXPECT_EQ(openVault(location, clock).manifest.vaultID, first.manifest.vaultID);
}

TEST_F(VaultOpenerTest, UnreadableManifestChangesNothingAndAFreshVaultQuarantinesTheOldStore) {
    auto original = openVault(location, clock);
    addJournalRow(*original.store);
    original.store.reset();
    writeAll(location.manifestURL(), "{ not json");
    const auto storeBytes = readAll(location.storeURL());

    auto error = openFailure(location, clock);
    EXPECT_EQ(error.kind(), VaultError::Case::manifestUnreadable);
    EXPECT_NE(error.summary().find(location.manifestURL().string()), std::string::npos);
    EXPECT_EQ(readAll(location.manifestURL()), "{ not json");
    EXPECT_EQ(readAll(location.storeURL()), storeBytes);

    // The owner moves the manifest aside, as the recovery sentence says.
    fs::rename(location.manifestURL(), temp / "vault.json.old");
    clock.advance(60);
    auto fresh = openVault(location, clock);
    EXPECT_NE(fresh.manifest.vaultID, original.manifest.vaultID);
    EXPECT_EQ(fresh.store->journalEventCount(), 0);
    ASSERT_TRUE(fresh.quarantinedStore);
    EXPECT_EQ(fresh.quarantinedStore->parent_path(), location.quarantineDirectory());
    EXPECT_EQ(fresh.quarantinedStore->filename(), "records.2026-12-16T09-31-00Z.store");
    EXPECT_EQ(mode(location.quarantineDirectory()), 0700u);

    // The earlier store opens where it was put, with its records.
    auto kept = VaultStore::open(*fresh.quarantinedStore);
    EXPECT_EQ(kept->journalEventCount(), 1);
}

TEST_F(VaultOpenerTest, NewerFormatIsRefusedAndLeftUnchanged) {
    fs::create_directories(location.directory);
    const std::string manifest =
        R"({"vaultID": "00000000-0000-0000-0000-000000000001", "formatVersion": 2, "createdAt": "2026-01-02T03:04:05Z"})";
    writeAll(location.manifestURL(), manifest);

    EXPECT_EQ(openFailure(location, clock), VaultError::formatTooNew(2, 1));
    EXPECT_EQ(readAll(location.manifestURL()), manifest);
    EXPECT_FALSE(fs::exists(location.storeURL()));
    EXPECT_FALSE(fs::exists(location.quarantineDirectory()));
}

TEST_F(VaultOpenerTest, UnreachableDirectoryIsReported) {
    writeAll(temp / "file", "in the way");
    VaultLocation blocked(temp / "file" / "orvel");

    auto error = openFailure(blocked, clock);
    EXPECT_EQ(error.kind(), VaultError::Case::directoryUnavailable);
    EXPECT_EQ(error, VaultError::directoryUnavailable(blocked.directory.string(), "Not a directory"));
}

TEST_F(VaultOpenerTest, StoreThatDoesNotOpenIsReportedAndKept) {
    openVault(location, clock);
    const std::string garbage(8192, 'x');
    writeAll(location.storeURL(), garbage);
    const auto manifestBefore = readAll(location.manifestURL());

    EXPECT_EQ(openFailure(location, clock).kind(), VaultError::Case::storeUnavailable);
    EXPECT_EQ(readAll(location.storeURL()), garbage);
    EXPECT_EQ(readAll(location.manifestURL()), manifestBefore);
}

}  // namespace
}  // namespace orvel
