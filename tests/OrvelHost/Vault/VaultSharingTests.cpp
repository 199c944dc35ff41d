// Two processes and one Vault: two starts at once on a fresh Vault, and a
// start while another process is writing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "ChildProcess.h"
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
using testing::ChildProcess;
using testing::readAll;
using testing::reportLine;
using testing::TemporaryDirectory;

TEST(VaultSharing, TwoProcessesStartingOnAFreshVaultShareItAndKeepEverySave) {
    // The seed goes into the trace of every failure, so a failing run's delays can be drawn again;
    // how the system schedules the two processes still varies.
    const auto seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The second start comes a little after the first, while the first may
    // still be making the Vault.
    std::uniform_int_distribution<int> stagger(0, 15000);

    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TemporaryDirectory temp;
        const VaultLocation location(temp / "Vault");
        // A starting gate: nothing is ever written to this pipe, and a read on it returns only at
        // end of file, when no process holds the write end open. Each child therefore closes its
        // own copy first; one kept open would leave both children waiting for ever.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);

        std::vector<std::unique_ptr<ChildProcess>> starts;
        for (int k = 0; k < 2; ++k) {
            // In microseconds, so the second start trails by at most 15 ms. It is drawn in the
            // parent, because a draw made in the child would not advance the parent's generator
            // and later rounds would repeat it.
            const auto delay = static_cast<useconds_t>(k == 0 ? 0 : stagger(random));
            starts.push_back(std::make_unique<ChildProcess>([&, k, delay](int fd) {
                ::close(go[1]);
                char ignored;
                (void)::read(go[0], &ignored, 1);  // returns once the parent closes its end
                ::usleep(delay);
                auto vault = openVault(location, *SystemClock::shared());
                reportLine(fd, "V " + vault.manifest.vaultID.uuidString());
                for (int i = 0; i < 8; ++i) {
                    auto note = testing::sampleNote("Start " + std::to_string(k), "save " + std::to_string(i));
                    // The ids run from p0-0 to p1-7, so the two processes never save over each
                    // other's notes.
                    note.id = NoteID("p" + std::to_string(k) + "-" + std::to_string(i));
                    vault.store->notes()->save(note);
                    // Reported only once the save has returned, so each id the parent collects is
                    // a save the child took as done.
                    reportLine(fd, "N " + note.id.rawValue);
                }
                return 0;
            }));
        }
        ::close(go[0]);
        ::close(go[1]);

        std::set<std::string> identities, saved;
        for (auto& start : starts) {
            for (const auto& line : start->remainingLines())
                (line[0] == 'V' ? identities : saved).insert(line.substr(2));
            EXPECT_EQ(start->wait(), 0);
        }

        auto vault = openVault(location, *SystemClock::shared());
        // Both children's ids fall into one set: had each made a Vault of its own, it would hold
        // two entries.
        EXPECT_EQ(identities, std::set<std::string>{vault.manifest.vaultID.uuidString()});
        // Two children with eight saves each.
        EXPECT_EQ(saved.size(), 16u);
        for (const auto& id : saved) EXPECT_TRUE(vault.store->notes()->note(NoteID(id))) << id;
        EXPECT_FALSE(fs::exists(location.quarantineDirectory())) << "a live store was set aside";
    }
}

// A child that takes the store's write lock and keeps it until killed.
std::unique_ptr<ChildProcess> holdWriteLock(const fs::path& store) {
    auto holder = std::make_unique<ChildProcess>([store](int fd) -> int {
        auto database = SqliteDatabase::open(store, SqliteDatabase::Mode::openExisting);
        database->read([](SqliteConnection& c) {
            // IMMEDIATE takes SQLite's write lock at once, not at the first write. No commit
            // follows, so the lock outlives this callback for as long as the connection stays
            // open.
            c.execute("BEGIN IMMEDIATE");
            c.execute("INSERT INTO journal (id, kind, occurred_at, body) VALUES ('held', 'system', 0, '{}')");
        });
        reportLine(fd, "holding");
        // A handled signal makes pause return, hence the loop; leaving it would close the database
        // and give up the lock.
        for (;;) ::pause();
    });
    // Waiting for this line means the lock is already held when the caller gets the holder.
    if (holder->nextLine() != "holding") throw std::runtime_error("the lock holder did not start");
    return holder;
}

TEST(VaultSharing, AnotherProcessWritingDoesNotStopOpeningAndIsReportedAsBusyNotBroken) {
    TemporaryDirectory temp;
    const VaultLocation location(temp / "Vault");
    testing::FixedClock clock(testing::at("2026-12-16T09:30:00Z"));
    openVault(location, clock);

    {
        // Nothing to change in the store: it opens beside the writer.
        auto holder = holdWriteLock(location.storeURL());
        clock.advance(60);
        auto vault = openVault(location, clock);
        // The holder's row is uncommitted, so this connection must not count it.
        EXPECT_EQ(vault.store->journalEventCount(), 0);
    }

    // An index gone missing must be made again, which needs the write lock.
    VaultStore::open(location.storeURL())->database()->transaction([](SqliteConnection& c) {
        c.execute("DROP INDEX briefs_by_date");
    });
    const auto manifest = readAll(location.manifestURL());
    {
        auto holder = holdWriteLock(location.storeURL());
        clock.advance(60);
        try {
            openVault(location, clock);
            // This records a failure without throwing, so the handler below does not catch it.
            ADD_FAILURE() << "the Vault opened";
        } catch (const VaultError& error) {
            EXPECT_EQ(error.kind(), VaultError::Case::storeBusy) << error.summary();
            EXPECT_EQ(error.recoveryAction(),
                      "Another Orvel is using this Vault. Quit it or wait for it to finish, then reopen Orvel. "
                      "Nothing has been deleted.");
        }
        // The clock has moved on since the copy was taken, so a new time written by the refused
        // opening would show here.
        EXPECT_EQ(readAll(location.manifestURL()), manifest);
    }

    // The holder's block has ended, so the write lock is free and the index can be made.
    auto vault = openVault(location, clock);
    EXPECT_TRUE(vault.store->database()->read([](SqliteConnection& c) {
        return c.integerValue("SELECT 1 FROM sqlite_schema WHERE name = 'briefs_by_date'").has_value();
    }));
}

}  // namespace
}  // namespace orvel
