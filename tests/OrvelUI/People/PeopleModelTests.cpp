/*
 * Drives a PeopleModel against in-memory stores, a fixed clock and executors stepped by hand, then
 * checks its state, the names it shows, the records saved and the events journaled. The usual path
 * is attachAll, then loaded, then an action on a standing taken from the model's directory, then
 * running the executor before looking at the outcome. Actions queue their work, so a save or
 * reload has not landed until the executor runs; tests about ordering step single jobs instead of
 * draining the queue. Each test gets a fresh fixture, but inside one test the journal keeps
 * growing, even when attachAll swaps the people store.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Support/BackgroundRelease.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/PeopleFixtures.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

// The one moment the tests are built around: the fixture's clock starts here and message ages are
// counted back from it.
const Instant now = at("2026-12-16T09:30:00Z");

// Marks p as joined to the record with id into, dated six days before now. The call inside is
// Person's own member, not this helper. Tests pass confirmedByYou where the join should count as
// the owner's choice and not a match on the name.
Person merged(Person p, const std::string& into, PersonMatch by = PersonMatch::fullName) {
    return p.merged(PersonID(into), by, at("2026-12-10T09:00:00Z"));
}

// Member order matters: members are initialised in the order declared, and the model's initialiser
// uses the executor, the clock and, through its callback, the journal. Destruction runs in
// reverse, so the journal outlives the model that writes to it.
struct ModelFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    std::vector<OrvelEvent> journal;
    PeopleModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, executor, clock};
    std::shared_ptr<InMemoryPeople> people = std::make_shared<InMemoryPeople>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    std::shared_ptr<InMemoryProposals> proposals = std::make_shared<InMemoryProposals>();

    // Puts a new people store in place, so saveCalls starts from zero again, while the tasks, the
    // proposals and the journal carry over. Attaching does not load; the directory shows these
    // records after the next load.
    void attachAll(std::vector<Person> records) {
        people = std::make_shared<InMemoryPeople>(std::move(records));
        model.attach(people, tasks, proposals);
    }
    // A load merely queues its read, so the queue is drained here to let the answer land before
    // the caller looks at the state.
    void loaded() {
        model.load(now);
        executor->runAll();
    }
    // The id must be that of a head in the directory last loaded, not of a record joined to
    // another. The check is EXPECT because ASSERT cannot be used in a function that returns a
    // value. The reference points into the current directory, so tests ask again after a reload.
    const PersonStanding& standing(const std::string& id) {
        const auto* s = model.directory().standing(PersonID(id));
        EXPECT_NE(s, nullptr) << id;
        return *s;
    }
    // visible gives indexes into the directory's summaries and not the entries themselves, so the
    // names come out in the order the screen would show them.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (auto i : model.visible()) out.push_back(model.directory().summaries[i].displayName);
        return out;
    }
};

// The standing is assembled by hand because a model without a store has loaded no directory to
// take one from. Nothing may be queued, and the state must still equal a default one, so the calls
// leave no failure or loading mark behind either.
TEST_F(ModelFixture, WithoutAStoreNothingHappens) {
    model.load(now);
    const auto loose = PersonStanding::assemble(PersonDirectory::entries({fixturePerson("a", "Ana Lima")}), {}, {});
    model.setStanding(loose[0], "x", std::nullopt, now);
    model.merge(loose[0], loose[0], now);
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_EQ(model.state(), PeopleState{});
}

TEST_F(ModelFixture, LoadHidesOnlyWhatIsWhollyTheOwners) {
    attachAll({fixturePerson("me", "Me Myself", "me@x.org"), fixturePerson("me2", "Me", "U0ME", PersonChannel::slack),
               merged(fixturePerson("me3", "Me M", "me@home.org"), "me"),
               fixturePerson("ana", "Ana Lima", "ana@x.org"),
               merged(fixturePerson("ana2", "Ana", " U0ME ", PersonChannel::slack), "ana")});
    // This overload adds the indexing pass, the source of waiting messages and the owner's
    // handles; the stores attached above stay in use.
    model.attach([](Instant) { return PeopleIndexer::Pass{}; }, {},
                 [] { return std::set<std::string>{"me@x.org", "u0me", "me@home.org"}; });
    loaded();
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana Lima"}));  // a head of someone else's entry stays
    EXPECT_EQ(model.state().excludedAsYou, 2);
    EXPECT_TRUE(model.state().knowsWhoYouAre);
    // Hiding affects what is shown, not what is held: the directory still has every record read.
    EXPECT_EQ(model.directory().records.size(), 5u);

    // With no handles known nobody can be taken for the owner, so all three entries come back and
    // the state says the owner is unknown.
    model.attach([](Instant) { return PeopleIndexer::Pass{}; }, {}, [] { return std::set<std::string>{}; });
    loaded();
    EXPECT_EQ(model.standings().size(), 3u);
    EXPECT_EQ(model.state().excludedAsYou, 0);
    EXPECT_FALSE(model.state().knowsWhoYouAre);
}

// A year's directory is freed by the releasing thread, not by the screen
// thread that drops it when the next load lands.
TEST_F(ModelFixture, ADirectoryALoadReplacesIsFreedOffTheScreenThread) {
    attachAll({fixturePerson("ana", "Ana Lima", "ana@x.org")});
    loaded();
    // Holding this pointer keeps the first directory alive through the second load, so its address
    // cannot be reused and the comparison below really means a new object.
    const auto first = model.state().directory;
    // get_deleter returns null unless the pointer was made with exactly this deleter type, so the
    // way it will be freed can be checked without waiting for another thread.
    EXPECT_NE(std::get_deleter<DeleteInBackground<PeopleDirectory>>(first), nullptr);
    loaded();
    EXPECT_NE(model.state().directory, first);
    EXPECT_NE(std::get_deleter<DeleteInBackground<PeopleDirectory>>(model.state().directory), nullptr);
}

TEST_F(ModelFixture, SearchFoldsCaseAndAccentsAndIgnoresMergedNames) {
    attachAll({fixturePerson("a", "José Álvarez"), fixturePerson("b", "Ana Lima"),
               merged(fixturePerson("c", "Pepe Zed"), "a", PersonMatch::confirmedByYou)});
    // One load serves every case: the search filters what is already loaded, so no executor run is
    // needed after setSearch.
    loaded();
    struct Case {
        std::string search;
        std::vector<std::string> names;
    };
    // A search of blanks counts as no search and shows both entries. Pepe Zed is the name of a
    // record joined to José, so looking for it finds nobody.
    for (const auto& c : std::vector<Case>{{"   ", {"José Álvarez", "Ana Lima"}},
                                           {"jose alv", {"José Álvarez"}},
                                           {"LIMA", {"Ana Lima"}},
                                           {"pepe", {}}}) {
        model.setSearch(c.search);
        // Both lists are sorted because the order of the entries is not what this test is about.
        auto shown = names();
        std::sort(shown.begin(), shown.end());
        auto wanted = c.names;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted) << "'" << c.search << "'";
    }
}

TEST_F(ModelFixture, AnUnreadableTaskStoreIsSaidNotShownAsNothingOpen) {
    attachAll({fixturePerson("a", "Ana Lima")});
    tasks->failWith("locked");
    loaded();
    // Unreadable tasks have a flag of their own, apart from failure, since the people were still
    // read and can be shown. The flag is set anew by a load, so the next good one clears it.
    EXPECT_TRUE(model.state().tasksUnreadable);
    EXPECT_FALSE(model.state().failure);
    EXPECT_EQ(model.standings().size(), 1u);
    tasks->failWith(std::nullopt);
    loaded();
    EXPECT_FALSE(model.state().tasksUnreadable);
}

TEST_F(ModelFixture, FailedLoadIsShownAndClearedByTheNextGoodOne) {
    attachAll({fixturePerson("a", "Ana Lima")});
    loaded();
    people->failWith("disk gone");
    model.load(now);
    // The loading mark is set by the call itself, before the queued read has run.
    EXPECT_TRUE(model.state().isLoading);
    executor->runAll();
    // ASSERT stops the test here, because the lines below look inside the failure. The store's own
    // message goes into detail, while the summary is a fixed sentence for the owner.
    ASSERT_TRUE(model.state().failure);
    EXPECT_EQ(model.state().failure->summary, "Orvel could not read your people.");
    EXPECT_EQ(model.state().failure->recoveryAction,
              std::optional<std::string>("Nothing was changed. Try again, or check the audit trail."));
    EXPECT_EQ(model.state().failure->detail, std::optional<std::string>("disk gone"));
    EXPECT_EQ(model.state().failure->severity, FailureSeverity::degraded);
    EXPECT_EQ(model.state().failure->attemptCount, 1);
    EXPECT_FALSE(model.state().isLoading);
    EXPECT_EQ(model.standings().size(), 1u);  // the last good read stays
    people->failWith(std::nullopt);
    loaded();
    EXPECT_FALSE(model.state().failure);
}

TEST_F(ModelFixture, TheNewestReadWins) {
    attachAll({fixturePerson("a", "Ana Lima")});
    model.load(now);  // old
    people->save(fixturePerson("b", "Bo Berg"));
    model.load(now);  // newer
    executor->runNewest();
    EXPECT_EQ(model.standings().size(), 2u);
    // The newer answer is shown as soon as it lands, but the model counts as loading until the
    // older read has answered too.
    EXPECT_TRUE(model.state().isLoading);
    executor->runNext();  // the old answer arrives late and is dropped
    EXPECT_EQ(model.standings().size(), 2u);
    EXPECT_FALSE(model.state().isLoading);

    // A load begun before a pass still counts when it answers first: the
    // pass's own reload comes after it.
    model.attach([](Instant) { return PeopleIndexer::Pass{}; }, {}, {});
    model.load(now);
    people->save(fixturePerson("c", "Cy Dunn"));
    model.reindex(now);
    // The read happens when the job runs, not when it was queued, so this load already sees Cy,
    // who was saved after it was asked for: Ana, Bo and Cy make three.
    executor->runNext();  // the load
    EXPECT_EQ(model.standings().size(), 3u);
    executor->runAll();
    EXPECT_EQ(model.standings().size(), 3u);
}

// The screen's load is under way when the owner asks for another pass. A
// pass that fails keeps what the load read; after a good pass its own reload
// stands, even when the earlier load lands last.
TEST_F(ModelFixture, ALoadUnderWayWhenAPassRunsIsKeptUnlessThePassReloads) {
    for (const bool passFails : {true, false}) {
        // Unlike the fixture's executor, this one lets a job and the continuation that delivers
        // its answer be run apart, so a read can finish early and land late.
        auto split = std::make_shared<SplitExecutor>();
        PeopleModel screen{[](const OrvelEvent&) {}, split, clock};
        auto store = std::make_shared<InMemoryPeople>(std::vector<Person>{fixturePerson("a", "Ana Lima")});
        screen.attach(store, tasks, proposals);
        screen.attach(
            [&, store](Instant) {
                if (passFails) throw OrvelError("no sources");
                store->save(fixturePerson("b", "Bo Berg"));
                return PeopleIndexer::Pass{};
            },
            {}, {});
        screen.load(now);
        screen.reindex(now);
        split->runJob(0);           // the load reads Ana
        // Index 0 again: the load's job has left the queue, so the pass is now first.
        split->runJob(0);           // the pass
        // Two continuations wait, the load's at 0 and the pass's at 1. Taking 1 first lands the
        // pass while the load's answer is still outstanding.
        split->runContinuation(1);  // the pass lands; a good one reloads
        split->runAllJobs();
        // After a good pass this is the reload's answer, with two people. After a failed one, the
        // load's own answer is what remains to land.
        split->runNewestContinuation();
        split->runAll();  // the first load lands last
        EXPECT_TRUE(screen.state().hasRead) << passFails;
        // The load read the store before the pass saved Bo, so its answer holds Ana alone. Showing
        // 1 after a good pass would mean the stale answer had replaced the reload's.
        EXPECT_EQ(screen.standings().size(), passFails ? 1u : 2u) << passFails;
    }
}

TEST_F(ModelFixture, ReindexRunsThePassReloadsAndJournalsIt) {
    attachAll({});
    PeopleIndexer::Pass pass{.sightings = 1, .written = 1, .read = {"Calendar", "Email"}, .unreadable = {"Slack"},
                             .withoutAccess = {"Orvel has not been given access to Contacts."},
                             .joinedFromContacts = 2, .heldByName = 1};
    // Captured by reference, so the same attached pass can succeed first and fail later in the
    // test.
    bool fails = false;
    model.attach(
        [&](Instant) {
            if (fails) throw OrvelError("no sources");
            people->save(fixturePerson("a", "Ana Lima"));
            return pass;
        },
        {}, {});
    model.reindex(now);
    EXPECT_TRUE(model.state().isIndexing);
    // Runs the pass alone. Its reload is queued behind it, and indexing lasts until that reload
    // has landed, so the screen does not look finished while it still shows the old people.
    executor->runNext();
    EXPECT_TRUE(model.state().isIndexing);  // still reloading
    executor->runAll();
    EXPECT_FALSE(model.state().isIndexing);
    EXPECT_EQ(model.state().lastPass, pass);
    EXPECT_EQ(model.standings().size(), 1u);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary,
              "Read Calendar, Email for people: 1 sighting, 1 record written, 2 records joined from Contacts, 1 left "
              "apart because the names disagree. Could not read Slack. Orvel has not been given access to Contacts.");
    EXPECT_EQ(journal[0].kind, OrvelEventKind::system);
    EXPECT_EQ(journal[0].actor, OrvelActor::system());
    EXPECT_EQ(journal[0].audit->action, "people.index");
    EXPECT_EQ(journal[0].audit->result, std::optional<std::string>("1"));
    EXPECT_EQ(journal[0].occurredAt, now);

    // A pass that throws leaves lastPass as the last good one and journals nothing; the failure is
    // shown in the state instead.
    fails = true;
    model.reindex(now);
    executor->runAll();
    EXPECT_EQ(model.state().failure->summary, "Orvel could not read your sources for people.");
    EXPECT_EQ(model.state().lastPass, pass);
    EXPECT_FALSE(model.state().isIndexing);
    EXPECT_EQ(journal.size(), 1u);
}

// Sources changed while a pass runs: one more pass follows it, however many
// changes came, so the last read is of the sources as they are now.
TEST_F(ModelFixture, ChangedSourcesGetOnePassAfterTheOneUnderWay) {
    attachAll({});
    int passes = 0;
    // The sightings carry the number of the pass, so lastPass tells which pass landed last.
    model.attach([&](Instant) { return PeopleIndexer::Pass{.sightings = ++passes}; }, {}, {});
    model.sourcesChanged(now);
    model.sourcesChanged(now);
    model.sourcesChanged(now);
    executor->runAll();
    // The first call starts a pass, and the two that come while it is under way share one
    // follow-up: three calls, two passes. The call further down finds nothing running and starts a
    // third.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(model.state().lastPass->sightings, 2);
    EXPECT_FALSE(model.state().isIndexing);
    model.sourcesChanged(now);
    executor->runAll();
    EXPECT_EQ(passes, 3);
}

TEST(PeopleModelSentences, PassSummaries) {
    using P = PeopleIndexer::Pass;
    // Sightings and records written are named even at zero, while the phrases for joined and held
    // records are left out when their counts are zero.
    EXPECT_EQ(PeopleModel::passSummary(P{}), "Read no sources for people: 0 sightings, 0 records written.");
    EXPECT_EQ(PeopleModel::passSummary(P{.sightings = 1, .written = 1, .read = {"Tasks"}}),
              "Read Tasks for people: 1 sighting, 1 record written.");
    // Records held apart by the owner's own separation are worded differently from those held
    // because the names disagree.
    EXPECT_EQ(PeopleModel::passSummary(P{.sightings = 4, .written = 2, .read = {"Calendar"}, .joinedFromContacts = 1,
                                         .heldBySeparation = 3}),
              "Read Calendar for people: 4 sightings, 2 records written, 1 record joined from Contacts, 3 left apart "
              "because you separated them.");
}

TEST_F(ModelFixture, StatingStandingWritesJournalsAndReloads) {
    auto head = fixturePerson("a", "Ana Lima");
    // The office is there so that the events below have one to carry.
    head.offices = {Office::kivara()};
    attachAll({head});
    loaded();
    struct Case {
        const char* name;
        std::optional<std::string> relationship;
        std::optional<Significance> significance;
        bool writes;
        std::string summary;
        OrvelEventKind kind;
        std::string result;
    };
    // The rows run in order on one record, each starting from what the row before left behind.
    // That is why the same words count as a correction the second time, and why the last row has
    // something to clear. In the row that writes nothing, the summary, kind and result are not
    // looked at.
    const std::vector<Case> cases{
        {"blank and unweighed: nothing", "   ", std::nullopt, false, "", OrvelEventKind::userAction, ""},
        {"first statement", " sister ", Significance::defining, true, "You said Ana Lima is sister \u00B7 Defining.",
         OrvelEventKind::userAction, "defining"},
        {"the same again, later", "sister", Significance::defining, true,
         "You changed Ana Lima from sister \u00B7 Defining to sister \u00B7 Defining.", OrvelEventKind::correction,
         "defining"},
        {"cleared", "", std::nullopt, true,
         "Cleared what you had said about Ana Lima. Nothing is assumed in its place \u2014 Orvel is back to not "
         "knowing.",
         OrvelEventKind::correction, "not said"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store and the journal grow across the rows, so each row is measured against the
        // counts it started with.
        const auto saves = people->saveCalls();
        const auto events = journal.size();
        // Moving the clock makes each statement later than the one before, which is why repeating
        // "sister" is still written as a new statement.
        clock->advance(60);
        model.setStanding(standing("a"), c.relationship, c.significance, clock->now());
        executor->runAll();
        EXPECT_EQ(people->saveCalls() - saves, c.writes ? 1 : 0);
        if (!c.writes) {
            EXPECT_EQ(journal.size(), events);
            continue;
        }
        ASSERT_EQ(journal.size(), events + 1);
        const auto& e = journal.back();
        EXPECT_EQ(e.summary, c.summary);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.audit->action, "person.standing");
        EXPECT_EQ(e.audit->result, std::optional<std::string>(c.result));
        EXPECT_EQ(e.office, std::optional<Office>(Office::kivara()));
        EXPECT_EQ(e.subject, (OrvelReference{OrvelReference::Kind::person, "a", std::string("Ana Lima")}));
        EXPECT_EQ(e.actor, OrvelActor::user());
    }
    // A relationship is cut to 48 characters, so 60 go in and 48 are kept.
    model.setStanding(standing("a"), std::string(60, 'x'), std::nullopt, now);
    executor->runAll();
    EXPECT_EQ(standing("a").person.standing()->relationship, std::optional<std::string>(std::string(48, 'x')));
}

TEST_F(ModelFixture, ClearingTheHeadLeavesAnOlderStatementOfAJoinedRecord) {
    auto older = merged(fixturePerson("b", "Ana"), "a", PersonMatch::confirmedByYou)
                     .stating(StatedStanding::make("landlord", std::nullopt, at("2026-11-01T09:00:00Z")));
    auto head = fixturePerson("a", "Ana Lima").stating(StatedStanding::make("sister", std::nullopt, at("2026-12-01T09:00:00Z")));
    attachAll({head, older});
    loaded();
    // A blank relationship with no significance clears what was said on the head alone. The
    // statement on the joined record, hidden until now by the head's later one, then shows
    // through.
    model.setStanding(standing("a"), "", std::nullopt, now);
    executor->runAll();
    EXPECT_EQ(standing("a").person.standing()->relationship, std::optional<std::string>("landlord"));
}

TEST_F(ModelFixture, AffiliationsCompareOfficesNotTimes) {
    attachAll({fixturePerson("a", "Ana Lima")});
    loaded();
    // No offices were stated and none are given, so there is no change to save.
    model.setAffiliation(standing("a"), {}, now);
    executor->runAll();
    EXPECT_EQ(people->saveCalls(), 0);

    // The offices are given out of order and with kivara twice. They are stored without the repeat
    // and in sorted order, and the first of them, homeOffice, becomes the office of the event.
    model.setAffiliation(standing("a"), {Office::kivara(), Office::homeOffice(), Office::kivara()}, now);
    executor->runAll();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, OrvelEventKind::userAction);
    EXPECT_EQ(journal[0].audit->result, std::optional<std::string>("homeOffice, kivara"));
    EXPECT_EQ(journal[0].office, std::optional<Office>(Office::homeOffice()));
    EXPECT_EQ(journal[0].summary.rfind("You said Ana Lima belongs to ", 0), 0u) << journal[0].summary;

    clock->advance(60);
    model.setAffiliation(standing("a"), {Office::homeOffice(), Office::kivara()}, clock->now());
    executor->runAll();
    EXPECT_EQ(journal.size(), 1u);  // same offices, other order: nothing

    // An empty list after a stated one clears it. That is a change, so it is journaled, as a
    // correction.
    model.setAffiliation(standing("a"), {}, now);
    executor->runAll();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].kind, OrvelEventKind::correction);
    EXPECT_EQ(journal[1].audit->result, std::optional<std::string>("not said"));
    EXPECT_EQ(journal[1].summary,
              "Cleared where Ana Lima works. Nothing is assumed in its place \u2014 Orvel is back to knowing only "
              "where it has seen them.");
}

TEST_F(ModelFixture, SeparatingKeepsBothRecordsApart) {
    attachAll({fixturePerson("a", "Ana Lima"), merged(fixturePerson("b", "Ana L", "U1", PersonChannel::slack), "a")});
    loaded();
    // separate takes a single record and not a whole entry. A head is not joined to anything, so
    // there is nothing to undo.
    model.separate(*model.directory().record(PersonID("a")), now);  // a head: nothing
    executor->runAll();
    EXPECT_EQ(people->saveCalls(), 0);

    model.separate(*model.directory().record(PersonID("b")), now);
    executor->runAll();
    // One save for the record and one for its former head, because each must list the other in
    // distinctFrom for the two to stay apart.
    EXPECT_EQ(people->saveCalls(), 2);
    EXPECT_EQ(model.standings().size(), 2u);
    EXPECT_EQ(model.directory().record(PersonID("a"))->distinctFrom, std::vector<PersonID>{PersonID("b")});
    EXPECT_EQ(model.directory().record(PersonID("b"))->distinctFrom, std::vector<PersonID>{PersonID("a")});
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Separated Ana L (Slack) into its own record. Orvel will not join them again.");
    EXPECT_EQ(journal[0].kind, OrvelEventKind::correction);
    EXPECT_EQ(journal[0].audit->action, "person.separate");

    // A former head that already lists the record: only the record is saved.
    auto listed = fixturePerson("c", "Cy Dunn");
    // The head names d before the separation, so its own record needs no change.
    listed.distinctFrom = {PersonID("d")};
    attachAll({listed, merged(fixturePerson("d", "Cy D"), "c")});
    loaded();
    model.separate(*model.directory().record(PersonID("d")), now);
    executor->runAll();
    EXPECT_EQ(people->saveCalls(), 1);
    // The count of saves began again with the new store, but the journal still holds the event
    // from the first half.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ModelFixture, MergingUndoesASeparationAndFailureJournalsNothing) {
    auto a = fixturePerson("a", "Ana Lima");
    a.distinctFrom = {PersonID("b")};
    auto b = fixturePerson("b", "Ana", "U1", PersonChannel::slack);
    // The repeated id checks that undoing a separation copes with duplicates.
    b.distinctFrom = {PersonID("a"), PersonID("a")};
    attachAll({a, b, merged(fixturePerson("c", "Ana Li"), "b")});
    loaded();
    // Joining an entry to itself does nothing.
    model.merge(standing("a"), standing("a"), now);
    executor->runAll();
    EXPECT_EQ(people->saveCalls(), 0);

    // A join takes more than one save, so it can fail partway. The journal must then stay empty,
    // since the join was not completed, and b is still a head in the directory, so the same merge
    // can be asked for again.
    people->failOnSave(2, "full");
    model.merge(standing("b"), standing("a"), now);
    executor->runAll();
    EXPECT_EQ(model.state().failure->summary, "Orvel could not join those two records.");
    EXPECT_TRUE(journal.empty());

    model.dismissFailure();
    model.merge(standing("b"), standing("a"), now);
    executor->runAll();
    ASSERT_EQ(journal.size(), 1u);
    // The head b is called Ana, but its entry goes by Ana Li, the name of the record joined to it.
    EXPECT_EQ(journal[0].summary, "Filed Ana Li and Ana Lima as one person.");
    EXPECT_EQ(journal[0].audit->result, std::optional<std::string>("confirmed by you"));
    ASSERT_EQ(model.standings().size(), 1u);
    EXPECT_EQ(model.standings()[0].person.all().size(), 3u);  // the record merged into b came along
    EXPECT_TRUE(model.directory().record(PersonID("a"))->distinctFrom.empty());
    EXPECT_EQ(model.directory().record(PersonID("b"))->mergedBy, std::optional<PersonMatch>(PersonMatch::confirmedByYou));
}

// Sets up Ana with one unanswered Slack message of a chosen age. The standing is returned as a
// copy, so a test can keep using it after later reloads.
struct FollowUpFixture : ModelFixture {
    PersonStanding waitingFor(int daysAgo) {
        attachAll({fixturePerson("a", "Ana Lima")});
        model.attach([](Instant) { return PeopleIndexer::Pass{}; },
                     [daysAgo](Instant) {
                         // The message is tied to Ana by her name. Its age is taken in seconds, so
                         // 3 days puts it 259200 seconds before now. daysAgo is captured by value
                         // because the lambda runs after the argument may be gone.
                         return std::vector<PersonStanding::WaitingPair>{
                             {"Ana Lima", WaitingMessage{"slack.1", WaitingMessage::Medium::slack, "#ops",
                                                         std::nullopt, now - daysAgo * 86400.0,
                                                         Sensitivity::general}}};
                     },
                     {});
        loaded();
        return standing("a");
    }
};

TEST_F(FollowUpFixture, TwoDaysIsNotYetWorthAFollowUp) {
    // The refusal comes from the call itself, with no executor run. Two days is too soon, while
    // the next test shows that three is enough.
    model.proposeFollowUp(waitingFor(2), now);
    EXPECT_EQ(model.state().lastNudge,
              std::optional<std::string>("Nothing to follow up: Ana Lima is not waiting on a reply, or something "
                                         "open already names them."));
    EXPECT_TRUE(proposals->pendingProposals().empty());
}

TEST_F(FollowUpFixture, PressedTwiceFilesOneAndADeclinedOneMayComeBack) {
    const auto s = waitingFor(3);
    model.proposeFollowUp(s, now);
    // Both presses are queued before either has run, so the second can find the first's proposal
    // only when its own job runs. One proposal and one event come of it.
    model.proposeFollowUp(s, now);
    executor->runNext();
    EXPECT_EQ(model.state().lastNudge,
              std::optional<std::string>("Waiting for you in Inbox & approvals. Nothing has been added."));
    executor->runNext();
    EXPECT_EQ(model.state().lastNudge,
              std::optional<std::string>("That follow-up is already waiting in Inbox & approvals."));
    ASSERT_EQ(proposals->pendingProposals().size(), 1u);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Orvel proposed a follow-up with Ana Lima. Nothing was added.");
    EXPECT_EQ(journal[0].audit->action, "proposal.create");
    EXPECT_EQ(journal[0].kind, OrvelEventKind::userAction);
    EXPECT_EQ(journal[0].actor, OrvelActor::system());

    // A copy is changed and saved back, which takes the proposal off the pending list. The one
    // pending afterwards is therefore new: a declined follow-up does not block another, and it
    // gets its own event.
    auto declined = proposals->pendingProposals()[0];
    declined.state = ProposedAction::State::declined;
    proposals->save(declined);
    model.proposeFollowUp(s, now);
    executor->runAll();
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    EXPECT_EQ(journal.size(), 2u);

    // When the proposals cannot be reached the failure is shown and the journal stays at two
    // events.
    proposals->failWith("locked");
    model.proposeFollowUp(s, now);
    executor->runAll();
    EXPECT_EQ(model.state().failure->summary, "Orvel could not propose that follow-up.");
    EXPECT_EQ(journal.size(), 2u);
}

}  // namespace
}  // namespace orvel::testing
