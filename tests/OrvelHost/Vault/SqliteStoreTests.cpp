// What the SQLite store promises beyond the shared contract suites.
#include <gtest/gtest.h>

#include "OrvelCore/Authority/DelegationRepository.h"
#include "OrvelCore/Interruptions/BriefRepository.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "ScratchVault.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"

namespace orvel {
namespace {

using testing::at;
using testing::ScratchVault;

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
        c.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON journal WHEN NEW.id = 'BAD'"
                  " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    auto journal = vault.store->journal();
    const auto t = at("2026-12-16T09:30:00Z");

    EXPECT_THROW(journal->appendContentsOf({event("A", t), event("BAD", t), event("C", t)}), SqliteError);
    EXPECT_EQ(journal->eventCount(), 0);

    journal->appendContentsOf({event("A", t), event("C", t)});
    EXPECT_EQ(journal->eventCount(), 2);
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
        auto store = VaultStore::open(file, SqliteDatabase::Mode::create);
        store->journal()->append(event("E1", t));
        store->jobs()->save(job);
        store->notes()->save(note);
    }
    auto store = VaultStore::open(file);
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
    briefs->save(brief("THU", "2026-12-17T00:00:00Z"));
    briefs->save(brief("TUE", "2026-12-15T00:00:00Z"));
    briefs->save(brief("WED", "2026-12-16T00:00:00Z"));
    briefs->save(brief("FRI", "2026-12-18T00:00:00Z"));
    auto replaced = brief("WED", "2026-12-16T00:00:00Z");
    replaced.openingLine = "rebuilt";
    briefs->save(replaced);

    auto span = DateInterval::between(at("2026-12-16T00:00:00Z"), at("2026-12-17T00:00:00Z"));
    auto found = briefs->briefs(span);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], replaced);
    EXPECT_EQ(found[1].id, DailyBriefID("THU"));
    EXPECT_TRUE(briefs->briefs(DateInterval(at("2026-12-19T00:00:00Z"), 86400)).empty());
}

TEST(SqliteStore, DelegationReceiptsAreKeptByIdInTheOrderFirstSaved) {
    ScratchVault vault;
    auto delegations = vault.store->delegations();
    DelegationReceipt first;
    first.id = DelegationID("D1");
    first.task = "Book the room";
    first.requestedAt = at("2026-12-16T09:30:00Z");
    DelegationReceipt second = first;
    second.id = DelegationID("D2");
    second.task = "Draft the memo";

    delegations->save(first);
    delegations->save(second);
    first.status = DelegationStatus::returned;
    first.resultSummary = "Booked";
    delegations->save(first);

    EXPECT_EQ(delegations->all(), (std::vector<DelegationReceipt>{first, second}));
    EXPECT_EQ(delegations->receipt(DelegationID("D1")), first);
    EXPECT_FALSE(delegations->receipt(DelegationID("D3")));
}

}  // namespace
}  // namespace orvel
