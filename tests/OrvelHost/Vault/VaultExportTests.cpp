// The Vault's export: plain JSON of every record, written beside the
// destination with mode 0600 and renamed into place, nothing left behind on
// failure.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelHost/Vault/VaultExport.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "Support/RecordSamples.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Times run one second apart with i, so the order of time and the number in the summary agree. The
// id is new on each call, so the same i twice gives two different events.
OrvelEvent event(int i) {
    return OrvelEvent{.id = OrvelEventID(newUUIDString()),
                      .kind = OrvelEventKind::userAction,
                      .summary = "Entry " + std::to_string(i),
                      .occurredAt = Instant::fromSeconds(1'800'000'000 + i),
                      .actor = OrvelActor::user()};
}

// Returns the whole file as one string; a file that can't be opened gives an empty string.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(VaultExportTest, WritesEveryRecordAsJsonReadableOnlyByTheOwner) {
    TemporaryDirectory folder;
    auto store = VaultStore::open(folder / "vault.sqlite", SqliteDatabase::Mode::create);
    std::vector<OrvelEvent> events;
    for (int i = 0; i < 5000; ++i) events.push_back(event(i));  // more than one batch
    store->journal()->appendContentsOf(events);
    store->notes()->save(sampleNote("Plans"));

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The export gets a folder of its own, because the store and the files SQLite keeps beside it
    // would spoil the count of entries at the end.
    const auto destination = folder / "out" / "Orvel Vault 2026-12-16.json";
    std::filesystem::create_directories(destination.parent_path());
    // The callback receives the records written so far and the total. Just the last call is pinned
    // down, at 5001 of 5001: 5000 journal entries and one note. How often it is called in between
    // is left open.
    const auto sentence = VaultExport(store->database()).write(destination, [&](std::int64_t w, std::int64_t t) {
        progress.emplace_back(w, t);
    });
    EXPECT_EQ(sentence, "Wrote 5001 records, 5000 of them journal entries.");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::int64_t, std::int64_t>{5001, 5001}));

    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode also holds, and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto json = parseJson(contents(destination));
    EXPECT_EQ(json["format"], "orvel.vault.export");
    EXPECT_EQ(json["records"]["journal"].size(), 5000u);
    // The last element is the last event appended, so the entries keep their order across the
    // batches and none is lost or repeated at a boundary.
    EXPECT_EQ(json["records"]["journal"][4999]["summary"], "Entry 4999");
    EXPECT_EQ(json["records"]["notes"].size(), 1u);
    // Nothing but the export is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destination.parent_path()), {}), 1);
}

TEST(VaultExportTest, AFailedWriteLeavesNothingBehindAndTheOldFileAsItWas) {
    TemporaryDirectory folder;
    auto store = VaultStore::open(folder / "vault.sqlite", SqliteDatabase::Mode::create);
    store->journal()->append(event(1));
    // A folder that does not exist: nothing can be created.
    EXPECT_THROW(VaultExport(store->database()).write(folder / "missing" / "x.json"), OrvelError);
    // A destination that is a folder: the rename fails and the part file goes.
    const auto taken = folder / "taken";
    // A file can't be renamed over a directory. The folder inside lets the last check show that
    // the contents were not cleared to make room.
    std::filesystem::create_directories(taken / "inside");
    EXPECT_THROW(VaultExport(store->database()).write(taken), OrvelError);
    // The part file is written beside its destination, so for this destination it would be in the
    // top folder, which is the one searched.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    EXPECT_TRUE(std::filesystem::is_directory(taken / "inside"));
}

// A million journal entries; run by hand (ORVEL_EXPORT_MILLION=1) to time it.
TEST(VaultExportTest, AMillionJournalEntries) {
    // Just the presence of the variable counts, so setting it to 0 runs the test too.
    if (!std::getenv("ORVEL_EXPORT_MILLION")) GTEST_SKIP() << "set ORVEL_EXPORT_MILLION=1 to run";
    TemporaryDirectory folder;
    auto store = VaultStore::open(folder / "vault.sqlite", SqliteDatabase::Mode::create);
    std::vector<OrvelEvent> batch;
    for (int i = 0; i < 1'000'000; ++i) {
        batch.push_back(event(i));
        // 1,000,000 is exactly 100 batches of 10,000, so nothing is left in the batch when the
        // loop ends. A total that is not a multiple would need a last append after the loop.
        if (batch.size() == 10'000) {
            store->journal()->appendContentsOf(batch);
            batch.clear();
        }
    }
    // Started after the store is filled, so the time covers the export alone.
    const auto start = std::chrono::steady_clock::now();
    const auto sentence = VaultExport(store->database()).write(folder / "million.json");
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(sentence, "Wrote 1000000 records, 1000000 of them journal entries.");
    // The size is divided as whole numbers, so the MiB printed are rounded down.
    std::cout << "exported 1,000,000 journal entries in " << seconds << " s, "
              << std::filesystem::file_size(folder / "million.json") / (1024 * 1024) << " MiB\n";
}

}  // namespace
}  // namespace orvel::testing
