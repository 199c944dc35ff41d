/*
 * Tests that a correction made by the owner survives other work on the same records, whether an
 * indexing pass or further corrections. In the first test, InterruptedPeople lets a write land
 * between the indexer's read and its own write, and the in-memory store is then inspected
 * directly. In the second, CorrectionFixture queues several PeopleModel corrections made from the
 * same displayed standings and runs them out of order. Both would fail if a writer saved back the
 * whole record it had read earlier instead of applying its change to the current one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "PeopleFakes.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/PeopleFixtures.h"
#include "Support/SplitExecutor.h"

// A namespace of its own: the file shares a compile batch with others.
namespace orvel::testing::people_write_back {

const Instant now = at("2026-12-16T09:30:00Z");

// The people store with a moment after a read: the next `allPeople` call
// numbered `atRead` (1 = the next) runs `meanwhile` before it returns, as a
// write from another thread landing while the reader works on what it read.
class InterruptedPeople final : public PersonRepository {
public:
    explicit InterruptedPeople(std::shared_ptr<InMemoryPeople> inner) : inner_(std::move(inner)) {}

    // The copy is taken before the hook runs, so the caller receives records that are already out
    // of date, which is the situation under test.
    std::vector<Person> allPeople() const override {
        auto all = inner_->allPeople();
        // With atRead at 2 the first call counts down to 1 and the second reaches 0 and fires.
        // Later calls go below zero, so the hook runs at most once per setting.
        if (meanwhile && --atRead == 0) meanwhile();
        return all;
    }
    void save(const Person& person) override { inner_->save(person); }
    void upsert(const std::vector<Person>& people) override { inner_->upsert(people); }
    void update(const Change& change) override { inner_->update(change); }

    // Mutable because allPeople is const yet has to count its calls.
    mutable int atRead = 1;
    std::function<void()> meanwhile;

private:
    std::shared_ptr<InMemoryPeople> inner_;
};

// The pointer leads into the vector passed in. With a temporary vector it is valid only until the
// end of that full expression, so callers there must use or copy the person at once.
const Person* find(const std::vector<Person>& people, const std::string& id) {
    auto it = std::find_if(people.begin(), people.end(), [&](const Person& p) { return p.id == PersonID(id); });
    return it == people.end() ? nullptr : &*it;
}

TEST(PeopleIndexerWriteBack, APassNeverUndoesWhatTheOwnerSetWhileItRan) {
    const auto stated = at("2026-12-16T09:00:00Z");
    struct Case {
        const char* name;
        int atRead;  // 1: while the sightings are folded; 2: while the address book is joined
        std::function<Person(const Person&)> correct;  // the owner's change to Ana, made meanwhile
        std::function<void(const std::vector<Person>&)> check;  // the store after the pass
    };
    const std::vector<Case> cases{
        {"standing", 1,
         [&](const Person& p) {
             return p.stating(StatedStanding::make(std::string("co-founder"), Significance::defining, stated));
         },
         [](const std::vector<Person>& all) {
             ASSERT_TRUE(find(all, "ana")->standing);
             EXPECT_EQ(find(all, "ana")->standing->relationship, std::optional<std::string>("co-founder"));
         }},
        {"affiliation", 1,
         [&](const Person& p) { return p.affiliating(StatedAffiliation::make({Office::kivara()}, stated)); },
         [](const std::vector<Person>& all) {
             ASSERT_TRUE(find(all, "ana")->affiliation);
             EXPECT_EQ(find(all, "ana")->affiliation->offices, std::vector<Office>{Office::kivara()});
         }},
        {"merge", 1, [&](const Person& p) { return p.merged(PersonID("bo"), PersonMatch::confirmedByYou, stated); },
         [](const std::vector<Person>& all) {
             EXPECT_EQ(find(all, "ana")->mergedInto, std::optional<PersonID>(PersonID("bo")));
         }},
        {"kept apart from a card that names both", 2,
         [&](const Person& p) { return p.separated(PersonID("ana-home")); },
         [](const std::vector<Person>& all) {
             // The contact card would join these two records, so both sides are checked: Ana keeps
             // the separation and the other record stays unmerged.
             EXPECT_EQ(find(all, "ana")->distinctFrom, std::vector<PersonID>{PersonID("ana-home")});
             EXPECT_FALSE(find(all, "ana-home")->isMerged());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto inner = std::make_shared<InMemoryPeople>(std::vector<Person>{
            fixturePerson("ana", "Ana Lima", "ana@x.org", PersonChannel::email, at("2026-12-01T09:00:00Z")),
            fixturePerson("ana-home", "Ana Lima", "ana@home.org"), fixturePerson("bo", "Bo Berg", "bo@y.org")});
        auto people = std::make_shared<InterruptedPeople>(inner);
        auto mail = std::make_shared<FakeMailReader>();
        // Mail from Ana's known address gives every case something to write to the very record the
        // owner is changing.
        mail->answer = {{"me#1", "Ana Lima <ana@x.org>", "Lease", at("2026-12-15T09:00:00Z")}};
        auto contacts = std::make_shared<FakeContactsReader>();
        // Only the case interrupted at the second read has a card. Elsewhere no card is given, so
        // the joined count of 0 below really tests that one case.
        if (c.atRead == 2) contacts->cardsToGive = {ContactCard({"ana@x.org", "ana@home.org"})};
        people->atRead = c.atRead;
        // Reads and writes through inner, not people, so the hook neither advances the read
        // counter nor calls itself. The temporary vector lives until save returns.
        people->meanwhile = [&] { inner->save(c.correct(*find(inner->allPeople(), "ana"))); };

        const auto pass = PeopleIndexer({nullptr, nullptr, mail, contacts}, people, nullptr).refresh(now);

        const auto stored = inner->allPeople();
        // A merge marks the record and keeps it, so three are expected in the merge case too.
        ASSERT_EQ(stored.size(), 3u);
        c.check(stored);
        // ...and the pass still landed: the new mail is on the record.
        const auto* ana = find(stored, "ana");
        ASSERT_FALSE(ana->contacts.empty());
        // The stored contact id is the channel prefix "email." followed by the mail's own id.
        EXPECT_EQ(ana->contacts.front().id, "email.me#1");
        EXPECT_EQ(pass.written, 1);
        EXPECT_EQ(pass.joinedFromContacts, 0);
    }
}

// Members are initialised in the order declared, so executor, clock and journal have to stay above
// model, whose constructor is given the first two and a callback that fills the third.
struct CorrectionFixture : ::testing::Test {
    std::shared_ptr<SplitExecutor> executor = std::make_shared<SplitExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    std::vector<OrvelEvent> journal;
    PeopleModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, executor, clock};
    std::shared_ptr<InMemoryPeople> people = std::make_shared<InMemoryPeople>(
        std::vector<Person>{fixturePerson("ana", "Ana Lima"), fixturePerson("bo", "Bo Berg", "bo@y.org"),
                            fixturePerson("cy", "Cy Dunn", "cy@z.org")});

    CorrectionFixture() {
        model.attach(people, std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryProposals>());
        // Loading is queued on the executor, so it has to be drained before shown can find anyone
        // in the directory.
        model.load(now);
        executor->runAll();
    }
    // Gives what the screen holds, which stays as it was until a reload lands, while stored reads
    // the repository as it is now. Both need an id that exists.
    PersonStanding shown(const std::string& id) { return *model.directory().standing(PersonID(id)); }
    Person stored(const std::string& id) { return *find(people->allPeople(), id); }
};

TEST_F(CorrectionFixture, CorrectionsMadeBeforeTheReloadAllStay) {
    // Each is pressed on what the screen shows, before any lands; the jobs
    // run out of order, then the continuations, newest first.
    const auto ana = shown("ana"), bo = shown("bo"), cy = shown("cy");
    // Ana's two corrections start from the same standing, and so do Bo's two. Neither of a pair
    // knows about the other, so saving a whole stale record would wipe out its partner.
    model.setStanding(ana, "co-founder", Significance::defining, now);
    model.setAffiliation(ana, {Office::kivara()}, now);
    model.merge(bo, cy, now);
    model.setStanding(bo, "sister", Significance::defining, now);
    ASSERT_EQ(executor->pendingJobs(), 4u);
    // The index counts the jobs still queued. Running 1, 0, 1, 0 therefore does Ana's affiliation
    // before her standing, then Bo's standing before his merge, reversing each pair.
    executor->runJob(1);
    executor->runJob(0);
    executor->runJob(1);
    executor->runJob(0);
    executor->runJobsThenContinuationsNewestFirst();

    const auto a = stored("ana"), b = stored("bo");
    ASSERT_TRUE(a.standing);
    EXPECT_EQ(a.standing->relationship, std::optional<std::string>("co-founder"));
    ASSERT_TRUE(a.affiliation);
    EXPECT_EQ(a.affiliation->offices, std::vector<Office>{Office::kivara()});
    // The first argument of merge is the record that gets folded into the second, and Bo's own
    // standing stays on his record.
    EXPECT_EQ(b.mergedInto, std::optional<PersonID>(PersonID("cy")));
    ASSERT_TRUE(b.standing);
    EXPECT_EQ(b.standing->relationship, std::optional<std::string>("sister"));
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_FALSE(model.state().failure);
    // The store being right is not enough: the directory on screen must also end up with both of
    // Ana's corrections after the continuations ran newest first.
    ASSERT_NE(model.directory().standing(PersonID("ana")), nullptr);
    EXPECT_TRUE(model.directory().standing(PersonID("ana"))->person.affiliation());
    EXPECT_TRUE(model.directory().standing(PersonID("ana"))->person.standing());
}

}  // namespace orvel::testing::people_write_back
