// Setting an earlier record store aside: its write-ahead log goes with it,
// whatever stops the move half-way.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ChildProcess.h"
#include "FailingFileStep.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Vocabulary/VaultError.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"
#include "Support/FileContents.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::ChildProcess;
using testing::FixedClock;
using testing::readAll;
using testing::reportLine;
using testing::TemporaryDirectory;

// Appends to the whole name, as SQLite does for its side files: records.store becomes
// records.store-wal. Replacing the extension would give another name.
fs::path withSuffix(const fs::path& file, const std::string& suffix) { return file.string() + suffix; }

// Archived notes are included. A set is returned, so comparisons don't depend on the order of the
// listing.
std::set<std::string> noteIDs(VaultStore& store) {
    std::set<std::string> ids;
    for (const auto& note : store.notes()->notes(true)) ids.insert(note.id.rawValue);
    return ids;
}

class VaultQuarantineTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    VaultLocation location{temp / "Vault"};
    FixedClock clock{at("2026-12-16T09:30:00Z")};
    // The ids the writer reported, against which the quarantined store is compared.
    std::set<std::string> saved;

    // A writer saves notes and is killed, leaving them in the store's
    // write-ahead log; then the manifest goes, so that the next open makes a
    // fresh Vault and sets the store aside.
    void SetUp() override {
        // The writer has to be a process of its own that is killed. An orderly close would let
        // SQLite fold the log into the store and delete it, and there would be no log to move.
        ChildProcess writer([this](int fd) -> int {
            auto vault = openVault(location, clock);
            for (int i = 0; i < 20; ++i) {
                auto note = testing::sampleNote("Kept", "note " + std::to_string(i));
                note.id = NoteID("kept-" + std::to_string(i));
                vault.store->notes()->save(note);
                // Reported after the save has returned, so an id in saved stands for a note that
                // was stored.
                reportLine(fd, note.id.rawValue);
            }
            reportLine(fd, "done");
            // Keeps the vault open until the kill; returning would close it.
            for (;;) ::pause();
        });
        // Also ends when the child stops without saying "done", since there is then no further
        // line; the check for 20 ids catches that.
        for (auto line = writer.nextLine(); line && *line != "done"; line = writer.nextLine()) saved.insert(*line);
        writer.kill();
        ASSERT_EQ(saved.size(), 20u);
        ASSERT_TRUE(fs::exists(withSuffix(location.storeURL(), "-wal")));
        fs::rename(location.manifestURL(), temp / "vault.json.old");
        // The next open happens at 09:31:00, the time that shows in the quarantine names below.
        clock.advance(60);
    }

    // Every note saved is in the store set aside, and nothing of it is left
    // in the Vault directory.
    void expectKeptIn(const std::optional<fs::path>& quarantined) {
        // Leaves this helper before the empty value is used.
        ASSERT_TRUE(quarantined);
        // Opening the store where it was put reads the log beside it too, so notes that were still
        // in the log are found only if it came along under the matching name.
        EXPECT_EQ(noteIDs(*VaultStore::open(*quarantined)), saved);
        EXPECT_FALSE(fs::exists(location.quarantineDirectory() / ".moving"));
    }
};

TEST_F(VaultQuarantineTest, TheStoreMovesWithItsLogUnderANameFreeForAllThree) {
    // Someone else's file holds the name the log would take.
    fs::create_directories(location.quarantineDirectory());
    // The store's own name is free and just its log's name is taken. Testing the store's name
    // alone would pick it and then run into this file, so the whole set moves on to the name with
    // -2.
    const auto taken = location.quarantineDirectory() / "records.2026-12-16T09-31-00Z.store-wal";
    std::ofstream(taken) << "not ours";

    auto fresh = openVault(location, clock);
    EXPECT_EQ(fresh.quarantinedStore->filename(), "records.2026-12-16T09-31-00Z-2.store");
    EXPECT_EQ(readAll(taken), "not ours");
    EXPECT_TRUE(noteIDs(*fresh.store).empty());
    fresh.store.reset();
    expectKeptIn(fresh.quarantinedStore);
}

TEST_F(VaultQuarantineTest, AMoveCutShortByACrashIsFinishedByTheNextOpen) {
    // The hook is set in the child, so it dies with it and the open that follows in this process
    // runs without it.
    ChildProcess opener([this](int) {
        // Dies the moment the log is to follow the store.
        files::setFaultHookForTesting([](std::string_view step, const fs::path& path) {
            // SIGKILL can't be caught, so no clean-up runs and the files stay as the first rename
            // left them.
            if (step == "rename" && path.string().ends_with("-wal")) ::raise(SIGKILL);
        });
        openVault(location, clock);
        return 0;
    });
    // wait reports death by a signal as 128 plus its number, here 128 + 9 = 137.
    ASSERT_EQ(opener.wait(), 128 + SIGKILL);
    // Confirms the half-way state the test is about: the store has gone from its place and its log
    // has not.
    ASSERT_FALSE(fs::exists(location.storeURL()));
    ASSERT_TRUE(fs::exists(withSuffix(location.storeURL(), "-wal")));

    auto fresh = openVault(location, clock);
    EXPECT_TRUE(noteIDs(*fresh.store).empty());
    fresh.store.reset();
    expectKeptIn(fresh.quarantinedStore);
}

TEST_F(VaultQuarantineTest, AMoveThatFailsPartWayIsUndone) {
    // Kept to show afterwards that the log is back with the same bytes, not just under the same
    // name.
    const auto wal = readAll(withSuffix(location.storeURL(), "-wal"));
    {
        // The rename of the -shm file is the one that fails. What had been moved before it has to
        // be put back, or the store and its log would end up in different places.
        testing::FailingFileStep failing("rename", "-shm", "Input/output error");
        try {
            openVault(location, clock);
            ADD_FAILURE() << "the Vault opened";
        } catch (const VaultError& error) {
            EXPECT_EQ(error.kind(), VaultError::Case::storeUnavailable);
            EXPECT_NE(error.summary().find("Input/output error"), std::string::npos) << error.summary();
        }
    }
    EXPECT_EQ(readAll(withSuffix(location.storeURL(), "-wal")), wal);
    EXPECT_TRUE(fs::exists(withSuffix(location.storeURL(), "-shm")));
    // Any entry counts as a failure, the .moving folder included. The quarantine directory itself
    // may stay, and has to, as the iterator throws when there is none.
    for (const auto& entry : fs::directory_iterator(location.quarantineDirectory()))
        ADD_FAILURE() << "left in quarantine: " << entry.path();
    // A manifest written here would make the next open take the old store for its own instead of
    // setting it aside.
    EXPECT_FALSE(fs::exists(location.manifestURL()));

    // The next try, with nothing failing, moves all three.
    expectKeptIn(openVault(location, clock).quarantinedStore);
}

TEST_F(VaultQuarantineTest, NoStoreIsMadeBesideALogLeftWithoutOne) {
    // As a move cut short by an earlier build leaves it.
    fs::create_directories(location.quarantineDirectory());
    // Moves the store alone by hand, leaving its log behind. Unlike the crash above, nothing marks
    // this as a move to be finished.
    fs::rename(location.storeURL(), location.quarantineDirectory() / "records.2026-12-16T09-30-00Z.store");
    const auto wal = readAll(withSuffix(location.storeURL(), "-wal"));

    // SQLite finds a log by the store's name, so a new records.store would be paired with the old
    // log, which may hold notes kept nowhere else. The opener refuses instead.
    try {
        openVault(location, clock);
        ADD_FAILURE() << "the Vault opened";
    } catch (const VaultError& error) {
        EXPECT_EQ(error.kind(), VaultError::Case::storeUnavailable);
        EXPECT_NE(error.summary().find("records.store-wal is there without its record store"), std::string::npos)
            << error.summary();
    }
    EXPECT_FALSE(fs::exists(location.storeURL()));
    EXPECT_EQ(readAll(withSuffix(location.storeURL(), "-wal")), wal);
}

TEST(VaultQuarantine, AFileNamedQuarantineOnlyMattersWhenSomethingIsToBeSetAside) {
    TemporaryDirectory temp;
    const VaultLocation location(temp / "Vault");
    FixedClock clock(at("2026-12-16T09:30:00Z"));
    openVault(location, clock);
    // A regular file now stands where the directory would be made.
    std::ofstream(location.quarantineDirectory()) << "in the way";

    // Manifest and store belong together, so nothing needs setting aside and the file is no
    // obstacle.
    EXPECT_NO_THROW(openVault(location, clock));

    // Without its manifest the store has to be set aside, and now the file does stop the open.
    fs::remove(location.manifestURL());
    const auto store = readAll(location.storeURL());
    try {
        openVault(location, clock);
        ADD_FAILURE() << "the Vault opened";
    } catch (const VaultError& error) {
        EXPECT_EQ(error, VaultError::storeUnavailable(
                             "An earlier record store is in the way and could not be moved into quarantine: " +
                             location.quarantineDirectory().string() + ": Not a directory."));
    }
    // A move that could not start must leave the store in place with its bytes unchanged.
    EXPECT_EQ(readAll(location.storeURL()), store);
}

}  // namespace
}  // namespace orvel
