#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/PeopleFixtures.h"
#include "Support/SplitExecutor.h"
#include "Support/TemporaryDirectory.h"

// Writes that overlap on real threads, many rounds over, against the
// in-memory stores and the Vault's SQLite store: a pass or an edit racing
// the owner's correction, and not one of either lost.

// A namespace of its own: the file shares a compile batch with others.
namespace orvel::testing::overlapping_writes {

const Instant now = at("2026-12-16T09:30:00Z");
constexpr int rounds = 100;  // per store

// The person and task stores of one kind; the Vault's live in a fresh file.
struct Stores {
    std::unique_ptr<TemporaryDirectory> folder;
    std::shared_ptr<VaultStore> vault;
    std::shared_ptr<PersonRepository> people;
    std::shared_ptr<TaskRepository> tasks;

    static Stores make(bool inVault) {
        Stores s;
        if (inVault) {
            s.folder = std::make_unique<TemporaryDirectory>();
            s.vault = VaultStore::open(*s.folder / "records.store", SqliteDatabase::Mode::create);
            // The rounds test the order of writes, not their durability:
            // no flush to the disk after each commit.
            s.vault->database()->read([](SqliteConnection& c) { c.execute("PRAGMA synchronous = OFF"); });
            s.people = s.vault->people();
            s.tasks = s.vault->tasks();
        } else {
            s.people = std::make_shared<InMemoryPeople>();
            s.tasks = std::make_shared<InMemoryTasks>();
        }
        return s;
    }
};

// A later message from Ana on every read, so every pass has her record to
// write (her last sighting moves); two message ids keep the record small.
class EverNewSlack final : public PeopleSlackReader {
public:
    SlackConnection connection() const override { return SlackConnection::notConfigured(); }
    std::vector<SlackMessage> waitingOnYou(Instant, Instant) override {
        const int n = ++reads;
        SlackMessage m;
        m.id = CommunicationID("m" + std::to_string(n % 2));
        m.conversationName = "#ops";
        m.authorID = "U1";
        m.authorName = "Ana Lima";
        m.sentAt = now - 86400 + n;
        m.office = Office::homeOffice();
        return {m};
    }
    std::atomic<int> reads = 0;
};

Person storedAna(PersonRepository& people) {
    const auto all = people.allPeople();
    return *std::find_if(all.begin(), all.end(), [](const Person& p) { return p.id == PersonID("ana"); });
}

TEST(OverlappingWrites, PassesRacingTwoCorrectionsLoseNothing) {
    for (const bool inVault : {false, true}) {
        SCOPED_TRACE(inVault ? "Vault" : "in memory");
        auto stores = Stores::make(inVault);
        stores.people->save(fixturePerson("ana", "Ana Lima", "u1", PersonChannel::slack, at("2026-12-01T09:00:00Z")));
        auto slack = std::make_shared<EverNewSlack>();
        const PeopleIndexer indexer({nullptr, slack, nullptr, nullptr}, stores.people, nullptr);
        auto executor = std::make_shared<SplitExecutor>();
        int journaled = 0;
        PeopleModel model([&](const OrvelEvent&) { ++journaled; }, executor, std::make_shared<FixedClock>(now));
        model.attach(stores.people, nullptr, std::make_shared<InMemoryProposals>());
        model.load(now);
        executor->runAll();

        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            // Two corrections pressed on the record as shown, before either
            // lands; both write while a pass runs on another thread.
            const auto ana = *model.directory().standing(PersonID("ana"));
            const auto role = "role " + std::to_string(round);
            const auto office = round % 2 ? Office::kivara() : Office::homeOffice();
            model.setStanding(ana, role, Significance::defining, now + round);
            model.setAffiliation(ana, {office}, now + round);
            {
                std::jthread pass([&] { indexer.refresh(now); });
                std::jthread corrections([&] {
                    executor->runJob();
                    executor->runJob();
                });
            }
            executor->runAll();  // journals and reads back, on this thread

            const auto stored = storedAna(*stores.people);
            const bool kept = stored.standing && stored.standing->relationship == role && stored.affiliation &&
                              stored.affiliation->offices == std::vector<Office>{office} &&
                              stored.lastSeenAt == now - 86400 + slack->reads.load();
            if (!kept) ++lost;
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(journaled, 2 * rounds);
        EXPECT_FALSE(model.state().failure);
    }
}

TEST(OverlappingWrites, FlagAndCompleteOnOneRowOnTwoThreadsBothStay) {
    for (const bool inVault : {false, true}) {
        SCOPED_TRACE(inVault ? "Vault" : "in memory");
        auto stores = Stores::make(inVault);
        stores.tasks->save(Project{.id = ProjectID("p"), .name = "Launch", .office = Office::chiefOfStaff()});
        stores.tasks->save(NextAction{.id = TaskID("t"), .title = "Call Ana", .project = ProjectID("p"),
                                      .office = Office::chiefOfStaff(), .createdAt = now, .modifiedAt = now});
        auto executor = std::make_shared<SplitExecutor>();
        int journaled = 0;
        ProjectsModel model(stores.tasks, [&](const OrvelEvent&) { ++journaled; }, {}, executor,
                            std::make_shared<FixedClock>(now), Calendar("UTC", "en_US"));
        model.reload();
        executor->runAll();

        int lost = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto row = model.portfolio().entries.at(0).actions.at(0);
            const bool flagged = !row.isFlagged, complete = !row.isComplete();
            model.setFlagged(row, flagged);
            model.toggleComplete(row);
            {
                std::jthread flag([&] { executor->runJob(); });
                std::jthread completion([&] { executor->runJob(); });
            }
            executor->runAll();
            const auto stored = stores.tasks->action(TaskID("t"));
            if (!stored || stored->isFlagged != flagged || stored->isComplete() != complete) ++lost;
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(journaled, 2 * rounds);
        EXPECT_FALSE(model.state().failure);
    }
}

}  // namespace orvel::testing::overlapping_writes
