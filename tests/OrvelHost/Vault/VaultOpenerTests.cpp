/*
 * Checks how openVault treats a Vault directory that is new, reopened, incomplete, damaged, too
 * new or not writable. The fixture supplies a fresh temporary directory, a location inside it and
 * a clock that moves when a test advances it. Tests build a state by writing or moving the
 * manifest and store files directly, open the Vault, then compare the returned value with what is
 * on disk. Refusals go through openFailure, which hands back the VaultError for comparison. A test
 * that keeps an opened vault resets its store before moving or reading the store file, so that the
 * connection has let go of it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "ChildProcess.h"
#include "FailingFileStep.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "Support/FixedClock.h"
#include "Support/FileContents.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::FixedClock;
using testing::readAll;
using testing::TemporaryDirectory;
using testing::writeAll;

// The struct starts zeroed, so a path that can't be read gives mode 0, which matches none of the
// modes expected here.
unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Reads the file afresh, so a test can tell a manifest that was written from one that was just
// returned by openVault.
VaultManifest manifestOnDisk(const VaultLocation& location) {
    return decodeJson<VaultManifest>(readAll(location.manifestURL()));
}

// Goes round the journal repository with a bare body. The tests use the row as a mark that is
// counted, to tell the earlier store from a new one; they never decode it.
void addJournalRow(VaultStore& store) {
    store.database()->transaction([](SqliteConnection& c) {
        c.execute("INSERT INTO journal (id, kind, occurred_at, body) VALUES (?, ?, ?, ?)", {"E1", "system", 0, "{}"});
    });
}

// An open that succeeds is recorded as a failure, and the error then returned is of a kind no test
// here expects, so the caller's own comparison fails too. Exceptions of other types pass through.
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
    // Declared before location, which is built from it; members are initialised in the order they
    // are declared.
    TemporaryDirectory temp;
    // Two levels deep with neither level made yet, so that a first open has to create both, and
    // the modes of both can be checked.
    VaultLocation location{temp / "data" / "orvel"};
    FixedClock clock{at("2026-12-16T09:30:00Z")};
};

TEST_F(VaultOpenerTest, FreshVaultIsPrivateWithANewManifest) {
    auto vault = openVault(location, clock);

    EXPECT_EQ(vault.manifest.displayName, "Orvel Vault");
    EXPECT_EQ(vault.manifest.formatVersion, 1);
    EXPECT_EQ(vault.manifest.briefVersion, "v0.3");
    // The clock does not move by itself, so the times can be compared exactly, with no tolerance.
    EXPECT_EQ(vault.manifest.createdAt, clock.now());
    EXPECT_EQ(vault.manifest.lastOpenedAt, clock.now());
    EXPECT_EQ(manifestOnDisk(location), vault.manifest);
    EXPECT_FALSE(vault.quarantinedStore);
    // Made only when something is set aside.
    EXPECT_FALSE(fs::exists(location.quarantineDirectory()));
    EXPECT_EQ(vault.store->database()->journalMode(), "wal");

    // The parent directory is checked as well, since the opener made it too. Directories are open
    // to the owner alone, and so are the two files.
    EXPECT_EQ(mode(temp / "data"), 0700u);
    EXPECT_EQ(mode(location.directory), 0700u);
    EXPECT_EQ(mode(location.manifestURL()), 0600u);
    EXPECT_EQ(mode(location.storeURL()), 0600u);
}

TEST_F(VaultOpenerTest, ReopeningKeepsIdentityAndRecordsAndUpdatesLastOpened) {
    auto first = openVault(location, clock);
    addJournalRow(*first.store);
    // Closes the first connection, so that the count after reopening comes from the file.
    first.store.reset();

    // An hour later, at 10:30:00, the last opening must move while the creation time stays at
    // 09:30:00.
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
    openVault(location, clock);  // the store the manifest belongs with
    // Replaces the manifest with one that has neither vaultID nor displayName. The name falls back
    // to the default, the creation time is kept, and an identifier is made up.
    writeAll(location.manifestURL(), R"({"formatVersion": 1, "createdAt": "2026-01-02T03:04:05.000000Z"})");

    auto first = openVault(location, clock);
    EXPECT_EQ(first.manifest.displayName, "Orvel Vault");
    EXPECT_EQ(first.manifest.createdAt, at("2026-01-02T03:04:05Z"));
    // The new identifier must reach the disk during this same open. If it were just returned, the
    // next open would make another and the Vault would change identity each time.
    EXPECT_EQ(manifestOnDisk(location).vaultID, first.manifest.vaultID);

    clock.advance(60);
    EXPECT_EQ(openVault(location, clock).manifest.vaultID, first.manifest.vaultID);
}

TEST_F(VaultOpenerTest, UnreadableManifestChangesNothingAndAFreshVaultQuarantinesTheOldStore) {
    auto original = openVault(location, clock);
    addJournalRow(*original.store);
    original.store.reset();
    writeAll(location.manifestURL(), "{ not json");
    // Taken once the store is closed, so a difference after the refused open could come from that
    // open alone.
    const auto storeBytes = readAll(location.storeURL());

    auto error = openFailure(location, clock);
    EXPECT_EQ(error.kind(), VaultError::Case::manifestUnreadable);
    EXPECT_NE(error.summary().find(location.manifestURL().string()), std::string::npos);
    EXPECT_EQ(readAll(location.manifestURL()), "{ not json");
    EXPECT_EQ(readAll(location.storeURL()), storeBytes);

    // The owner moves the manifest aside, as the recovery sentence says.
    fs::rename(location.manifestURL(), temp / "vault.json.old");
    // The clock now stands at 09:31:00, which is the time in the quarantined file's name, with
    // hyphens in place of colons.
    clock.advance(60);
    auto fresh = openVault(location, clock);
    // Without a manifest the old store can't be tied to the new identity, so it is set aside with
    // its row instead of being taken over: the fresh store counts 0 and the quarantined one 1.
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
    // One format above the 1 this build writes. There is no store beside it either, so getting
    // formatTooNew shows that the version is judged before the missing store.
    const std::string manifest =
        R"({"vaultID": "00000000-0000-0000-0000-000000000001", "formatVersion": 2, "createdAt": "2026-01-02T03:04:05Z"})";
    writeAll(location.manifestURL(), manifest);

    EXPECT_EQ(openFailure(location, clock), VaultError::formatTooNew(2, 1));
    EXPECT_EQ(readAll(location.manifestURL()), manifest);
    EXPECT_FALSE(fs::exists(location.storeURL()));
    EXPECT_FALSE(fs::exists(location.quarantineDirectory()));
}

TEST_F(VaultOpenerTest, UnreachableDirectoryIsReported) {
    // A regular file stands where a parent directory is needed, so the system refuses with "Not a
    // directory", and that text is carried into the error.
    writeAll(temp / "file", "in the way");
    VaultLocation blocked(temp / "file" / "orvel");

    auto error = openFailure(blocked, clock);
    EXPECT_EQ(error.kind(), VaultError::Case::directoryUnavailable);
    EXPECT_EQ(error, VaultError::directoryUnavailable(blocked.directory.string(), "Not a directory"));
}

TEST_F(VaultOpenerTest, StoreThatDoesNotOpenIsReportedAndKept) {
    openVault(location, clock);
    // Long enough to hold a database header, but with content that isn't one. Since the manifest
    // is present, the store counts as the Vault's own and stays where it is rather than going to
    // quarantine.
    const std::string garbage(8192, 'x');
    writeAll(location.storeURL(), garbage);
    const auto manifestBefore = readAll(location.manifestURL());

    EXPECT_EQ(openFailure(location, clock).kind(), VaultError::Case::storeUnavailable);
    EXPECT_EQ(readAll(location.storeURL()), garbage);
    EXPECT_EQ(readAll(location.manifestURL()), manifestBefore);
}

TEST_F(VaultOpenerTest, AManifestWhoseStoreHasGoneIsRefusedUntilTheStoreIsBack) {
    auto original = openVault(location, clock);
    addJournalRow(*original.store);
    // Closing comes before the move. When the last connection closes, SQLite normally folds the
    // write-ahead log into the store and removes it, so the one file renamed here carries the row.
    original.store.reset();
    fs::rename(location.storeURL(), temp / "records.store.copy");
    const auto manifestBefore = readAll(location.manifestURL());

    auto error = openFailure(location, clock);
    EXPECT_EQ(error, VaultError::storeMissing(location.storeURL().string()));
    EXPECT_NE(error.recoveryAction()->find("Nothing has been deleted"), std::string::npos);
    // An empty store made here would let the next open succeed with no records, hiding that the
    // real one is missing.
    EXPECT_FALSE(fs::exists(location.storeURL()));
    EXPECT_EQ(readAll(location.manifestURL()), manifestBefore);
    EXPECT_FALSE(fs::exists(location.quarantineDirectory()));

    // Restored, the store opens with its records under the same identity.
    fs::rename(temp / "records.store.copy", location.storeURL());
    auto restored = openVault(location, clock);
    EXPECT_EQ(restored.manifest.vaultID, original.manifest.vaultID);
    EXPECT_EQ(restored.store->journalEventCount(), 1);
    // Closed before its file is removed, so that no write-ahead log stays behind. A log without
    // its store makes the opener refuse instead of starting a new Vault.
    restored.store.reset();

    // Or, with the manifest moved aside, a new Vault starts.
    fs::remove(location.storeURL());
    fs::rename(location.manifestURL(), temp / "vault.json.old");
    auto fresh = openVault(location, clock);
    EXPECT_NE(fresh.manifest.vaultID, original.manifest.vaultID);
    EXPECT_EQ(fresh.store->journalEventCount(), 0);
}

TEST_F(VaultOpenerTest, AVaultCutShortBeforeItsManifestIsFinishedByTheNextOpen) {
    {
        // Fails the write of the manifest for as long as this object lives. The store is made
        // before the manifest, so the open stops with one and not the other.
        testing::FailingFileStep crash("write", "vault.json", "No space left on device");
        // The error itself is not examined, but openFailure still fails the test if the Vault
        // opens.
        openFailure(location, clock);
    }
    ASSERT_TRUE(fs::exists(location.storeURL()));
    ASSERT_FALSE(fs::exists(location.manifestURL()));

    auto vault = openVault(location, clock);
    EXPECT_EQ(manifestOnDisk(location), vault.manifest);
    EXPECT_EQ(vault.store->journalEventCount(), 0);
}

TEST_F(VaultOpenerTest, AFullDiskStillOpensTheVaultButCannotMakeOne) {
    openVault(location, clock);
    const auto manifestBefore = readAll(location.manifestURL());
    // The time on disk before the disk fills. The open an hour later can't record its own time, so
    // it must return this one and not the clock's.
    const auto openedFirst = manifestOnDisk(location).lastOpenedAt;
    clock.advance(3600);
    {
        // An existing Vault with an identifier loses just the update of its last opening when this
        // write fails, so the open goes on. The two cases further down depend on the write and are
        // refused.
        testing::FailingFileStep full("write", "vault.json", "No space left on device");
        auto vault = openVault(location, clock);
        EXPECT_EQ(vault.manifest.lastOpenedAt, openedFirst);
        EXPECT_EQ(vault.store->journalEventCount(), 0);
        EXPECT_EQ(readAll(location.manifestURL()), manifestBefore);

        // A new identifier that cannot be written would not stick, and a new
        // Vault needs its manifest.
        writeAll(location.manifestURL(), R"({"formatVersion": 1, "createdAt": "2026-01-02T03:04:05Z"})");
        EXPECT_EQ(openFailure(location, clock),
                  VaultError::directoryUnavailable(location.directory.string(), "No space left on device"));
        VaultLocation elsewhere(temp / "new");
        EXPECT_EQ(openFailure(elsewhere, clock),
                  VaultError::directoryUnavailable(elsewhere.directory.string(), "No space left on device"));
    }
}

TEST_F(VaultOpenerTest, RewritingTheManifestKeepsKeysThisBuildDoesNotKnow) {
    openVault(location, clock);  // the store the manifest belongs with
    writeAll(location.manifestURL(), R"({"vaultID": "00000000-0000-0000-0000-000000000001", "formatVersion": 1,
        "createdAt": "2026-01-02T03:04:05Z", "syncZone": {"name": "home", "since": 3}})");

    openVault(location, clock);
    const auto written = parseJson(readAll(location.manifestURL()));
    // Compared as parsed JSON, so spacing and the layout of the file don't matter, while the
    // nested values do.
    EXPECT_EQ(written["syncZone"], parseJson(R"({"name": "home", "since": 3})"));
    // The manifest had no lastOpenedAt, so finding one proves the file was rewritten and that
    // syncZone came through that rewriting.
    EXPECT_EQ(decode<VaultManifest>(written).lastOpenedAt, clock.now());
}

// This build writes the companies mark only as true, so a manifest that
// carries the key at all was written by a build that keeps companies from
// the start, whatever the value became since: only a Vault without the key
// predates the mark and gets the legacy seed.
TEST_F(VaultOpenerTest, AnyOfficesMarkButAMissingOneMeansStoredFromTheStart) {
    // Also makes the store that the hand-written manifests in the loop need; without it those
    // opens would be refused as missing their store.
    EXPECT_TRUE(openVault(location, clock).officesStoredFromTheStart) << "a fresh Vault";
    struct Case {
        const char* mark;  // the key's JSON value, or nothing for no key
        bool storedFromTheStart;
    };
    // Beyond true and false, the values include a string, null, a number and an object, so the
    // answer has to come from the key being there and not from reading its value.
    for (const auto& [mark, storedFromTheStart] : {Case{nullptr, false}, Case{"true", true}, Case{"false", true},
                                                   Case{R"("true")", true}, Case{"null", true}, Case{"1", true},
                                                   Case{"{}", true}}) {
        SCOPED_TRACE(mark ? mark : "no key");
        std::string manifest = R"({"vaultID": "00000000-0000-0000-0000-000000000001", "formatVersion": 1,
            "createdAt": "2026-01-02T03:04:05Z")";
        // The text is still without its closing brace here, so the key can be added as a last
        // member; the brace follows when the file is written.
        if (mark) manifest += std::string(R"(, "officesStoredFromTheStart": )") + mark;
        writeAll(location.manifestURL(), manifest + "}");
        EXPECT_EQ(openVault(location, clock).officesStoredFromTheStart, storedFromTheStart);
        // Marking leaves a mark already there as it was, and adds it where missing.
        markOfficesStoredFromTheStart(location);
        const auto written = parseJson(readAll(location.manifestURL()));
        // With no key the mark is added as true. With false it must still read false, so marking
        // never overwrites.
        EXPECT_EQ(written["officesStoredFromTheStart"], parseJson(mark ? mark : "true"));
        // For the case without a key the answer has now turned from false to true; for the others
        // it stays true.
        EXPECT_TRUE(openVault(location, clock).officesStoredFromTheStart);
    }
}

TEST_F(VaultOpenerTest, AManifestThatIsNotARegularFileIsRefusedAtOnce) {
    fs::create_directories(location.directory);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // Reading these as if they were files would go wrong in different ways: opening a pipe waits
    // for a writer, the device never comes to an end, and a directory can't be read as a file. The
    // type has to be checked before any content is read, or the test would hang.
    const std::vector<Case> cases = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left. It takes away the link and not the device it points
        // to, and does nothing when the path is empty, as in the first round.
        fs::remove(location.manifestURL());
        c.make(location.manifestURL());
        EXPECT_EQ(openFailure(location, clock),
                  VaultError::manifestUnreadable(location.manifestURL().string(), "Not a regular file"));
    }
    EXPECT_FALSE(fs::exists(location.storeURL()));
}

// Takes away the power to write files regardless of their mode, which the
// tests have when they run as root. False when that is not allowed.
bool dropFileAccessOverride() {
    if (::geteuid() != 0) return true;
    // Version 3 of this interface passes the capabilities as two 32-bit words, hence the array of
    // two. The 0 is the process id and means the caller.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // The quotient picks the word and the remainder the bit: CAP_FOWNER is 3, so it is bit 3 of
    // word 0. Just the effective set is reduced, which is the one the kernel consults for file
    // access.
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST_F(VaultOpenerTest, AStoreThatCanOnlyBeReadIsRefusedWithTheReason) {
    openVault(location, clock);
    // Replaces the whole mode, leaving 0400.
    fs::permissions(location.storeURL(), fs::perms::owner_read);

    // Runs in a child process because the capabilities given up would stay lost for the tests that
    // follow. Exit code 2 says they could not be given up, and nothing is reported in that case.
    testing::ChildProcess opener([&](int fd) {
        if (!dropFileAccessOverride()) return 2;
        try {
            openVault(location, clock);
            testing::reportLine(fd, "opened");
        } catch (const VaultError& error) {
            testing::reportLine(fd, error.summary());
        }
        return 0;
    });
    const auto line = opener.nextLine();
    if (opener.wait() == 2) GTEST_SKIP() << "cannot give up the power to write read-only files here";
    // The child sends back text and not the error object, so the summaries are compared. The
    // reason has to say that reading works and writing does not.
    EXPECT_EQ(line, VaultError::storeUnavailable(location.storeURL().string() +
                                                 " can be read but not written (Permission denied)")
                        .summary());
}

}  // namespace
}  // namespace orvel
