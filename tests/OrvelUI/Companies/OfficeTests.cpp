/*
 * Drives the office page's job board from fake store to finished text, with a hand-run executor
 * and clock so that nothing happens until a test asks for it. The fixture tests follow one
 * reading: refresh or a poll tick queues it, the executor runs it, and the model's state and
 * provenance sentence change once it lands. The OfficeBoard tests skip the model and hand a ready
 * state straight to presentOfficeBoard, checking the cards, zones and lines it builds. In the
 * model tests an expectation about a reading holds only after the executor has been run.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Companies/OfficeBoardPresenter.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJobs.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

// A job store held in memory whose reads can be counted and switched to fail. Tests write to board
// directly, so a change is there for the next read without passing through save.
class FlakyJobs final : public JobRepository {
public:
    std::vector<AgentJob> jobs() override {
        // Counted before the throw, so a failed read counts as well.
        ++reads;
        if (failing) throw OrvelError("database is locked");
        return board;
    }
    std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
    // Appends without looking for an earlier copy, so saving the same job twice leaves two
    // entries.
    void save(const AgentJob& job) override { board.push_back(job); }
    std::vector<AgentJob> board;
    bool failing = false;
    int reads = 0;
};

// Builds a job with each text filled in and no estimated cost. Tests that need a missing model
// name or a price change the returned copy.
AgentJob job(JobState state, OfficeZone zone = OfficeZone::chiefOfStaff, bool handedOff = false) {
    AgentJob j;
    j.label = "Draft the reply";
    j.reason = "You asked.";
    j.state = state;
    j.zone = zone;
    j.office = Office::chiefOfStaff();
    j.authorityTier = AuthorityTier::prepare;
    j.modelOrTool = "Claude";
    // The presence of a parent is what turns a running job's word from "Working" into "Handing
    // off"; the ID itself is not looked at here.
    if (handedOff) j.parentJob = AgentJobID();
    return j;
}

struct OfficeFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // The one scheduler fills both of the model's last two arguments, so the tests have a single
    // time source to move by hand.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(at("2026-12-16T09:41:07Z"));
    std::shared_ptr<FlakyJobs> store = std::make_shared<FlakyJobs>();
    std::unique_ptr<OfficeModel> model = std::make_unique<OfficeModel>(executor, scheduler, scheduler);
};

// The page can be showing before the Vault opens: the board it attaches
// then is read at once, not two seconds later.
TEST_F(OfficeFixture, ABoardAttachedWhileThePageShowsIsReadAtOnce) {
    // Started with no board: running the executor leaves the state at notWired instead of
    // reporting a failure.
    model->start();
    executor->runAll();
    EXPECT_EQ(model->state().reading, OfficeBoardReading::notWired);
    store->board.assign(2, job(JobState::running));
    // Polling is already on, so attaching queues a reading by itself. The scheduler is not
    // advanced in this test, which proves that the reading did not wait for a tick.
    model->attach(store);
    executor->runAll();
    EXPECT_EQ(model->state().reading, OfficeBoardReading::read);
    // Exactly one read: the start before the board was attached could not touch the store, and
    // attaching must not queue two.
    EXPECT_EQ(store->reads, 1);
    model->stop();
}

TEST_F(OfficeFixture, StatesAndProvenance) {
    // With no board a refresh records no time, even though it was given one, so readAt stays
    // empty.
    model->refresh(at("2026-12-16T09:41:07Z"));
    EXPECT_EQ(model->state().reading, OfficeBoardReading::notWired);
    EXPECT_FALSE(model->state().readAt);
    EXPECT_EQ(model->provenance(), "No job board is attached, so Orvel cannot say what is running.");

    model->attach(store);
    EXPECT_EQ(model->state().reading, OfficeBoardReading::notWired);  // attaching alone reads nothing
    struct Case {
        std::size_t jobs;
        const char* provenance;
    };
    // The counts cover the singular, zero and the plural. An empty board that was read still
    // counts as read and says "0 jobs", which is a different answer from having no board.
    const Case cases[] = {
        {1, "Read from the live job board as of 9:41:07\u202FAM — 1 job."},
        {0, "Read from the live job board as of 9:41:07\u202FAM — 0 jobs."},
        {12, "Read from the live job board as of 9:41:07\u202FAM — 12 jobs."},
    };
    for (const auto& c : cases) {
        // Replaces the whole board, so each count stands alone: going from 1 to 0 also shows that
        // jobs from the previous reading do not linger.
        store->board.assign(c.jobs, job(JobState::succeeded));
        model->refresh(at("2026-12-16T09:41:07Z"));
        executor->runAll();
        EXPECT_EQ(model->state().reading, OfficeBoardReading::read);
        EXPECT_EQ(model->activeJobs().size(), c.jobs);
        EXPECT_EQ(model->provenance(), c.provenance);
    }

    // The model still holds 12 jobs from the last good reading. The failure must empty that list,
    // so the page never shows old jobs as if they were live.
    store->failing = true;
    model->refresh(at("2026-12-16T09:42:00Z"));
    executor->runAll();
    EXPECT_EQ(model->state().reading, OfficeBoardReading::unreadable);
    EXPECT_EQ(model->state().unreadableReason, "database is locked");
    EXPECT_TRUE(model->activeJobs().empty());
    // readAt moves to the time of the failed attempt, 9:42:00, while the provenance sentence
    // leaves the time out.
    EXPECT_EQ(model->state().readAt, at("2026-12-16T09:42:00Z"));
    EXPECT_EQ(model->provenance(), "The job board did not answer.");
}

TEST_F(OfficeFixture, PollsWhileStartedOnly) {
    model->attach(store);
    model->stop();  // nothing to stop
    model->start();
    // The second start must add neither a reading nor a timer. A doubled timer would show below as
    // too many reads.
    model->start();
    EXPECT_EQ(executor->pending(), 1u);  // one reading at once
    executor->runAll();
    // One reading from the start plus one for each of the two pulses gives the 3 reads expected
    // below.
    scheduler->advance(OfficeModel::pulse * 2);
    executor->runAll();
    EXPECT_EQ(store->reads, 3);
    model->stop();
    // Five more pulses pass after the stop, and none of them may queue a reading.
    scheduler->advance(OfficeModel::pulse * 5);
    EXPECT_EQ(executor->pending(), 0u);
    model->start();  // a fresh task reads at once
    executor->runAll();
    EXPECT_EQ(store->reads, 4);
    // Destroyed while still polling, without a call to stop, so the destructor has to cancel the
    // timer itself.
    model.reset();
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
}

// Two readings are in flight together and land in the wrong order. The later request must win
// whatever order the answers come in.
TEST_F(OfficeFixture, TheNewestReadingWins) {
    model->attach(store);
    model->refresh(at("2026-12-16T09:00:00Z"));
    store->board = {job(JobState::running)};
    model->refresh(at("2026-12-16T09:00:02Z"));
    // Lands the 09:00:02 reading first; runAll then delivers the 09:00:00 one, which must not
    // overwrite it. The readAt check is what tells the two apart.
    executor->runNewest();
    executor->runAll();
    EXPECT_EQ(model->activeJobs().size(), 1u);
    EXPECT_EQ(model->state().readAt, at("2026-12-16T09:00:02Z"));
}

// Checks the wording and colour for each job state in the table, then the cost texts. Several
// states share a word but not a colour: queued, succeeded and canceled all read "Idle" in three
// different colours.
TEST(OfficeBoard, JobWordsColoursAndCosts) {
    struct Case {
        AgentJob job;
        const char* word;
        PaletteToken color;
        bool tinted;
    };
    const Case cases[] = {
        {job(JobState::queued), "Idle", PaletteToken::textSecondary, false},
        {job(JobState::running), "Working", PaletteToken::cool, true},
        {job(JobState::running, OfficeZone::chiefOfStaff, true), "Handing off", PaletteToken::cool, true},
        {job(JobState::waitingOnApproval), "Waiting for approval", PaletteToken::caution, false},
        {job(JobState::blocked), "Needs attention", PaletteToken::alarm, false},
        {job(JobState::succeeded), "Idle", PaletteToken::vital, false},
        {job(JobState::failed), "Needs attention", PaletteToken::alarm, false},
        {job(JobState::canceled), "Idle", PaletteToken::textTertiary, false},
    };
    OfficeModelState board{OfficeBoardReading::read, {}, "", std::nullopt, false};
    // Pushed in table order, and eight jobs are well under the card limit, so card i can be
    // checked against case i.
    for (const auto& c : cases) board.jobs.push_back(c.job);
    const auto page = presentOfficeBoard(board, std::nullopt, OfficeDirectory::builtInsOnly(), {});
    ASSERT_EQ(page.block, OfficeBoardBlock::jobs);
    ASSERT_EQ(page.cards.size(), std::size(cases));
    for (std::size_t i = 0; i < page.cards.size(); ++i) {
        EXPECT_EQ(page.cards[i].activity, (ChipState{cases[i].word, cases[i].color, false})) << i;
        EXPECT_EQ(page.cards[i].stateColor, cases[i].color) << i;
        EXPECT_EQ(page.cards[i].tinted, cases[i].tinted) << i;
    }
    EXPECT_EQ(page.cards[0].office.text, "Chief of Staff");
    // The short form shown for AuthorityTier::prepare, which job() gives to each of these jobs.
    EXPECT_EQ(page.cards[0].tier.text, "A1");
    // In the zone cells the word stands in the secondary colour; the dot keeps the state's.
    const auto& cell = page.zones[0];
    ASSERT_EQ(cell.jobs.size(), std::size(cases));
    // Index 5 is the succeeded case. Its card uses vital for the word as well, so this is where
    // the card and the cell differ.
    EXPECT_EQ(cell.jobs[5].activity.color, PaletteToken::textSecondary);
    EXPECT_EQ(cell.jobs[5].dotColor, PaletteToken::vital);

    auto unnamed = job(JobState::queued);
    unnamed.modelOrTool.reset();
    auto free = job(JobState::succeeded);
    // Zero is a known cost and prints as "$0.00". Leaving the field empty means the cost is
    // unknown, and then the wording depends on whether the job is still running.
    free.estimatedCostMinorUnits = 0;
    auto priced = job(JobState::running);
    priced.estimatedCostMinorUnits = 1234;
    EXPECT_EQ(officeJobCost(free), "$0.00");
    // Minor units are hundredths here: 1234 becomes $12.34.
    EXPECT_EQ(officeJobCost(priced), "$12.34");
    EXPECT_EQ(officeJobCost(job(JobState::running)), "Cost known when it returns");
    EXPECT_EQ(officeJobCost(job(JobState::failed)), "Cost not known");
    board.jobs = {unnamed};
    EXPECT_EQ(presentOfficeBoard(board, std::nullopt, {}, {}).cards[0].modelOrTool, "Unnamed model");
}

// Checks which block the page shows for each kind of reading, with and without injected jobs, and
// how the board sentence and the spend sentence are joined.
TEST(OfficeBoard, BlocksZonesAndTheProvenanceLine) {
    // A default state has never been read, and the page reports it as not attached.
    const OfficeModelState unwired;
    const OfficeModelState failed{OfficeBoardReading::unreadable, {}, "database is locked",
                                  at("2026-12-16T09:41:07Z"), false};
    const OfficeModelState empty{OfficeBoardReading::read, {}, "", at("2026-12-16T09:41:07Z"), false};
    const std::vector<AgentJob> three(3, job(JobState::running, OfficeZone::companyDesk));
    SpendModelState spend;
    spend.spentTodayMinorUnits = 1234;

    struct Case {
        OfficeModelState board;
        std::optional<std::vector<AgentJob>> injected;
        OfficeBoardBlock block;
        bool zones;
    };
    // Injected jobs fill the page when no board is attached, but they do not hide a failed
    // reading: the last case keeps the failure block and still fills the zones.
    const Case cases[] = {
        {unwired, std::nullopt, OfficeBoardBlock::notAttached, false},
        {failed, std::nullopt, OfficeBoardBlock::failure, false},
        {empty, std::nullopt, OfficeBoardBlock::empty, false},
        {unwired, three, OfficeBoardBlock::jobs, true},
        {failed, three, OfficeBoardBlock::failure, true},
    };
    for (const auto& c : cases) {
        const auto page = presentOfficeBoard(c.board, c.injected, {}, spend);
        EXPECT_EQ(page.block, c.block);
        EXPECT_EQ(!page.zones.empty(), c.zones);
    }

    const auto page = presentOfficeBoard(unwired, three, {}, spend);
    // All seven zones are present as soon as there are jobs to place, including those with none,
    // such as zone 0 here. The indexes below rely on that fixed order.
    ASSERT_EQ(page.zones.size(), 7u);
    EXPECT_EQ(page.zones[2].name, "Company desks");
    EXPECT_EQ(page.zones[2].jobs.size(), 3u);
    EXPECT_EQ(page.zones[6].name, "Inbox / Approvals");
    EXPECT_TRUE(page.zones[0].jobs.empty());
    // The spend has no read time yet, so its sentence ends after "router". Setting capReadAt below
    // adds the time.
    EXPECT_EQ(page.provenanceLine,
              "No job board is attached, so Orvel cannot say what is running. Today's spend is $12.34, counted by the "
              "router.");
    EXPECT_EQ(presentOfficeBoard(failed, std::nullopt, {}, spend).failureText, "database is locked");

    spend.capReadAt = at("2026-12-16T15:04:00Z");
    EXPECT_EQ(presentOfficeBoard(empty, std::nullopt, {}, spend).provenanceLine,
              "Read from the live job board as of 9:41:07\u202FAM — 0 jobs. Today's spend is $12.34, counted by the "
              "router and read at 3:04\u202FPM.");
}

TEST(OfficeBoard, AHugeBoardDrawsOnlyItsNewestJobs) {
    OfficeModelState board{OfficeBoardReading::read, {}, "", std::nullopt, false};
    // Jobs are appended oldest first, so the end of the list is the newest. With 250 jobs and a
    // limit of 200, the first 50 are left out and the cards run from Job 50 to Job 249.
    for (int i = 0; i < 250; ++i) {
        auto j = job(JobState::succeeded);
        j.label = "Job " + std::to_string(i);
        board.jobs.push_back(j);
    }
    const auto page = presentOfficeBoard(board, std::nullopt, {}, {});
    ASSERT_EQ(page.cards.size(), officeBoardCardLimit);
    EXPECT_EQ(page.cards.front().label, "Job 50");
    EXPECT_EQ(page.cards.back().label, "Job 249");
    EXPECT_EQ(page.jobsNotDrawn, 50);
    EXPECT_EQ(page.notDrawnLine, "The 200 newest of 250 jobs on the board are shown.");
    EXPECT_NE(page.provenanceLine.find("250 jobs."), std::string::npos);  // the count is of every job
}

// The card limit applies to finished jobs only. The two unfinished ones are placed first, as the
// oldest, where a plain cut to the newest 200 would drop them.
TEST(OfficeBoard, AJobStillUnderWayIsDrawnHoweverManyFinishedOnesFollowIt) {
    OfficeModelState board{OfficeBoardReading::read, {}, "", std::nullopt, false};
    auto running = job(JobState::running, OfficeZone::statusWall);
    running.label = "Still running";
    auto waiting = job(JobState::waitingOnApproval, OfficeZone::inboxApprovals);
    waiting.label = "Waiting for you";
    board.jobs.push_back(running);
    board.jobs.push_back(waiting);
    for (int i = 0; i < 250; ++i) {
        auto j = job(JobState::succeeded);
        j.label = "Job " + std::to_string(i);
        board.jobs.push_back(j);
    }
    const auto page = presentOfficeBoard(board, std::nullopt, {}, {});
    // 200 finished plus 2 unfinished makes 202 cards, and 252 - 202 leaves the 50 not drawn.
    ASSERT_EQ(page.cards.size(), officeBoardCardLimit + 2);
    EXPECT_EQ(page.cards[0].label, "Still running");  // in board order
    EXPECT_EQ(page.cards[1].label, "Waiting for you");
    EXPECT_EQ(page.cards[2].label, "Job 50");
    EXPECT_EQ(page.jobsNotDrawn, 50);
    EXPECT_EQ(page.notDrawnLine, "Every unfinished job and the 200 newest finished ones of 252 jobs on the board are shown.");
    // Looks for a label inside one zone only, so a job that landed in the wrong zone does not
    // count as found.
    auto zoneHas = [&](OfficeZone zone, const std::string& label) {
        for (const auto& cell : page.zones)
            if (cell.zone == zone)
                for (const auto& row : cell.jobs)
                    if (row.label == label) return true;
        return false;
    };
    // The zone cells are checked apart from the cards, because an unfinished job has to survive in
    // both places.
    EXPECT_TRUE(zoneHas(OfficeZone::statusWall, "Still running"));
    EXPECT_TRUE(zoneHas(OfficeZone::inboxApprovals, "Waiting for you"));
}

}  // namespace
}  // namespace orvel::testing
