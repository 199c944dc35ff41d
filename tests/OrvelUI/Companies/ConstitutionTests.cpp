/*
 * Follows the constitution from its store through the model to the page and the editor. The model
 * is given a store through attach, reads it, and falls back to the shipped text when nothing is
 * stated or the read fails. A save that lands changes the state and adds a journal event; a failed
 * or refused one returns a failure and journals nothing. The stores used here can hold a value,
 * throw on reading, count reads or fail one save. One test separates a read from its delivery to
 * control the order in which results land.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Companies/ConstitutionModel.h"
#include "OrvelUI/Companies/ConstitutionPresenter.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryConstitution.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

// A store whose reads fail.
class UnreadableConstitution final : public ConstitutionRepository {
public:
    // The thrown text is expected again as the failure's detail, so the model must catch the error
    // and keep its message.
    std::optional<Constitution> load() const override { throw OrvelError("constitution row does not decode"); }
    void save(const Constitution&) override { ++saves; }
    void clear() override {}
    int saves = 0;
};

// Family is stored first but numbered 2, and Health second but numbered 1. A test can then tell
// whether code follows the array order or the stored numbers.
Constitution personal(std::string statement) {
    auto c = Constitution::asShipped();
    c.primeDirective = {std::move(statement), "Carry the admin."};
    c.pillars = {{"Health", "Sleep first."}};
    c.universalOrder = {{2, "Family", "Before work."}, {1, "Health", ""}};
    c.virtues = {{"calm"}, {"kind"}};
    return c;
}

// No store is attached at the start, so a test sees the shipped constitution until it calls
// attach. This model has no executor, and attach has read the store by the time it returns. The
// clock and journal are declared before model because its initialiser uses the one and its
// callback writes to the other.
struct ConstitutionFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:00:00Z"));
    std::vector<OrvelEvent> journal;
    ConstitutionModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, clock};
    std::shared_ptr<InMemoryConstitution> store = std::make_shared<InMemoryConstitution>();
};

TEST_F(ConstitutionFixture, ReadsWhatIsStatedAndFallsBackToTheShippedOne) {
    EXPECT_EQ(model.inForce(), Constitution::asShipped());
    EXPECT_FALSE(model.isPersonalised());
    model.attach(store);  // nothing stored
    EXPECT_EQ(model.state(), ConstitutionModelState{});

    auto second = std::make_shared<InMemoryConstitution>();
    second->save(personal("Another."));
    model.attach(second);  // a second store reloads
    EXPECT_EQ(model.inForce().primeDirective.statement, "Another.");
    EXPECT_TRUE(model.isPersonalised());

    // A personal constitution was in force until now. The failed read does not leave it standing:
    // the model reports the failure and goes back to the shipped one.
    model.attach(std::make_shared<UnreadableConstitution>());
    ASSERT_TRUE(model.failure());
    const auto& f = *model.failure();
    EXPECT_EQ(f.summary, "Orvel cannot read your constitution.");
    EXPECT_EQ(f.detail, "constitution row does not decode");
    EXPECT_EQ(f.severity, FailureSeverity::degraded);
    EXPECT_EQ(f.kind, FailureKind::localService);
    EXPECT_EQ(f.occurredAt, clock->now());
    EXPECT_EQ(f.attemptCount, 1);
    EXPECT_EQ(f.recoveryAction.value().find("keychain"), std::string::npos);
    EXPECT_EQ(model.inForce(), Constitution::asShipped());
    EXPECT_TRUE(journal.empty());  // loading never journals
}

// A store that counts its reads.
class CountedConstitution final : public ConstitutionRepository {
public:
    std::optional<Constitution> load() const override {
        ++loads;
        return inner.load();
    }
    void save(const Constitution& c) override { inner.save(c); }
    void clear() override { inner.clear(); }
    InMemoryConstitution inner;
    mutable int loads = 0;
};

// With an executor, the store is read off the screen thread: the page says
// it is reading, offers no invitation and refuses a save over what it has
// not read; a read that lands after a later-begun read or a save is dropped.
TEST_F(ConstitutionFixture, ReadsOnTheExecutorAndDropsAStaleRead) {
    // runJob does the read on the store and runContinuation delivers the result to the model, so
    // other calls can be placed between the two.
    auto executor = std::make_shared<SplitExecutor>();
    ConstitutionModel offThread{[this](const OrvelEvent& e) { journal.push_back(e); }, clock, executor};
    auto counted = std::make_shared<CountedConstitution>();
    counted->inner.save(personal("First."));
    offThread.attach(counted);
    EXPECT_EQ(counted->loads, 0);  // nothing read on the calling thread
    EXPECT_TRUE(offThread.state().isReading);
    const auto page = presentConstitution(offThread.state());
    EXPECT_TRUE(page.isReading);
    EXPECT_FALSE(page.invitation);
    // The shipped constitution is in force while the read is pending. An edit based on it would
    // overwrite "First." in the store, so the save is turned down before it gets there.
    auto refused = offThread.save(personal("Typed over the shipped one."), clock->now());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->summary, "Orvel is still reading your constitution.");
    EXPECT_EQ(counted->inner.load()->primeDirective.statement, "First.");
    EXPECT_TRUE(journal.empty());

    executor->runJob();
    EXPECT_EQ(counted->loads, 1);
    EXPECT_TRUE(offThread.state().isReading);  // read, not yet shown
    executor->runContinuation();
    EXPECT_FALSE(offThread.state().isReading);
    EXPECT_EQ(offThread.inForce().primeDirective.statement, "First.");

    // Two reads: the older read "Second.", the later "Third."; the later
    // lands first and the older is dropped.
    counted->inner.save(personal("Second."));
    // A read takes its value when its job runs, so this one holds "Second." even though "Third."
    // is stored before it is delivered.
    offThread.load();
    executor->runJob();
    counted->inner.save(personal("Third."));
    offThread.load();
    executor->runJob();
    executor->runNewestContinuation();
    EXPECT_EQ(offThread.inForce().primeDirective.statement, "Third.");
    executor->runContinuation();
    EXPECT_EQ(offThread.inForce().primeDirective.statement, "Third.");

    // A read that began before a save lands after it: the save stands.
    offThread.load();
    executor->runJob();
    // This save is accepted although a read is outstanding, because earlier reads have already
    // landed. The waiting continuation still holds "Third." and would undo "Fourth." if it were
    // applied.
    EXPECT_EQ(offThread.save(personal("Fourth."), clock->now()), std::nullopt);
    executor->runContinuation();
    EXPECT_EQ(offThread.inForce().primeDirective.statement, "Fourth.");
    EXPECT_FALSE(offThread.state().isReading);
}

TEST_F(ConstitutionFixture, SavingJournalsStatedOrCleared) {
    model.attach(store);
    // One hour before the fixture's clock. The events must carry this time, which shows that save
    // uses its argument and not the clock.
    const auto now = at("2026-12-16T08:00:00Z");
    EXPECT_EQ(model.save(personal("Build things that last."), now), std::nullopt);
    auto cleared = Constitution::asShipped();
    // White space counts as empty, so nothing personal is left and the journal says cleared, not
    // stated. The text is still stored exactly as given.
    cleared.primeDirective = {"   ", "\n"};
    EXPECT_EQ(model.save(cleared, now), std::nullopt);
    EXPECT_EQ(model.state().stated, cleared);  // stated even when nothing personal is in it
    EXPECT_EQ(store->load(), cleared);

    ASSERT_EQ(journal.size(), 2u);
    struct Want {
        const char* summary;
        const char* result;
    };
    const Want wants[] = {
        {"Stated what Orvel is for, in your own words. It steers every answer from here on.", "stated"},
        {"Cleared what Orvel is for. It runs on its own laws and behaviours until you say otherwise.", "cleared"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& e = journal[i];
        EXPECT_EQ(e.summary, wants[i].summary);
        EXPECT_EQ(e.kind, OrvelEventKind::userAction);
        EXPECT_EQ(e.actor, OrvelActor::user());
        EXPECT_EQ(e.occurredAt, now);
        EXPECT_FALSE(e.office);
        EXPECT_EQ(e.audit, (AuditDetails{.action = "constitution.state", .toolOrModel = "Vault",
                                         .result = wants[i].result}));
    }
}

TEST_F(ConstitutionFixture, AFailedSaveKeepsTheStatedConstitutionInForce) {
    model.attach(store);
    const auto before = personal("Build things that last.");
    model.save(before, clock->now());
    journal.clear();

    store->failNextSave();
    const auto failure = model.save(personal("Something new."), clock->now());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->summary, "Orvel could not save your constitution.");
    EXPECT_EQ(failure->recoveryAction, "Nothing was changed. Try again once the Vault is open.");
    EXPECT_EQ(failure->severity, FailureSeverity::blocked);
    EXPECT_EQ(model.failure(), failure);
    EXPECT_EQ(model.inForce(), before);  // the store still holds it
    EXPECT_EQ(store->load(), before);
    EXPECT_TRUE(journal.empty());

    // The failure appears beside the personal text and does not replace it. There is no
    // invitation, as a constitution is still stated.
    const auto page = presentConstitution(model.state());
    EXPECT_TRUE(page.failure);
    EXPECT_FALSE(page.invitation);
    EXPECT_EQ(page.personal->statement, "Build things that last.");

    // A later save that lands clears the failure.
    model.save(personal("Something new."), clock->now());
    EXPECT_FALSE(model.failure());
}

TEST_F(ConstitutionFixture, ASaveOverAConstitutionThatCouldNotBeReadIsRefused) {
    auto unreadable = std::make_shared<UnreadableConstitution>();
    model.attach(unreadable);
    const auto before = model.state();
    ConstitutionEditorSession editor(model.state());
    editor.draft.statement = "One typed line.";
    EXPECT_FALSE(editor.save(model, clock->now()));  // the sheet stays open with what was typed
    ASSERT_TRUE(editor.lastFailure());
    EXPECT_EQ(editor.lastFailure()->summary, "Orvel will not save over a constitution it cannot read.");
    EXPECT_EQ(editor.lastFailure()->detail, "constitution row does not decode");
    EXPECT_NE(editor.lastFailure()->recoveryAction.value().find("still in your Vault"), std::string::npos);
    // The refusal comes before the store is touched, since saving would overwrite a row whose
    // contents could not be shown.
    EXPECT_EQ(unreadable->saves, 0);
    // The refusal goes to the editor alone and the model keeps its earlier read failure. A save
    // that fails inside the store is different: that failure is also recorded in the model.
    EXPECT_EQ(model.state(), before);
    EXPECT_TRUE(journal.empty());

    // Once it reads again, saving works.
    model.attach(store);
    EXPECT_EQ(model.save(personal("Build things that last."), clock->now()), std::nullopt);
}

TEST_F(ConstitutionFixture, SavingBeforeTheVaultChangesNothingButSaysWhy) {
    const auto failure = model.save(personal("Build things that last."), clock->now());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->summary, "Orvel could not save your constitution.");
    EXPECT_EQ(model.state(), ConstitutionModelState{});
    EXPECT_TRUE(journal.empty());
}

TEST(ConstitutionPage, BlocksFollowTheState) {
    const auto shipped = presentConstitution({});
    EXPECT_FALSE(shipped.failure);
    EXPECT_TRUE(shipped.invitation);
    EXPECT_FALSE(shipped.personal);
    EXPECT_TRUE(shipped.lawsDraft);
    EXPECT_EQ(shipped.laws.size(), Constitution::asShipped().laws.laws.size());
    EXPECT_EQ(shipped.behaviors.size(), Constitution::asShipped().behaviors.size());
    EXPECT_EQ(shipped.sourceLine, "Source: Orvel Project Brief " + Constitution::asShipped().sourceVersion +
                                      ", §1–§3, and the Orvel Founding Constitution.");

    // One virtue alone makes every personal block show, in stored order.
    auto c = Constitution::asShipped();
    c.virtues = {{"calm"}};
    c.laws.state = RatificationState::ratified;
    c.universalOrder = {{2, "Family", ""}, {1, "Health", ""}};
    const auto page = presentConstitution({c, std::nullopt});
    EXPECT_FALSE(page.invitation);
    ASSERT_TRUE(page.personal);
    EXPECT_EQ(page.personal->statement, "");
    EXPECT_EQ(page.personal->virtues, std::vector<std::string>{"calm"});
    // The page shows the stored number of the first clause, which is 2 for Family. Nothing is
    // sorted or renumbered here; renumbering happens when the editor builds its draft.
    EXPECT_EQ(page.personal->universalOrder[0].number, "2");
    EXPECT_FALSE(page.lawsDraft);
    EXPECT_EQ(page.lawNote, c.laws.note);

    // Stated but nothing personal: the invitation, and the stated laws.
    auto bare = Constitution::asShipped();
    bare.sourceVersion = "v9";
    const auto unpersonal = presentConstitution({bare, std::nullopt});
    EXPECT_TRUE(unpersonal.invitation);
    EXPECT_NE(unpersonal.sourceLine.find("Brief v9,"), std::string::npos);
}

TEST(ConstitutionEditor, PrefillsFromTheStatedConstitution) {
    // With nothing stated, pillars and order each start with one blank row, so there is something
    // to type in. Row ids differ even across the two lists.
    const auto empty = ConstitutionDraft::prefilled({});
    EXPECT_EQ(empty.statement, "");
    EXPECT_EQ(empty.virtues, "");
    ASSERT_EQ(empty.pillars.size(), 1u);
    ASSERT_EQ(empty.order.size(), 1u);
    EXPECT_EQ(empty.order[0].name, "");
    EXPECT_NE(empty.order[0].id, empty.pillars[0].id);

    const auto draft = ConstitutionDraft::prefilled({personal("Build."), std::nullopt});
    EXPECT_EQ(draft.purpose, "Carry the admin.");
    ASSERT_EQ(draft.order.size(), 2u);
    EXPECT_EQ(draft.order[0].name, "Family");  // array order, not the stored numbers
    EXPECT_EQ(draft.virtues, "calm, kind");
}

TEST(ConstitutionEditor, BuildRules) {
    auto base = Constitution::asShipped();
    base.sourceVersion = "v7";
    ConstitutionDraft draft;
    draft.statement = "  Build things\n that last. \n";
    // Rows a and c have no text and are dropped before numbering, so Health becomes 1 and Family
    // 2, not 2 and 4. Trimming works on the ends alone: the two spaces inside the Family detail
    // survive.
    draft.order = {{"a", "", ""}, {"b", "  Health  ", ""}, {"c", "  ", "\n"}, {"d", "Family", "in  between"}};
    // A row is kept when either field has text, so e stays without a name and f goes.
    draft.pillars = {{"e", "", "Detail without a name"}, {"f", " \n ", " "}};
    struct VirtueCase {
        const char* text;
        std::vector<std::string> names;
    };
    // Only commas separate names. Pieces are trimmed and empty ones dropped, so the first row
    // gives two names; a semicolon stays inside a name, and repeats are kept.
    const VirtueCase virtues[] = {
        {"calm, , kind,,", {"calm", "kind"}},
        {"calm; kind", {"calm; kind"}},
        {"   ", {}},
        {"calm, calm", {"calm", "calm"}},
    };
    for (const auto& v : virtues) {
        draft.virtues = v.text;
        const auto c = draft.build(base);
        std::vector<std::string> names;
        for (const auto& virtue : c.virtues) names.push_back(virtue.name);
        EXPECT_EQ(names, v.names) << v.text;
    }
    const auto c = draft.build(base);
    EXPECT_EQ(c.primeDirective.statement, "Build things\n that last.");
    EXPECT_EQ(c.universalOrder, (std::vector<OrderClause>{{1, "Health", ""}, {2, "Family", "in  between"}}));
    EXPECT_EQ(c.pillars, (std::vector<Pillar>{{"", "Detail without a name"}}));
    // Laws, behaviours and source version come from the base and not from the draft, so the caller
    // must pass the constitution that is being edited.
    EXPECT_EQ(c.laws, base.laws);
    EXPECT_EQ(c.behaviors, base.behaviors);
    EXPECT_EQ(c.sourceVersion, "v7");

    // Every field empty builds an empty constitution.
    const auto blank = ConstitutionDraft::prefilled({}).build(base);
    // The blank rows that prefilled adds are dropped again, so building an untouched draft leaves
    // no empty entries behind.
    EXPECT_FALSE(blank.isPersonalised());
    EXPECT_TRUE(blank.pillars.empty() && blank.universalOrder.empty() && blank.virtues.empty());
}

TEST_F(ConstitutionFixture, TheEditorKeepsItsDraftsUntilASaveLands) {
    // One session lives through all three saves. The first fails for want of a store, the second
    // inside the store, and the third sends the same draft and lands.
    ConstitutionEditorSession editor(model.state());
    editor.draft.statement = "Build things that last.";
    EXPECT_FALSE(editor.save(model, clock->now()));  // no Vault yet
    EXPECT_EQ(editor.draft.statement, "Build things that last.");
    ASSERT_TRUE(editor.lastFailure());

    model.attach(store);
    store->failNextSave();
    EXPECT_FALSE(editor.save(model, clock->now()));
    EXPECT_EQ(editor.lastFailure()->summary, "Orvel could not save your constitution.");
    EXPECT_FALSE(editor.isSaving());

    EXPECT_TRUE(editor.save(model, clock->now()));
    EXPECT_FALSE(editor.lastFailure());
    EXPECT_EQ(model.inForce().primeDirective.statement, "Build things that last.");
}

}  // namespace
}  // namespace orvel::testing
