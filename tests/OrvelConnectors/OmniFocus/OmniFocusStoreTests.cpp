/*
 * Runs OmniFocusStore against real package folders in a temporary directory, from choosing a
 * package through reading its ZIP transactions to the health it reports. Each read merges the
 * transactions by file name, keeps the resulting items and updates the state from which health is
 * told; a failed read leaves the last good items in place. Settings and clock are shared with the
 * store, so a test can move time and watch the freshness change. One test carries the items on
 * through the import plan into stored projects and actions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"
#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InMemoryTasks.h"
#include "Support/OmniFocusPackage.h"
#include "Support/TemporaryDirectory.h"
#include "Support/ThrownError.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// Lies 24.5 hours before the fixture's clock, so the database starts out within the 36 hours after
// which it counts as stale.
const Instant written = at("2026-12-15T09:00:00Z");

class OmniFocusStoreTest : public ::testing::Test {
protected:
    // The members build on one another from top to bottom: the package path needs the directory,
    // and the store needs folders, settings and clock. Keep this order.
    TemporaryDirectory directory;
    fs::path package = directory / "Tasks.ofocus";
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:30:00Z"));
    OmniFocusFolderStore folders{settings};
    OmniFocusStore store{folders, settings, clock};

    void SetUp() override {
        // The base transaction, then two later ones; the names order them,
        // not their modification times.
        writeTransaction(package, "00000000000000=base.zip", R"(
            <folder id="f"><name>Work</name></folder>
            <context id="w"><name>Waiting</name></context>
            <task id="p"><name>Launch</name><project><folder idref="f"/><status>active</status></project></task>
            <task id="t"><task idref="p"/><name>Draft</name><context idref="w"/>
              <due>2026-12-20T17:00:00.000Z</due></task>
            <task id="u"><name>Unfiled</name><inbox>true</inbox></task>)",
                         written);
        // Carries a name and nothing else, so the parent, tag and due date of t must survive from
        // the base. It is dated an hour before the base: applied by modification time, the base
        // would come last and bring back "Draft".
        writeTransaction(package, "20261201000000=base+a.zip", R"(<task id="t"><name>Draft v2</name></task>)",
                         written - 3600);
        // Removes u, which leaves one project and one task after a full read.
        writeTransaction(package, "20261202000000=a+b.zip", R"(<task id="u" op="delete"/>)", written - 7200);
    }

    // Sorted, so that a comparison does not depend on the order in which the store returns items.
    std::vector<std::string> names(const std::vector<OmniFocusItem>& items) const {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.name);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(OmniFocusStoreTest, NothingChosenYet) {
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.read(clock->now()); }), OmniFocusError::notChosen());
    const auto health = store.health();
    EXPECT_EQ(health.freshness, Freshness::unavailable("Orvel has not been shown an OmniFocus database."));
    // Having chosen nothing is a state and not a failure: the read throws, but health has no
    // failure to show.
    EXPECT_EQ(health.activeFailure, std::nullopt);
    EXPECT_EQ(store.chosenPath(), std::nullopt);

    // Neither path exists, yet both are refused for their names: the extension is checked first,
    // and in lower case. A missing path with the right extension gets the "unreachable" error
    // below.
    for (const auto& wrong : {directory / "Tasks.OFOCUS", package / "contents.xml"}) {
        EXPECT_EQ(thrownError<OmniFocusError>([&] { store.remember(wrong); }),
                  OmniFocusError::notAnOmniFocusPackage(wrong.filename().string()));
    }
    EXPECT_FALSE(store.isChosen());
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.remember(directory / "Missing.ofocus"); }),
              OmniFocusError::unreachable("No such file or directory"));
}

TEST_F(OmniFocusStoreTest, ReadsTheTransactionsInNameOrder) {
    store.remember(package);
    EXPECT_EQ(store.chosenPath(), package);
    std::vector<OmniFocusStore::Progress> progress;
    const auto items = store.read(clock->now(), [&](const auto& p) { progress.push_back(p); });

    EXPECT_EQ(names(items), (std::vector<std::string>{"Draft v2", "Launch"}));
    // Each entry holds the transaction's position, the number of transactions and a running count
    // of task records. The base has three, and the renaming and the deletion add one each, so the
    // count ends at 5 although there are three distinct tasks.
    EXPECT_EQ(progress, (std::vector<OmniFocusStore::Progress>{{1, 3, 3}, {2, 3, 4}, {3, 3, 5}}));
    // After the deletion of u, the one item that is not a project is t.
    const auto draft = std::find_if(items.begin(), items.end(), [](auto& i) { return !i.isProject; });
    EXPECT_EQ(draft->projectName, "Launch");
    EXPECT_EQ(draft->folderName, "Work");
    EXPECT_EQ(draft->tags, std::vector<std::string>{"Waiting"});
    EXPECT_EQ(draft->due, at("2026-12-20T17:00:00Z"));
    EXPECT_EQ(store.items(), items);
    EXPECT_EQ(store.folderNames(), std::vector<std::string>{"Work"});
    EXPECT_EQ(folders.all().size(), 1u);  // every folder met is listed for classification
    // The newest modification time among the files, which here belongs to the base and not to the
    // last transaction by name.
    EXPECT_EQ(store.databaseLastWritten(), written);

    const auto health = store.health();
    EXPECT_EQ(health.sourceName, "OmniFocus");
    EXPECT_EQ(health.freshness, Freshness::asOf(written));
    // The sync time is when Orvel read the database; the freshness above tells when the database
    // was last written.
    EXPECT_EQ(health.lastSuccessfulSync, clock->now());

    // 129,600 seconds are 36 hours. Exactly at the limit the data still counts as current, and one
    // second later it is stale.
    clock->set(written + 129'600);
    EXPECT_EQ(store.health().freshness, Freshness::asOf(written));
    clock->advance(1);
    EXPECT_EQ(store.health().freshness, Freshness::stale(written));

    store.forget();
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(store.health().freshness, Freshness::unavailable("Orvel has not been shown an OmniFocus database."));
}

TEST_F(OmniFocusStoreTest, ImportingTwiceRefreshesTheStoredRecords) {
    store.remember(package);
    // Outlives both imports, so the second plan is made against what the first one saved.
    InMemoryTasks tasks;
    // Inside this lambda the parameter hides the helper function at().
    const auto importOnce = [&](Instant at) {
        const auto plan = OmniFocusImport::plan(store.read(at), tasks.projects(true), tasks.actions(true), true, at);
        tasks.save(plan.projects, plan.actions);
        return plan.summary;
    };
    EXPECT_EQ(importOnce(clock->now()).sentence(), "Imported 1 project and 1 task.");
    writeTransaction(package, "20261204000000=b+c.zip", R"(<task id="t"><name>Draft v3</name></task>)", written);
    // Both the project and the task are matched with their stored records, so the count is 2
    // although one name changed.
    EXPECT_EQ(importOnce(clock->now() + 60).sentence(), "Imported nothing new; refreshed 2 already here.");
    ASSERT_EQ(tasks.projects(true).size(), 1u);
    ASSERT_EQ(tasks.actions(true).size(), 1u);
    const auto action = tasks.actions(true)[0];
    EXPECT_EQ(action.title, "Draft v3");
    EXPECT_EQ(action.project, tasks.projects(true)[0].id);
    EXPECT_EQ(action.blockedBy, "Waiting on someone");
    // The second import ran 60 seconds later, so this shows that a refresh keeps the first
    // creation time.
    EXPECT_EQ(action.createdAt, clock->now());
}

TEST_F(OmniFocusStoreTest, FailedReadsKeepTheLastGoodReadAndRecordWhatTheOwnerMustFix) {
    store.remember(package);
    const auto good = store.read(clock->now());

    // A ZIP file without the transaction: recorded.
    {
        // The stream is a temporary and closes at the end of the statement, so the archive is
        // complete on disk before the read below.
        std::ofstream(package / "20261203000000=b+c.zip", std::ios::binary)
            << ZipBuilder().stored("other.xml", "<db/>").build();
    }
    const auto missing = thrownError<OmniFocusError>([&] { store.read(clock->now()); });
    EXPECT_EQ(missing->summary(),
              "Orvel could not read the OmniFocus database: "
              "20261203000000=b+c.zip: The archive has no contents.xml.");
    // The bad file sorts after the three good ones, yet no partly merged result replaces the kept
    // items.
    EXPECT_EQ(store.items(), good);
    auto health = store.health();
    EXPECT_EQ(health.freshness, Freshness::asOf(written));
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, missing->summary());
    EXPECT_EQ(health.activeFailure->kind, FailureKind::connector);
    EXPECT_EQ(health.activeFailure->severity, FailureSeverity::blocked);
    EXPECT_EQ(health.activeFailure->recoveryAction, missing->recoveryAction());

    // XML that does not parse: thrown, not recorded over the earlier failure.
    writeTransaction(package, "20261203000000=b+c.zip", "<task id='x'><name>x</task>", written);
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.read(clock->now()); })->kind(), OmniFocusError::Case::unreadable);
    EXPECT_EQ(store.health().activeFailure->summary, missing->summary());

    // A good read clears the failure.
    fs::remove(package / "20261203000000=b+c.zip");
    store.read(clock->now());
    EXPECT_EQ(store.health().activeFailure, std::nullopt);
}

TEST_F(OmniFocusStoreTest, OnlyRegularZipFilesNamedInLowerCaseAreRead) {
    const auto other = directory / "Other.ofocus";
    // Creates the package folder as well as the folder inside it that is named like a transaction.
    fs::create_directories(other / "sub.zip");  // a folder is listed but not read
    std::ofstream(other / "A.ZIP") << "x";
    store.remember(other);
    EXPECT_THROW(store.read(clock->now()), fs::filesystem_error);
    fs::remove(other / "sub.zip");
    // What remains is A.ZIP, whose upper-case extension does not count. A package without
    // transactions is refused, and unlike the file system errors this is checked in the health as
    // well.
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.read(clock->now()); }),
              OmniFocusError::notAnOmniFocusPackage("Other.ofocus"));
    EXPECT_EQ(store.health().activeFailure->summary, "Other.ofocus does not look like an OmniFocus database.");

    // Links are not followed, and a pipe is refused without blocking.
    fs::create_symlink(package / "00000000000000=base.zip", other / "linked.zip");
    // The link points to a sound transaction, so its being a link is the reason for the refusal.
    EXPECT_THROW(store.read(clock->now()), fs::filesystem_error);
    fs::remove(other / "linked.zip");
    // Opening a pipe for reading normally waits for a writer. None exists here, so a blocking open
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((other / "pipe.zip").c_str(), 0600), 0);
    EXPECT_THROW(store.read(clock->now()), fs::filesystem_error);
}

TEST_F(OmniFocusStoreTest, AReplacedFolderIsAStaleReference) {
    store.remember(package);
    // Moved away and a new folder put in its place: still read from the path.
    fs::rename(package, directory / "Moved.ofocus");
    writeTransaction(package, "00000000000000=new.zip", "<task id='n'><name>New</name></task>", written);
    // Nothing from the earlier package appears, since this read covers the new folder alone.
    EXPECT_EQ(names(store.read(clock->now())), std::vector<std::string>{"New"});

    // A file in its place cannot be listed.
    fs::remove_all(package);
    std::ofstream(package) << "not a folder";
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.read(clock->now()); }),
              OmniFocusError::unreachable("the bookmark went stale, which usually means the file moved"));
    fs::remove(package);
    EXPECT_EQ(thrownError<OmniFocusError>([&] { store.read(clock->now()); }),
              OmniFocusError::unreachable("No such file or directory"));
    // The path is no longer reported once nothing exists there, although forget() was not called.
    EXPECT_EQ(store.chosenPath(), std::nullopt);
}

}  // namespace
}  // namespace orvel::testing
