/*
 * Takes an import from choosing a package through preview to writing, using real package files in
 * a temporary directory and in-memory settings and tasks. Work the model hands to the executor
 * waits until a test runs it, so a test can end two overlapping jobs in either order and look at
 * the state in between. A preview leaves a plan in the state, an import writes that plan to the
 * task store, and the fixture records the journal events, change calls and dialog requests made on
 * the way. The later tests read the same state through the pane presenter, where the wording and
 * the enabled controls are decided.
 */
#include <gtest/gtest.h>

#include <deque>

#include "OrvelUI/Projects/OmniFocusImportModel.h"
#include "OrvelUI/Projects/OmniFocusPanePresenter.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/OmniFocusPackage.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;
using Kind = OmniFocusOutcome::Kind;

// The fixture's clock stands at this moment and package write times are set back from it, so ages
// such as "3 hours ago" come out the same on every run.
const Instant now = at("2026-12-16T09:30:00Z");

// Runs a job apart from its continuation, so a test can look at the screen
// while the job's posted progress has arrived and its answer has not.
class SteppingExecutor final : public Executor {
public:
    // Queues the job and its continuation as a pair. Nothing runs here, so a test sees the state
    // the model sets before its work starts.
    void run(Work job, Work continuation) override { jobs.push_back({std::move(job), std::move(continuation)}); }
    void post(Work work) override { posted.push_back(std::move(work)); }
    // Needs a queued job, since front() on an empty deque is undefined. The job runs while still
    // in the queue, which holds even if it queues another: push_back on a deque leaves references
    // to its elements valid. Its continuation then waits for finish().
    void runJob() {
        jobs.front().first();
        waiting.push_back(std::move(jobs.front().second));
        jobs.pop_front();
    }
    // Each piece of work is moved out and popped before it runs, so it may post more. The loop
    // goes on until such additions have run too.
    void runPosted() {
        while (!posted.empty()) {
            auto w = std::move(posted.front());
            posted.pop_front();
            w();
        }
    }
    // Delivers progress before answers, the order in which the jobs produced them. Jobs queued by
    // a continuation stay in the queue for a later runJob(), and work it posts waits for another
    // runPosted().
    void finish() {
        runPosted();
        while (!waiting.empty()) {
            auto w = std::move(waiting.front());
            waiting.pop_front();
            w();
        }
    }
    std::deque<std::pair<Work, Work>> jobs;
    std::deque<Work> posted, waiting;
};

// The task store, counting the writes that reach it.
class CountingTasks final : public TaskRepository {
public:
    // Shares the inner store with the fixture, so a test can write through this wrapper and look
    // at the result, or set failures, directly on the inner one.
    explicit CountingTasks(std::shared_ptr<InMemoryTasks> inner) : inner_(std::move(inner)) {}
    std::vector<Project> projects(bool f) const override { return inner_->projects(f); }
    std::optional<Project> project(const ProjectID& id) const override { return inner_->project(id); }
    std::vector<NextAction> actions(bool c) const override { return inner_->actions(c); }
    std::optional<NextAction> action(const TaskID& id) const override { return inner_->action(id); }
    // Counted before the call is passed on, so a save that throws is counted as well.
    void save(const Project& p) override {
        ++singleSaves;
        inner_->save(p);
    }
    void save(const NextAction& a) override {
        ++singleSaves;
        inner_->save(a);
    }
    // One call adds one however many records it carries. That is how a test tells a whole plan
    // written together from the same plan written record by record.
    void save(const std::vector<Project>& ps, const std::vector<NextAction>& as) override {
        ++batchSaves;
        inner_->save(ps, as);
    }
    // Updates and deletions go straight through and change neither counter.
    std::optional<NextAction> updateAction(const TaskID& id, const std::function<void(NextAction&)>& c) override {
        return inner_->updateAction(id, c);
    }
    void deleteAction(const TaskID& id) override { inner_->deleteAction(id); }
    int singleSaves = 0;
    int batchSaves = 0;

private:
    std::shared_ptr<InMemoryTasks> inner_;
};

// The order of the members matters: package needs directory, folders needs settings, and store
// needs folders, settings and clock, all built before it. The model comes last and so is destroyed
// first, while the vectors and counters its callbacks write to still exist.
struct ImportFixture : ::testing::Test {
    TemporaryDirectory directory;
    fs::path package = directory / "OmniFocus.ofocus";
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    OmniFocusFolderStore folders{settings};
    std::shared_ptr<OmniFocusStore> store = std::make_shared<OmniFocusStore>(folders, settings, clock);
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    std::shared_ptr<CountingTasks> counting = std::make_shared<CountingTasks>(tasks);
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::vector<OrvelEvent> events;
    int changes = 0;
    // Left empty, it stands for a dialog that was cancelled.
    std::optional<fs::path> answer;  // what the folder dialog answers
    std::vector<FilePicking::Request> asked;
    std::unique_ptr<OmniFocusImportModel> model;

    // One project in a folder, an open and a completed task inside it, and an open inbox task. A
    // first preview without completed items therefore finds 1 project and 2 tasks and skips 1.
    void SetUp() override {
        writeTransaction(package, "00000000000000=base.zip", R"(
            <folder id="f"><name>Work</name></folder>
            <task id="p"><name>Launch</name><project><folder idref="f"/><status>active</status></project></task>
            <task id="t"><task idref="p"/><name>Draft</name></task>
            <task id="d"><task idref="p"/><name>Done long ago</name><completed>2026-01-01T00:00:00Z</completed></task>
            <task id="u"><name>Unfiled</name><inbox>true</inbox></task>)",
                         now - 3 * 3600);
        model = make(executor, counting);
    }
    // Every model made here reports to the same events, changes and asked members, whichever
    // executor it runs on. A null task store gives a model that has nowhere to import to.
    std::unique_ptr<OmniFocusImportModel> make(std::shared_ptr<Executor> e, std::shared_ptr<TaskRepository> t) {
        return std::make_unique<OmniFocusImportModel>(OmniFocusImportModel::Wiring{
            store, folders, std::move(t), [this](const OrvelEvent& ev) { events.push_back(ev); },
            [this] { ++changes; },
            [this](const FilePicking::Request& r, FilePicking::Answer a) {
                // The dialog answers inside the call, before chooseDatabase() returns. That is why
                // choose() must set the answer first.
                asked.push_back(r);
                a(answer);
            },
            "/home/owner", std::move(e), clock});
    }
    // Runs all queued work as well, so the preview that follows a successful pick has ended when
    // this returns.
    void choose(const fs::path& path) {
        answer = path;
        model->chooseDatabase();
        executor->runAll();
    }
    const OmniFocusImportState& s() const { return model->state(); }
};

TEST_F(ImportFixture, ChoosingAFolderRemembersItPreviewsAndOneImportWritesThePlanOnce) {
    choose(package);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].folder);
    EXPECT_EQ(asked[0].startingAt, fs::path("/home/owner"));
    EXPECT_EQ(asked[0].title, "Choose your OmniFocus database");
    EXPECT_EQ(s().chosenPath, package.string());
    ASSERT_EQ(s().outcome.kind, Kind::previewed);
    // Read in order: projects new and updated, tasks new and updated, then completed tasks
    // skipped. Launch is the new project, Draft and Unfiled are the new tasks, and "Done long ago"
    // is skipped.
    EXPECT_EQ(s().outcome.summary, (OmniFocusImport::Summary{1, 0, 2, 0, 1}));
    EXPECT_TRUE(s().canImport());
    EXPECT_EQ(s().databaseLastWritten, now - 3 * 3600);
    ASSERT_EQ(s().classifications.size(), 1u);  // the folder seen while reading
    // Reading the package registers the folder with a default filing, which stands until somebody
    // classifies it.
    EXPECT_TRUE(s().classifications[0].isDefault);
    // A preview works the plan out without writing any of it.
    EXPECT_TRUE(tasks->actions(true).empty());

    model->performImport();
    EXPECT_FALSE(s().canImport());  // not while it writes
    executor->runAll();
    EXPECT_EQ(s().outcome, OmniFocusOutcome::imported(OmniFocusImport::Summary{1, 0, 2, 0, 1}));
    EXPECT_EQ(counting->batchSaves, 1);  // the whole plan in one write
    EXPECT_EQ(counting->singleSaves, 0);
    EXPECT_EQ(tasks->projects(true).size(), 1u);
    EXPECT_EQ(tasks->actions(true).size(), 2u);
    // A successful import uses up the plan, so another import needs a new preview first.
    EXPECT_FALSE(s().canImport());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].summary,
              "Imported from OmniFocus. Imported 1 project and 2 tasks. Orvel owns these now — OmniFocus is not "
              "consulted again unless you import from it.");
    EXPECT_EQ(events[0].audit->action, "omnifocus.import");
    EXPECT_EQ(events[0].audit->toolOrModel, "OmniFocus package");
    EXPECT_EQ(events[0].audit->result, "1 projects, 2 tasks");

    model->performImport();  // nothing pending
    executor->runAll();
    EXPECT_EQ(events.size(), 1u);

    // Importing again refreshes what came across instead of duplicating it.
    model->setIncludeCompleted(true);
    model->preview();
    executor->runAll();
    // Launch is already stored and counts as updated, as do Draft and Unfiled. The completed task
    // is now let in and is the one new task, so none is skipped and the store ends with 2 + 1 = 3
    // tasks.
    EXPECT_EQ(s().outcome.summary, (OmniFocusImport::Summary{0, 1, 1, 2, 0}));
    model->performImport();
    executor->runAll();
    EXPECT_EQ(tasks->projects(true).size(), 1u);
    EXPECT_EQ(tasks->actions(true).size(), 3u);
}

TEST_F(ImportFixture, APlanWorkedOutBeforeAnImportIsNeverWrittenAfterIt) {
    choose(package);
    // Its answer would be a plan computed without knowledge of the import. Accepting that after
    // the write would offer the same import a second time.
    model->preview();  // a second preview, still in flight when the import starts
    model->performImport();
    executor->runNewest();  // the import writes first
    EXPECT_EQ(s().outcome.kind, Kind::imported);
    executor->runAll();  // then the stale preview ends
    EXPECT_EQ(s().outcome.kind, Kind::imported);
    // The import dropped the plan, and the late preview must not put one back. The next
    // performImport() then has nothing to write and the event count stays at 1.
    EXPECT_FALSE(s().hasPending);
    model->performImport();
    executor->runAll();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(tasks->actions(true).size(), 2u);

    // A preview begun while an import writes is dropped too: it may have
    // read the store before the write.
    model->preview();
    executor->runAll();
    model->performImport();
    model->preview();
    // Takes the oldest entry, here the import, so the preview ends after the write although it was
    // asked for during it.
    executor->runNext();  // the import
    executor->runAll();   // the preview begun during it
    EXPECT_EQ(s().outcome.kind, Kind::imported);
    EXPECT_FALSE(s().canImport());

    // Of two overlapping previews only the newer one counts.
    model->setIncludeCompleted(true);
    model->preview();
    model->setIncludeCompleted(false);
    model->preview();
    // Ends the second preview first, which leaves the older one to arrive last.
    executor->runNewest();
    executor->runAll();
    // The older preview let completed tasks in and would report 0 skipped. Finding 1 shows that
    // its late answer did not replace the newer one.
    EXPECT_EQ(s().outcome.summary.skippedComplete, 1);
}

TEST_F(ImportFixture, AFailedImportKeepsThePlanAndARetryWritesIt) {
    choose(package);
    // Set on the inner store, so the error comes up through the counting wrapper while the plan
    // from the preview is already held.
    tasks->failWith("disk full");
    model->performImport();
    executor->runAll();
    EXPECT_EQ(s().outcome, OmniFocusOutcome::failed("The import did not complete.",
                                                    "Nothing was written. Try again; if it persists, check "
                                                    "Settings › Vault."));
    // The plan survives the failure, so the retry below needs no new preview.
    EXPECT_TRUE(s().canImport());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(changes, 0);
    // An empty value ends the failures.
    tasks->failWith(std::nullopt);
    model->performImport();
    executor->runAll();
    EXPECT_EQ(tasks->actions(true).size(), 2u);

    // A failed preview leaves the plan it had.
    model->preview();
    executor->runAll();
    tasks->failWith("locked");
    model->preview();
    executor->runAll();
    // A failed preview passes the store's own error text on as the detail, whereas the failed
    // import above gives fixed advice instead.
    EXPECT_EQ(s().outcome, OmniFocusOutcome::failed("Orvel could not read that database.", "locked"));
    EXPECT_TRUE(s().hasPending);
}

TEST_F(ImportFixture, WithoutATaskStoreNothingHappensAndPicksCanFailOrBeCancelled) {
    // The swap makes the storeless model the one that choose() and s() work on. The fixture's
    // first model lives on in the local variable until the test ends.
    auto closed = make(executor, nullptr);
    std::swap(model, closed);
    choose(package);
    EXPECT_EQ(s().chosenPath, package.string());
    EXPECT_EQ(s().outcome.kind, Kind::idle);  // no preview without a store
    model->performImport();
    // Without a store the import does not even queue a job.
    EXPECT_EQ(executor->pending(), 0u);

    // s() returns a reference to the live state, so the comparison below needs a copy taken now. A
    // cancelled dialog must leave the whole state as it was, not just the path.
    const auto before = s();
    answer.reset();
    model->chooseDatabase();
    executor->runAll();
    EXPECT_EQ(s(), before);

    choose(directory / "notes.txt");
    EXPECT_EQ(s().outcome, OmniFocusOutcome::failed(
                               "notes.txt does not look like an OmniFocus database.",
                               "Choose the OmniFocus.ofocus folder itself, not a file inside it."));
    // A refused pick leaves the earlier choice standing.
    EXPECT_EQ(s().chosenPath, package.string());

    // A folder that went away reads as not chosen when loaded again.
    fs::rename(package, directory / "Moved.ofocus");
    // The rename happens behind the model's back. Loading is what makes it look at the remembered
    // path again.
    model->load();
    executor->runAll();
    EXPECT_FALSE(s().isChosen());
}

// A settings folder that refuses the write: the choice is not kept, said in
// the sentence every settings pane uses, and choosing again is no remedy.
TEST_F(ImportFixture, AChoiceTheSettingsRefuseSaysTheSettingsFolderIsTheRemedy) {
    choose(package);
    const auto before = s().chosenPath;
    const auto other = directory / "Other.ofocus";
    // The folder has to exist with the expected extension, so that the pick itself is acceptable
    // and the refusal comes from the settings.
    fs::create_directories(other);
    // Switched on after the first choice was stored, so there is an earlier path to fall back to.
    settings->failWrites = true;
    choose(other);
    // The remedy is already part of the sentence, so the detail stays empty.
    EXPECT_EQ(s().outcome, OmniFocusOutcome::failed("The OmniFocus database you chose was not kept: Orvel could not "
                                                    "save its settings (The settings could not be saved (disk full)). "
                                                    "Check that Orvel's settings folder can be written, then try again.",
                                                    ""));
    EXPECT_EQ(s().chosenPath, before);
    const auto pane = presentOmniFocusPane(*model, now);
    ASSERT_TRUE(pane.failure);
    EXPECT_EQ(pane.failure->first, s().outcome.failureSummary);
}

TEST_F(ImportFixture, TheReadersProgressShowsWhileThePreviewRuns) {
    // Three transactions on top of the base file make the 4 files that the progress has to count.
    for (int i = 1; i <= 3; ++i)
        writeTransaction(package, "2026120" + std::to_string(i) + "000000=x.zip",
                         "<task id=\"n" + std::to_string(i) + "\"><name>New</name><inbox>true</inbox></task>",
                         now - 3600);
    // Goes to the store directly and not through the model, whose state therefore has no chosen
    // path until load() runs.
    store->remember(package);
    auto stepping = std::make_shared<SteppingExecutor>();
    model = make(stepping, tasks);
    model->preview();
    EXPECT_EQ(presentOmniFocusPane(*model, now).plan, std::nullopt);  // not chosen in this model's eyes yet
    // Reads the package and posts progress. The continuation with the answer is held back, so the
    // outcome is still "reading" once the progress is delivered.
    stepping->runJob();
    stepping->runPosted();
    ASSERT_TRUE(s().progress);
    EXPECT_EQ(s().progress->filesRead, 4u);
    EXPECT_EQ(s().progress->fileCount, 4u);
    EXPECT_EQ(s().outcome.kind, Kind::reading);
    // Brings the remembered path into the state, without which the pane shows no plan. Its
    // continuation queues behind the preview's, and finish() runs both.
    model->load();
    stepping->runJob();
    stepping->finish();
    const auto pane = presentOmniFocusPane(*model, now);
    ASSERT_TRUE(pane.plan);
    EXPECT_EQ(pane.plan->line, OmniFocusPaneState::Plan::Line::sentence);
    // The preview's answer takes the progress away again.
    EXPECT_FALSE(s().progress);
}

// The cases sit on the limits. Anything under 2 hours, even a time in the future, reads as
// minutes; from 2 up to 36 the hours are cut to whole ones, so 35.9 gives 35; from 36 on it counts
// whole days, so 36 / 24 = 1.5 gives 1 and 72 / 24 gives 3.
TEST_F(ImportFixture, TheFreshnessNoteCountsHoursThenDays) {
    struct Case {
        std::optional<double> hoursAgo;
        std::optional<std::string> note;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {1.99, "OmniFocus last wrote this a few minutes ago."},
        {-5, "OmniFocus last wrote this a few minutes ago."},
        {2, "OmniFocus last wrote this 2 hours ago."},
        {35.9, "OmniFocus last wrote this 35 hours ago."},
        {36, "OmniFocus last wrote this 1 days ago — if you are pointed at an exported copy rather than the live "
             "database, this is how you would know."},
        {72, "OmniFocus last wrote this 3 days ago — if you are pointed at an exported copy rather than the live "
             "database, this is how you would know."},
    };
    for (const auto& c : cases) {
        // Removes the package left by the setup or the previous case, so the write time found is
        // this case's own. The new model likewise starts without an earlier preview's date.
        fs::remove_all(package);
        auto fresh = make(executor, tasks);
        if (c.hoursAgo) {
            writeTransaction(package, "00000000000000=base.zip", "<task id=\"a\"><name>A</name></task>",
                             now - *c.hoursAgo * 3600);
            store->remember(package);
            fresh->preview();
            executor->runAll();
        }
        // The -1 is just a label in the failure message for the case that has no package.
        EXPECT_EQ(fresh->freshnessNote(now), c.note) << (c.hoursAgo ? *c.hoursAgo : -1);
    }
}

// The cases run on one model and build on each other: each starts from the filing the one before
// left, which is where the "old → new" results come from. Choosing the default explicitly counts
// as a change, since it turns a default into a decision; choosing it again does not. The cloud
// sentence appears when the sensitivity is lowered, not when it is raised, even if the folder
// stays cloud-eligible.
TEST_F(ImportFixture, ClassifyingAFolderStoresJournalsAndPreviewsOnlyRealChanges) {
    choose(package);
    struct Case {
        const char* name;
        std::string office;
        Sensitivity sensitivity;
        std::optional<std::string> summary;  // none: nothing stored or journaled
        std::string destination;
        std::string result;
    } cases[] = {
        {"default chosen again", "chiefOfStaff", Sensitivity::restricted,
         "Classified OmniFocus folder \"Work\" as Chief of Staff · Restricted", "On device",
         "restricted → restricted"},
        {"unchanged", "chiefOfStaff", Sensitivity::restricted, std::nullopt, "", ""},
        {"lowered", "homeOffice", Sensitivity::confidential,
         "Classified OmniFocus folder \"Work\" as Home Office · Confidential. Tasks imported from it may now be "
         "sent to a permitted cloud model.",
         "Cloud-eligible", "restricted → confidential"},
        {"lowered below restricted", "homeOffice", Sensitivity::internal,
         "Classified OmniFocus folder \"Work\" as Home Office · Internal. Tasks imported from it may now be sent to "
         "a permitted cloud model.",
         "Cloud-eligible", "confidential → internal"},
        {"raised", "homeOffice", Sensitivity::confidential,
         "Classified OmniFocus folder \"Work\" as Home Office · Confidential", "Cloud-eligible",
         "internal → confidential"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts are taken before the call, so a case that changes nothing can show that
        // neither the journal nor the settings were touched.
        const auto journaled = events.size();
        const auto writes = settings->writeCount();
        model->classify("Work", Office(c.office), c.sensitivity);
        executor->runAll();
        if (!c.summary) {
            EXPECT_EQ(events.size(), journaled);
            EXPECT_EQ(settings->writeCount(), writes);
            continue;
        }
        ASSERT_EQ(events.size(), journaled + 1);
        EXPECT_EQ(events.back().summary, *c.summary);
        EXPECT_EQ(events.back().office, Office(c.office));
        EXPECT_EQ(events.back().audit, (AuditDetails{.action = "omnifocus.classify",
                                                     .destination = c.destination,
                                                     .result = c.result}));
        // Work is the only folder in the package, so one decision classifies them all.
        EXPECT_TRUE(s().unclassified().empty());
        EXPECT_EQ(s().outcome.kind, Kind::previewed);  // previewed again with the folder's new filing
    }
    const auto pane = presentOmniFocusPane(*model, now);
    ASSERT_TRUE(pane.foldersHeading);
    EXPECT_EQ(pane.foldersHeading->subtitle, "Each folder maps onto an office. All classified.");
    EXPECT_FALSE(pane.folders[0].unclassified);

    // A store whose error ends bare: the sentence after it still reads as one.
    settings->failWrites = true;
    settings->failureText = "filesystem error: cannot open: Read-only file system";
    // Differs from the stored filing, so the model has to attempt the write that fails.
    model->classify("Work", Office::chiefOfStaff(), Sensitivity::general);
    executor->runAll();
    EXPECT_EQ(s().outcome, OmniFocusOutcome::failed("Orvel could not keep how the folder \"Work\" is filed.",
                                                    "filesystem error: cannot open: Read-only file system. Nothing "
                                                    "was changed; try again."));
}

TEST_F(ImportFixture, ThePaneShowsOnlyTheChooseCardUntilADatabaseIsChosen) {
    // Folders are known before any database is chosen, which shows that the missing heading
    // depends on the choice and not on an empty folder list.
    folders.registerIfUnknown({"Stored", "Other"});
    model->load();
    executor->runAll();
    auto pane = presentOmniFocusPane(*model, now);
    EXPECT_EQ(pane.chooseButton, "Choose OmniFocus database…");
    EXPECT_FALSE(pane.plan);
    EXPECT_FALSE(pane.foldersHeading);
    EXPECT_FALSE(pane.database);

    choose(package);
    pane = presentOmniFocusPane(*model, now);
    EXPECT_FALSE(pane.chooseText);
    ASSERT_TRUE(pane.plan);
    EXPECT_EQ(pane.plan->text, "Imported 1 project and 2 tasks.");
    EXPECT_EQ(pane.plan->note, "1 finished items skipped.");
    EXPECT_TRUE(pane.plan->importEnabled);
    EXPECT_EQ(pane.database->freshness, "OmniFocus last wrote this 3 hours ago.");
    // Stored and Other from the registration above plus Work, found while reading the package,
    // make 3.
    EXPECT_EQ(pane.foldersHeading->subtitle, "3 unclassified — those import as Restricted, on this device only.");
    // An office the directory does not offer stays the picker's value, last.
    folders.set({"Other", Office("gone"), Sensitivity::general, false});
    // The filing was changed in the folder store directly, so the model has to load again to see
    // it.
    model->load();
    executor->runAll();
    pane = presentOmniFocusPane(*model, now);
    const auto& other = pane.folders[0];
    EXPECT_EQ(other.folderName, "Other");
    // The unknown office is added after the offered ones. Without that entry the picker would have
    // no index for the stored value and would show a different office.
    EXPECT_EQ(other.officeOptions.back().first, Office("gone"));
    EXPECT_EQ(other.officeIndex, other.officeOptions.size() - 1);
    EXPECT_EQ(other.egress, (ChipState{"Cloud-eligible", PaletteToken::caution, false}));
}

}  // namespace
}  // namespace orvel::testing
