// What the SQLite store promises beyond the shared contract suites.
#include <gtest/gtest.h>

#include "OrvelCore/Authority/DelegationRepository.h"
#include "OrvelCore/Interruptions/BriefRepository.h"
#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Support/Json.h"
#include "ScratchVault.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "Support/FixedClock.h"
#include "Support/PeopleFixtures.h"
#include "Support/RecordSamples.h"

namespace orvel {
namespace {

using testing::at;
using testing::ScratchVault;

// Nothing here varies between calls except the arguments, so two events built from the same id and
// time compare equal. RecordsOutliveTheConnection relies on that to rebuild the event it expects.
OrvelEvent event(std::string id, Instant when) {
    return OrvelEvent{.id = OrvelEventID(std::move(id)),
                      .kind = OrvelEventKind::userAction,
                      .summary = "did something",
                      .occurredAt = when,
                      .actor = OrvelActor::user()};
}

TEST(SqliteStore, AJournalBatchIsAllOrNothing) {
    ScratchVault vault;
    // Make the store refuse one event of the batch, as a full disk would.
    vault.store->database()->transaction([](SqliteConnection& c) {
        // A TEMP trigger exists just for the connection that made it, so the journal has to write
        // through this same connection to meet it. RAISE(ABORT) undoes the failing statement but
        // leaves an open transaction and its earlier inserts standing; taking those back is the
        // store's own work.
        c.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal WHEN NEW.id = 'BAD'"
                  " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    auto journal = vault.store->journal();
    const auto t = at("2026-12-16T09:30:00Z");

    // BAD stands between two good events, so a count of 0 shows both that A was taken back and
    // that C was not written after the failure.
    EXPECT_THROW(journal->appendContentsOf({event("A", t), event("BAD", t), event("C", t)}), SqliteError);
    EXPECT_EQ(journal->eventCount(), 0);

    // The failed batch must leave the connection usable and the id A free. The trigger is still in
    // place, but it fires for BAD alone.
    journal->appendContentsOf({event("A", t), event("C", t)});
    EXPECT_EQ(journal->eventCount(), 2);
}

// The lists kept decoded for every reader, once let go, are read again as
// they stand, and a change made since is among them.
TEST(SqliteStore, TheListsLetGoAreReadAgainAsTheyStand) {
    ScratchVault vault;
    auto tasks = vault.store->tasks();
    auto people = vault.store->people();
    // One record falls on each side of both filters: p1 and a1 are open, p2 is complete and a2 has
    // a completion time. The plain listings therefore give 1, and the listings asked with true
    // give 2.
    tasks->save({Project{.id = ProjectID("p1"), .name = "Roof"},
                 Project{.id = ProjectID("p2"), .name = "Done", .status = ProjectStatus::complete}},
                {NextAction{.id = TaskID("a1"), .title = "Call"},
                 NextAction{.id = TaskID("a2"), .title = "Paid", .completedAt = at("2026-12-16T09:30:00Z")}});
    people->save(testing::fixturePerson("ana", "Ana Ruiz"));
    // Gathers the five lists into one tuple, so that the later comparison covers their contents
    // and order at once, not just their sizes.
    const auto read = [&] {
        return std::tuple(tasks->projects(), tasks->projects(true), tasks->actions(), tasks->actions(true),
                          people->allPeople());
    };
    const auto before = read();
    EXPECT_EQ(std::get<0>(before).size(), 1u);
    EXPECT_EQ(std::get<1>(before).size(), 2u);
    EXPECT_EQ(std::get<2>(before).size(), 1u);
    EXPECT_EQ(std::get<3>(before).size(), 2u);
    vault.store->releaseDecoded();
    EXPECT_EQ(read(), before);

    // The lists are let go before the save, so the new action arrives when nothing decoded is
    // held. a1 and a3 are open and a2 is completed, which makes 2; the second release then checks
    // that the same 2 come back from what was stored.
    vault.store->releaseDecoded();
    tasks->save(NextAction{.id = TaskID("a3"), .title = "Book"});
    EXPECT_EQ(tasks->actions().size(), 2u);
    vault.store->releaseDecoded();
    EXPECT_EQ(tasks->actions().size(), 2u);
}

TEST(SqliteStore, RecordsOutliveTheConnection) {
    testing::TemporaryDirectory directory;
    const auto file = directory / "records.store";
    const auto t = at("2026-12-16T09:30:00Z");
    const auto note = testing::sampleNote("Plans", "Ship the store");
    const auto job = AgentJob{.id = AgentJobID("J1"),
                              .label = "Answer",
                              .state = JobState::succeeded,
                              .office = Office::chiefOfStaff(),
                              .zone = OfficeZone::chiefOfStaff,
                              .authorityTier = AuthorityTier::prepare,
                              .reason = "asked",
                              .createdAt = t};
    {
        // The inner block ends this store before the file is opened again, so what is read below
        // comes from the file and not from a connection or list still held in memory.
        auto store = VaultStore::open(file, SqliteDatabase::Mode::create);
        store->journal()->append(event("E1", t));
        store->jobs()->save(job);
        store->notes()->save(note);
    }
    auto store = VaultStore::open(file);
    // Whole records are compared, so a field lost or altered on its way through the file fails the
    // test even when the id survives.
    EXPECT_EQ(store->journal()->recentEvents(10), std::vector<OrvelEvent>{event("E1", t)});
    EXPECT_EQ(store->jobs()->jobs(), std::vector<AgentJob>{job});
    EXPECT_EQ(store->notes()->note(note.id), note);
}

TEST(SqliteStore, BriefsAreReadByDateSpanWithBothEndsIncluded) {
    ScratchVault vault;
    auto briefs = vault.store->briefs();
    auto brief = [](const char* id, const char* day) {
        return DailyBrief{.id = DailyBriefID(id), .date = at(day), .openingLine = std::string(id)};
    };
    // Saved out of date order, so that the order of the results can't come from the order of
    // saving.
    briefs->save(brief("THU", "2026-12-17T00:00:00Z"));
    briefs->save(brief("TUE", "2026-12-15T00:00:00Z"));
    briefs->save(brief("WED", "2026-12-16T00:00:00Z"));
    briefs->save(brief("FRI", "2026-12-18T00:00:00Z"));
    // Carries the same id as the brief already saved for that day. The second save must replace
    // it: a row added beside it would make the span below hold 3 briefs instead of 2.
    auto replaced = brief("WED", "2026-12-16T00:00:00Z");
    replaced.openingLine = "rebuilt";
    briefs->save(replaced);

    // Both ends fall exactly on a brief's date. WED sits on the start and THU on the end, and both
    // are found; TUE and FRI lie one day outside.
    auto span = DateInterval::between(at("2026-12-16T00:00:00Z"), at("2026-12-17T00:00:00Z"));
    auto found = briefs->briefs(span);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], replaced);
    EXPECT_EQ(found[1].id, DailyBriefID("THU"));
    // This span starts a day after the last brief and runs 86400 seconds, one day. A span without
    // briefs gives an empty list, not an error.
    EXPECT_TRUE(briefs->briefs(DateInterval(at("2026-12-19T00:00:00Z"), 86400)).empty());
}

TEST(SqliteStore, DelegationReceiptsAreKeptByIdInTheOrderFirstSaved) {
    ScratchVault vault;
    auto delegations = vault.store->delegations();
    DelegationReceipt first;
    first.id = DelegationID("D1");
    first.task = "Book the room";
    first.requestedAt = at("2026-12-16T09:30:00Z");
    // The copy keeps the same requestedAt, so the two receipts can't be told apart by time and the
    // order checked below has to come from the saving.
    DelegationReceipt second = first;
    second.id = DelegationID("D2");
    second.task = "Draft the memo";

    delegations->save(first);
    delegations->save(second);
    // D1 is saved again after D2. It must take its new status and summary while keeping its first
    // place; deleting the row and adding it at the end would give D2, D1.
    first.status = DelegationStatus::returned;
    first.resultSummary = "Booked";
    delegations->save(first);

    EXPECT_EQ(delegations->all(), (std::vector<DelegationReceipt>{first, second}));
    EXPECT_EQ(delegations->receipt(DelegationID("D1")), first);
    // An id that was never saved gives an empty result rather than an exception.
    EXPECT_FALSE(delegations->receipt(DelegationID("D3")));
}

// A query that yields no integer gives -1, which no count(*) can return, so it can't pass for a
// real count in the comparisons.
std::int64_t count(VaultStore& store, const char* sql) {
    return store.database()->read([&](SqliteConnection& c) { return c.integerValue(sql).value_or(-1); });
}

TEST(SqliteStore, IdsThatAreNotUtf8AreRefusedSoNothingIsWrittenUnderAnAlteredId) {
    ScratchVault vault;
    // The byte 0xFF can't occur anywhere in UTF-8. These five bytes are the same ones spelled out
    // as 6261642dff in the SQL below, so the repositories and the raw rows speak of one id.
    const std::string bad = "bad-\xff";
    auto note = testing::sampleNote("Odd", "id");
    note.id = NoteID(bad);
    auto fact = testing::sampleFact("Odd");
    fact.id = MemoryRecordID(bad);
    // The message is checked as well as the type, since a SqliteError raised for another reason,
    // such as a broken constraint, would otherwise pass. An exception of another type escapes and
    // fails the test.
    const auto expectRefused = [](const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "the write was accepted";
        } catch (const SqliteError& error) {
            EXPECT_NE(std::string(error.what()).find("is not valid UTF-8"), std::string::npos) << error.what();
        }
    };
    expectRefused([&] { vault.store->notes()->save(note); });
    expectRefused([&] { vault.store->memory()->save(fact); });

    // Rows an earlier build kept under such ids: the raw bytes in the id
    // column, U+FFFD in the JSON beside them. Changing them is refused too,
    // rather than writing a second row under the JSON's altered id.
    vault.store->database()->transaction([&](SqliteConnection& c) {
        // Casting a blob to TEXT keeps its bytes without checking their encoding, which is how the
        // id gets into the column past the repositories. The row starts with archived at 0, the
        // state the counts below look for.
        c.execute("INSERT INTO notes (id, updated_at, archived, body) VALUES (CAST(X'6261642dff' AS TEXT), 0, 0, ?)",
                  {encodeJson(note)});
        // superseded_by is left out and so stays null, which is what marks this record as still
        // current in the count below.
        c.execute("INSERT INTO memory (id, kind, office, body) VALUES (CAST(X'6261642dff' AS TEXT), ?, ?, ?)",
                  {std::string(rawValue(fact.kind())), fact.owningOffice.rawValue, encodeJson(fact)});
    });
    auto correction = testing::sampleFact("Corrected");
    correction.id = MemoryRecordID("m-correction");
    // The correction's own id is well formed and the bad one comes in through supersedes alone, so
    // the refusal has to come from checking the id being replaced.
    correction.supersedes = MemoryRecordID(bad);
    expectRefused([&] { vault.store->notes()->archive(NoteID(bad), at("2026-12-16T09:30:00Z")); });
    expectRefused([&] { vault.store->memory()->supersede(correction); });

    // The counts work in pairs. One row still unarchived shows the old row was not changed, and
    // one row in total shows none was added under an altered id. For memory, the total also shows
    // that the correction was not kept.
    EXPECT_EQ(count(*vault.store, "SELECT count(*) FROM notes WHERE archived = 0"), 1);
    EXPECT_EQ(count(*vault.store, "SELECT count(*) FROM notes"), 1);
    EXPECT_EQ(count(*vault.store, "SELECT count(*) FROM memory WHERE superseded_by IS NULL"), 1);
    EXPECT_EQ(count(*vault.store, "SELECT count(*) FROM memory"), 1);
}

TEST(SqliteStore, ADamagedRowFailsItsListingNamingTheTableAndTheRecord) {
    ScratchVault vault;
    // A sound note stands beside the damaged one, so the listing has something it could return and
    // must still fail rather than skip the bad row.
    vault.store->notes()->save(testing::sampleNote("Fine"));
    struct Case {
        const char* table;
        const char* insert;
        std::function<void()> list;
    };
    // The bodies are damaged in three ways: an object without its keys, an id of the wrong type,
    // and text that is not JSON. The other columns are filled in, so the query finds the row and
    // the failure comes from decoding. The listings of notes and memory are asked with true, their
    // widest form.
    const std::vector<Case> cases = {
        {"notes", "INSERT INTO notes (id, updated_at, archived, body) VALUES ('broken-1', 0, 0, '{}')",
         [&] { vault.store->notes()->notes(true); }},
        {"memory", "INSERT INTO memory (id, kind, office, body) VALUES ('broken-1', 'fact', 'x', '{\"id\": 3}')",
         [&] { vault.store->memory()->records(std::nullopt, std::nullopt, true); }},
        {"journal", "INSERT INTO journal (id, kind, occurred_at, body) VALUES ('broken-1', 'system', 0, 'not json')",
         [&] { vault.store->journal()->recentEvents(10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Written as plain SQL because saving through a repository would encode a sound body. Each
        // case has its own table, so rows left by earlier cases don't disturb later ones.
        vault.store->database()->transaction([&](SqliteConnection& connection) { connection.execute(c.insert); });
        try {
            c.list();
            ADD_FAILURE() << "the damaged row was not noticed";
        } catch (const DecodeError& error) {
            // For the first case the text looked for is "broken-1" in the table notes, with the id
            // in quotes. Both parts are needed to find the row by hand.
            EXPECT_NE(std::string(error.what()).find("\"broken-1\" in the table " + std::string(c.table)),
                      std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace orvel
