/*
 * Drives the company store, the model above it and company mode against in-memory settings and a
 * fixed clock, with saves run either at once or when a test asks. An edit goes from the model to
 * the store, and reaches the directory on screen, the journal and the change callback only after
 * its save lands; a refused one ends in lastFailure and the journal instead. Model tests share one
 * settings object between model and store, so failWrites makes the model's next save fail and the
 * store can be read to see what was really kept. Company mode holds a lens on one company and is
 * kept in step with the directory through reconcile.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/CompanyModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InlineExecutor.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// Purpose, role and sensitivity are fixed and the weight is left unset, so two calls with the same
// id and name compare equal. The round-trip and reconcile tests rely on that.
Company company(std::string id, std::string name, bool archived = false) {
    return Company{Office(std::move(id)), std::move(name), "Builds things", "Founder", Sensitivity::internal,
                   std::nullopt, archived};
}

// ---- the store --------------------------------------------------------------

struct StoreFixture : ::testing::Test {
    // Declared before the store because members are built in declaration order and the store takes
    // this pointer. Tests write to it directly to stage what an earlier run left behind.
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    CompanyStore store{settings};
};

TEST_F(StoreFixture, EmptySettingsLoadTheBuiltInsOnly) { EXPECT_EQ(store.load(), OfficeDirectory::builtInsOnly()); }

TEST_F(StoreFixture, EachKeyLoadsOnItsOwnAndBadEntriesAreDropped) {
    settings->setData(CompanyStore::companiesKey,
                      R"([{"office":"a","name":"A","purpose":"","role":"","defaultSensitivity":"general"}])");
    // Two of these three entries must go: homeOffice because "enormous" is no known weight, and
    // chiefOfStaff although its weight reads well, since it is not among the offices weighable()
    // lists. Only kivara is left.
    settings->setData(CompanyStore::standingsKey,
                      R"({"kivara":"defining","homeOffice":"enormous","chiefOfStaff":"substantial"})");
    // The blank name for kivara is dropped, and so is the one for "a", because no company "a"
    // survived the list above. The names key is read separately but still checked against the
    // companies that loaded.
    settings->setData(CompanyStore::namesKey, R"({"homeOffice":"The Den","kivara":"","a":"Acme"})");
    const auto d = store.load();
    EXPECT_TRUE(d.companies.empty());  // one element lacks isArchived: the whole list goes
    EXPECT_EQ(d.standings, (std::map<Office, Significance>{{Office::kivara(), Significance::defining}}));
    EXPECT_EQ(d.names, (std::map<Office, std::string>{{Office::homeOffice(), "The Den"}}));

    // Saving what was loaded makes the dropping permanent: the bad entries are gone from the
    // settings too. An empty list is written as "[]" and the key stays, which matters because a
    // stored key, even an empty list, holds back the legacy seed.
    store.save(d);
    EXPECT_EQ(settings->data(CompanyStore::companiesKey), "[]");
    EXPECT_EQ(settings->data(CompanyStore::standingsKey), R"({"kivara":"defining"})");
    EXPECT_EQ(settings->data(CompanyStore::namesKey), R"({"homeOffice":"The Den"})");
}

TEST_F(StoreFixture, ACompanyWithoutAWeightRoundTripsWithoutTheKey) {
    store.save(OfficeDirectory({company("acme", "Acme")}, {}, {}));
    const auto json = parseJson(*settings->data(CompanyStore::companiesKey));
    // An unstated weight is left out of the JSON, not written as null. isArchived is written even
    // when false, since a list with an element lacking it is dropped whole on loading.
    EXPECT_FALSE(json[0].contains("significance"));
    EXPECT_EQ(json[0]["isArchived"], false);
    EXPECT_EQ(store.load().companies, std::vector{company("acme", "Acme")});
}

// The first argument says whether the vault existed before this launch; true on empty settings is
// the one combination that seeds.
TEST_F(StoreFixture, TheLegacySeedIsAppliedOnceAndOnlyToAnOlderVault) {
    EXPECT_TRUE(store.adoptLegacySeedIfNeeded(true));
    // Seeding touches more than the companies key: the names key is written as an empty object
    // along with it.
    EXPECT_EQ(settings->data(CompanyStore::namesKey), "{}");
    std::vector<std::string> ids;
    for (const auto& c : store.load().companies) ids.push_back(c.office.rawValue);
    EXPECT_EQ(ids, (std::vector<std::string>{"kpvOperations", "cobbletonWorks"}));
    // Counting writes is stricter than comparing contents: a second call that rewrote the same
    // bytes would pass a content check but fail this one.
    const int writes = settings->writeCount();
    EXPECT_FALSE(store.adoptLegacySeedIfNeeded(true));
    EXPECT_EQ(settings->writeCount(), writes);
}

TEST_F(StoreFixture, AVaultThisBuildMadeIsNeverSeededOnALaterLaunch) {
    // Order matters here. On empty settings the call with true would seed, as the test above
    // shows; this first call with false leaves a mark in the settings that makes the later one
    // refuse.
    EXPECT_FALSE(store.adoptLegacySeedIfNeeded(false));  // the launch that made it
    EXPECT_FALSE(store.adoptLegacySeedIfNeeded(true));   // every launch after
    EXPECT_FALSE(settings->data(CompanyStore::companiesKey));
    EXPECT_TRUE(store.load().companies.empty());
}

TEST_F(StoreFixture, AVaultMarkedAsStoredFromTheStartIsNeverSeededAndNothingIsWritten) {
    // The second argument overrides the first: with it true, an older vault is not seeded either.
    // Unlike the call with false above, it leaves no mark, so the write count stays at zero.
    EXPECT_FALSE(store.adoptLegacySeedIfNeeded(true, true));
    EXPECT_EQ(settings->writeCount(), 0);
}

TEST_F(StoreFixture, OnlySettingsKeepingCompaniesOfTheirOwnLetTheVaultCarryTheMark) {
    const std::string seeded = encodeJson(OfficeDirectory::legacySeed().companies);
    const std::string own = encodeJson(std::vector{company("acme", "Acme")});
    struct Case {
        std::optional<std::string> companies;
        bool marked;
        bool keepsTheirOwn;
    };
    // With no companies stored, the mark alone decides, as the first two rows show. Once something
    // is stored, its content decides: an empty list or the owner's own companies give true without
    // a mark, while the legacy companies and unreadable bytes give false even with one.
    for (const auto& c : std::vector<Case>{{std::nullopt, false, false},  // fresh: the seed may be due
                                           {std::nullopt, true, true},
                                           {"[]", false, true},
                                           {own, false, true},
                                           {seeded, true, false},  // the legacy companies are there
                                           {"not json", true, false}}) {
        // Hides the fixture's settings on purpose. With a shared object, the mark set in the
        // second row would still be there for the third, and a row with no companies would inherit
        // an earlier row's list.
        auto settings = std::make_shared<InMemorySettingsStore>();
        if (c.companies) settings->setData(CompanyStore::companiesKey, *c.companies);
        if (c.marked) settings->setBoolean(CompanyStore::ownStoreKey, true);
        EXPECT_EQ(CompanyStore(settings).keepsCompaniesOfItsOwn(), c.keepsTheirOwn)
            << c.companies.value_or("none") << " " << c.marked;
    }
}

// The presence of the key is what blocks the seed, not what it holds. Unreadable bytes load as no
// companies, so an empty load() must not be taken as leave to seed: that would destroy data that
// might still be recovered.
TEST_F(StoreFixture, TheSeedNeverOverwritesStoredCompaniesEvenUnreadableOnes) {
    for (const std::string bytes : {"[]", "not json"}) {
        settings->setData(CompanyStore::companiesKey, bytes);
        EXPECT_FALSE(store.adoptLegacySeedIfNeeded(true));
        EXPECT_EQ(settings->data(CompanyStore::companiesKey), bytes);
        EXPECT_TRUE(store.load().companies.empty());
    }
}

// ---- the model ----------------------------------------------------------------

struct ModelFixture : ::testing::Test {
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<CompanyStore> store = std::make_shared<CompanyStore>(settings);
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // The journal and the change list are declared before the model, whose callbacks push into
    // them through this. They therefore exist before the model can call back and outlive it when
    // the fixture is torn down.
    std::vector<OrvelEvent> journal;
    std::vector<OfficeDirectory> changes;
    // Runs each save before the edit call returns, so tests on this model can check the outcome on
    // the next line. Tests about the time between press and save build their own model on a
    // ManualExecutor.
    std::shared_ptr<InlineExecutor> inlineExecutor = std::make_shared<InlineExecutor>();
    CompanyModel model{store, [this](const OrvelEvent& e) { journal.push_back(e); },
                       [this](const OfficeDirectory& d) { changes.push_back(d); }, clock,
                       inlineExecutor};

    // Needs at least one entry: back() on an empty vector is undefined. Tests that clear the
    // journal must cause a new entry before calling this.
    const OrvelEvent& last() const { return journal.back(); }
};

TEST_F(ModelFixture, AddingJournalsTheCreationSentenceAndProposesIds) {
    model.add("KPV Operations", "Ops", "Owner", Sensitivity::restricted, Significance::defining);
    model.add("KPV Operations", "Ops", "Owner", Sensitivity::general, std::nullopt);
    ASSERT_EQ(model.directory().companies.size(), 2u);
    // The proposed id is the name in camel case, "KPV Operations" becoming "kpvOperations". As the
    // first company holds that id, the second gets a 2 at the end; a repeated name alone is no
    // reason to refuse.
    EXPECT_EQ(model.directory().companies[1].office.rawValue, "kpvOperations2");
    EXPECT_EQ(journal[0].summary,
              "Added the company KPV Operations as a new office, id \"kpvOperations\". Its material defaults to "
              "Restricted. Stays on this device. No cloud model will ever see it. You said it is defining: Losing "
              "this would change the shape of everything.");
    EXPECT_EQ(journal[1].summary,
              "Added the company KPV Operations as a new office, id \"kpvOperations2\". Its material defaults to "
              "General. May be sent to a cloud model you have enabled, to help reason about your day. How much it "
              "matters is not stated.");
    EXPECT_EQ(last().kind, OrvelEventKind::userAction);
    EXPECT_EQ(last().actor, OrvelActor::user());
    EXPECT_EQ(last().office, Office("kpvOperations2"));
    EXPECT_EQ(last().audit->action, "company.create");
    EXPECT_EQ(last().audit->result, "kpvOperations2");
    // One change notice for each add, and the stored directory equals the one on screen.
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(store->load(), model.directory());
}

TEST_F(ModelFixture, RefusedEditsChangeNothingAndExplainWhy) {
    struct Case {
        std::function<void()> edit;
        std::string summaryStart;
        // What the failure hands back so the user need not type it again: the name as entered for
        // an add, the office id for an archive.
        std::optional<std::string> preserved;
    };
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    journal.clear();
    changes.clear();
    const auto before = model.directory();
    // An id given outright is never renumbered: "acme" is refused here, while an add without an id
    // got a number in the test above. A built-in office's id and an empty id are refused as well.
    // The blank name comes back untrimmed, as three spaces.
    const std::vector<Case> cases{
        {[&] { model.add("Home", "", "", Sensitivity::general, std::nullopt, Office::homeOffice()); }, "",
         "Home"},
        {[&] { model.add("Acme", "", "", Sensitivity::general, std::nullopt, Office("acme")); }, "", "Acme"},
        {[&] { model.add("X", "", "", Sensitivity::general, std::nullopt, Office("")); }, "", "X"},
        {[&] { model.add("   ", "", "", Sensitivity::general, std::nullopt); }, "A company needs a name.", "   "},
        {[&] { model.archive(Office("nobody")); }, "", "nobody"},
    };
    for (const auto& c : cases) {
        c.edit();
        ASSERT_TRUE(model.lastFailure());
        const auto& f = *model.lastFailure();
        // An empty summaryStart leaves the wording open, and only a non-empty summary is required
        // below. A given one is compared whole.
        if (!c.summaryStart.empty()) {
            EXPECT_EQ(f.summary, c.summaryStart);
        }
        EXPECT_FALSE(f.summary.empty());
        EXPECT_EQ(f.kind, FailureKind::action);
        EXPECT_EQ(f.severity, FailureSeverity::blocked);
        EXPECT_EQ(f.detail,
                  "An office is a data boundary, not a label — two of them sharing an id would share each other's "
                  "records. Nothing was changed.");
        EXPECT_EQ(f.recoveryAction, "Choose a different name or id.");
        EXPECT_EQ(f.preservedInput, c.preserved);
        EXPECT_EQ(last().kind, OrvelEventKind::failure);
        // A refused edit is journaled as a failure with no office attached. A failed save differs:
        // its entry names the office the edit was about.
        EXPECT_FALSE(last().office);
        EXPECT_EQ(model.directory(), before);
    }
    EXPECT_TRUE(changes.empty());
    model.restore(Office("acme"));  // not archived: refused too
    model.archive(Office("acme"));
    EXPECT_FALSE(model.lastFailure());  // a success clears it
}

TEST_F(ModelFixture, UpdateSentencesNameWhatChanged) {
    model.add("Acme", "Old", "Founder", Sensitivity::general, Significance::substantial);
    auto acme = model.directory().companies[0];

    // Each edit starts from a copy of the one before, so it is known exactly what differs. Here
    // only the purpose does, and the sentence leaves out the weight, although the company has one,
    // because it did not change.
    auto purposeOnly = acme;
    purposeOnly.purpose = "New";
    model.update(acme.office, purposeOnly);
    EXPECT_EQ(last().summary, "Edited the company Acme. Its id is still \"acme\".");

    auto renamedAndWeighed = purposeOnly;
    renamedAndWeighed.name = "Acme Works";
    renamedAndWeighed.significance = Significance::backBurner;
    model.update(acme.office, renamedAndWeighed);
    EXPECT_EQ(last().summary,
              "Renamed the company \"Acme\" to \"Acme Works\". Its id is still \"acme\", so every record filed under "
              "it is unchanged. You said it is back burner: Real, and it can wait.");

    // Removing a weight counts as a change of weight, so the sentence says it is not stated, where
    // an untouched weight goes unmentioned.
    auto unweighed = renamedAndWeighed;
    unweighed.significance.reset();
    model.update(acme.office, unweighed);
    EXPECT_EQ(last().summary,
              "Edited the company Acme Works. Its id is still \"acme\". How much it matters is not stated.");
    EXPECT_EQ(last().audit->action, "company.update");
}

TEST_F(ModelFixture, ArchiveRestoreWeighAndRenameSentences) {
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    changes.clear();
    model.archive(Office("acme"));
    EXPECT_EQ(last().summary,
              "Archived the company Acme. Nothing was deleted — every record filed under \"acme\" keeps its office, "
              "and the company stops being offered for new work.");
    model.restore(Office("acme"));
    EXPECT_EQ(last().summary, "Restored the company Acme. It is offered for new work again.");
    // The entry before last is the archive, the last one the restore; both carry the company's id
    // as result. The add's notice was cleared above, which leaves two changes.
    EXPECT_EQ(journal[journal.size() - 2].audit->result, "acme");
    EXPECT_EQ(last().audit->result, "acme");
    EXPECT_EQ(changes.size(), 2u);

    model.weigh(Office::kivara(), Significance::defining);
    EXPECT_EQ(last().summary,
              "Said Kivara is defining: Losing this would change the shape of everything. It now counts in conflicts "
              "and in how much a thing's consequences weigh, alongside the companies.");
    EXPECT_EQ(last().audit->result, "defining");
    // nullopt withdraws the weight, and the journal records the result as "unstated" where a set
    // weight records its own name.
    model.weigh(Office::kivara(), std::nullopt);
    EXPECT_EQ(last().summary,
              "Withdrew how much Kivara weighs. It is unstated again, and Orvel stops using it to weigh one thing "
              "against another.");
    EXPECT_EQ(last().audit->result, "unstated");

    // A blank name is no refusal: the edit goes through, is journaled and leaves the name as it
    // was.
    model.rename(Office::homeOffice(), "   ");
    EXPECT_EQ(last().summary, "Left Home Office called Home Office.");
    EXPECT_EQ(last().audit->result, "renamed");
    model.rename(Office::homeOffice(), "The Den");
    EXPECT_EQ(last().summary,
              "Renamed Home Office to The Den. Only the name changed — every record filed under \"homeOffice\" is "
              "exactly where it was.");
    // nullopt removes the custom name, so the office falls back from "The Den" to its built-in
    // "Home Office", and the result reads "default".
    model.rename(Office::homeOffice(), std::nullopt);
    EXPECT_EQ(last().audit->result, "default");
    EXPECT_EQ(model.directory().name(Office::homeOffice()), "Home Office");
    EXPECT_EQ(CompanyModel::weighable(), (std::vector{Office::homeOffice(), Office::kivara()}));
    EXPECT_EQ(CompanyModel::renameable(), (std::vector{Office::homeOffice(), Office::kivara()}));
}

// The model must not show an edit before it is stored. A save that fails leaves one failure entry,
// no change notice and no companies key in the settings.
TEST_F(ModelFixture, AnEditWhoseSaveFailsLeavesTheDirectoryAsItWas) {
    settings->failWrites = true;
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    EXPECT_TRUE(model.directory().companies.empty());  // nothing unsaved on screen
    ASSERT_TRUE(model.lastFailure());
    EXPECT_EQ(model.lastFailure()->summary, "Orvel could not save the change to your companies.");
    EXPECT_EQ(model.lastFailure()->preservedInput, "Acme");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(last().kind, OrvelEventKind::failure);  // not the creation sentence
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(settings->data(CompanyStore::companiesKey));

    // The store's own text ends bare; the banner's next sentence is its own.
    settings->failureText = "filesystem error: cannot open: Read-only file system";
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    EXPECT_EQ(model.lastFailure()->detail,
              "filesystem error: cannot open: Read-only file system. The change was not kept; nothing was changed.");

    // Two adds of Acme have failed by now. Had either lingered in memory, this successful save of
    // a weight would have stored it too.
    settings->failWrites = false;
    model.weigh(Office::kivara(), Significance::substantial);
    EXPECT_FALSE(model.lastFailure());
    EXPECT_TRUE(store->load().companies.empty());  // the next save brings back nothing unsaved
}

TEST_F(ModelFixture, CompanyModeFollowsTheDirectoryOnScreen) {
    CompanyModeModel mode(clock);
    // The last argument is called with the directory on screen, and here passes it to the mode.
    // The mode is declared first, as the callback holds a reference to it.
    CompanyModel shown{store, [](const OrvelEvent&) {}, [](const OfficeDirectory&) {}, clock,
                       inlineExecutor, [&mode](const OfficeDirectory& d) { mode.reconcile(d); }};
    shown.add("Acme", "", "Founder", Sensitivity::general, std::nullopt);
    mode.enter(shown.companies().at(0), clock->now());
    ASSERT_TRUE(mode.isInside());
    settings->failWrites = true;
    // The save fails, so the archive must reach neither the list nor the mode. If the mode were
    // told before the save landed, the user would be put out of a company that is still listed.
    shown.archive(shown.companies().at(0).office);
    ASSERT_TRUE(shown.lastFailure());
    EXPECT_EQ(shown.companies().size(), 1u);  // not archived, on screen either
    EXPECT_TRUE(mode.isInside());             // and the mode agrees with it
    settings->failWrites = false;
    shown.archive(shown.companies().at(0).office);
    // companies() leaves out archived companies, so the list is empty although the record is kept.
    EXPECT_TRUE(shown.companies().empty());
    EXPECT_FALSE(mode.isInside());
}

TEST_F(ModelFixture, TheLegacySeedShowsWithoutAJournalEntry) {
    EXPECT_FALSE(model.lastFailure());
    EXPECT_TRUE(model.companies().empty());
    std::vector<bool> seeded;
    const auto adopted = [&](bool s) { seeded.push_back(s); };
    // Two companies appear, yet neither the journal nor the change callback hears of it: the seed
    // is not an edit by the user. The callback gets true for the first call and false for the
    // second, which finds companies stored.
    model.adoptLegacySeed(true, false, adopted);
    EXPECT_EQ(model.companies().size(), 2u);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(changes.empty());
    model.adoptLegacySeed(true, false, adopted);
    EXPECT_EQ(seeded, (std::vector<bool>{true, false}));

    // A seed that could not be stored says so in sentences of its own.
    auto refusing = std::make_shared<InMemorySettingsStore>();
    // A separate store is needed: the fixture's is already seeded, so a further call there would
    // stop before trying to write and no failure would show.
    refusing->failWrites = true;
    refusing->failureText = "filesystem error: cannot open: Read-only file system";
    CompanyModel unseeded{std::make_shared<CompanyStore>(refusing), [this](const OrvelEvent& e) { journal.push_back(e); },
                          [](const OfficeDirectory&) {}, clock, inlineExecutor};
    // The callback may be null; the refused save is still reported through lastFailure.
    unseeded.adoptLegacySeed(true, false, nullptr);
    ASSERT_TRUE(unseeded.lastFailure());
    EXPECT_EQ(unseeded.lastFailure()->detail,
              "filesystem error: cannot open: Read-only file system. They are not listed until they are saved; "
              "nothing was changed.");
}

// A company edit is written on the executor: nothing is shown, journaled or
// handed on before its save landed, and Create pressed again meanwhile adds
// nothing twice.
TEST_F(ModelFixture, AnEditIsSavedOffTheScreenThreadAndShownOnceItLanded) {
    // Holds queued work until runAll, which lets the test look at the model between the press and
    // the save.
    auto executor = std::make_shared<ManualExecutor>();
    CompanyModel later{store, [this](const OrvelEvent& e) { journal.push_back(e); },
                       [this](const OfficeDirectory& d) { changes.push_back(d); }, clock, executor};
    std::vector<bool> heard;
    later.add("Acme", "", "", Sensitivity::general, std::nullopt, std::nullopt, [&](bool kept) { heard.push_back(kept); });
    // Pressed before the first add has landed, this is taken as a repeat. It does not become
    // "acme2", and its callback is not called, which is why heard holds a single true below.
    later.add("Acme", "", "", Sensitivity::general, std::nullopt, std::nullopt, [&](bool kept) { heard.push_back(kept); });
    EXPECT_FALSE(settings->data(CompanyStore::companiesKey)) << "nothing written on the screen thread";
    EXPECT_TRUE(later.companies().empty());
    EXPECT_TRUE(later.isSaving());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(changes.empty());
    executor->runAll();
    ASSERT_EQ(later.companies().size(), 1u);
    EXPECT_EQ(store->load().companies.size(), 1u);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_FALSE(later.isSaving());

    // Archive pressed twice before it landed archives and journals once.
    later.archive(Office("acme"));
    later.archive(Office("acme"));
    executor->runAll();
    EXPECT_TRUE(later.companies().empty());
    EXPECT_EQ(journal.size(), 2u);
    later.restore(Office("acme"));
    executor->runAll();
    EXPECT_EQ(later.companies().size(), 1u);
    journal.resize(1);

    // Written over the directory as stored when the write runs: a company
    // another window saved meanwhile is kept, not written over.
    store->save([&] {
        auto d = store->load();
        d.add(company("beta", "Beta"));
        return d;
    }());
    // The write applies the weight to the directory read afresh from the store. Saving the model's
    // own copy would erase beta; instead beta is kept and then appears on screen too.
    later.weigh(Office::kivara(), Significance::substantial);
    executor->runAll();
    EXPECT_TRUE(store->load().isCompany(Office("beta")));
    EXPECT_TRUE(later.directory().isCompany(Office("beta")));

    // A refused save leaves the directory shown as it was kept, and says
    // so about the office it was about.
    settings->failWrites = true;
    later.weigh(Office::kivara(), Significance::defining);
    // Both queued saves fail, but heard gains only one false because the weighing passed no
    // callback. The failure left standing is that of the archive, which ran last, so failedOffice
    // is acme.
    later.archive(Office("acme"), [&](bool kept) { heard.push_back(kept); });
    executor->runAll();
    EXPECT_EQ(later.directory().significance(Office::kivara()), Significance::substantial);
    EXPECT_EQ(later.companies().size(), 2u);
    ASSERT_TRUE(later.lastFailure());
    EXPECT_EQ(later.lastFailure()->summary, "Orvel could not save the change to your companies.");
    EXPECT_EQ(later.state().failedOffice, Office("acme"));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(last().office, Office("acme"));
    EXPECT_EQ(last().kind, OrvelEventKind::failure);

    // The model goes with a write under way: the write still runs, and
    // nothing is told to the model that is gone.
    settings->failWrites = false;
    {
        CompanyModel gone{store, [](const OrvelEvent&) {}, [](const OfficeDirectory&) {}, clock, executor};
        // No such company exists, so this is refused without the executor and its callback gets
        // false before the block ends.
        gone.restore(Office("nobody"), [&](bool kept) { heard.push_back(kept); });  // refused at once
        // Still queued when the model is destroyed. The write lands in the store, but its callback
        // stays silent, so heard gains only the one false from the restore.
        gone.rename(Office::homeOffice(), "The Den", [&](bool kept) { heard.push_back(kept); });
    }
    executor->runAll();
    EXPECT_EQ(store->load().name(Office::homeOffice()), "The Den");
    EXPECT_EQ(heard, (std::vector<bool>{true, false, false}));
}

// The seed an earlier build's owner is given is saved on the writer too:
// it shows once it landed, and a refused save keeps what was stored, says
// so, and is tried again the next time the Vault opens.
TEST_F(ModelFixture, TheLegacySeedIsSavedOffTheScreenThreadAndShownOnceItLanded) {
    auto executor = std::make_shared<ManualExecutor>();
    // Each call stands for opening the Vault anew: a new model over the same store, with the seed
    // queued on the executor.
    const auto opened = [&](bool existed, bool storedFromTheStart = false) {
        auto m = std::make_unique<CompanyModel>(store, [this](const OrvelEvent& e) { journal.push_back(e); },
                                                [this](const OfficeDirectory& d) { changes.push_back(d); }, clock,
                                                executor);
        m->adoptLegacySeed(existed, storedFromTheStart);
        return m;
    };

    settings->failWrites = true;
    auto refused = opened(true);
    EXPECT_FALSE(refused->lastFailure()) << "nothing written on the screen thread";
    executor->runAll();
    EXPECT_TRUE(refused->companies().empty());
    EXPECT_FALSE(settings->data(CompanyStore::companiesKey));
    ASSERT_TRUE(refused->lastFailure());
    // A failed seed is of kind localService and names no office, since no single company was being
    // edited.
    EXPECT_EQ(refused->lastFailure()->kind, FailureKind::localService);
    EXPECT_FALSE(refused->state().failedOffice);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(last().kind, OrvelEventKind::failure);
    journal.clear();

    // The mark a Vault made this run leaves in the settings is no company of
    // the owner's: its refusal is not put before them (the Vault's manifest
    // carries the same mark).
    auto fresh = opened(false);
    executor->runAll();
    EXPECT_FALSE(fresh->lastFailure());
    EXPECT_TRUE(journal.empty());

    settings->failWrites = false;
    // The refused save stored nothing, so the companies key is still absent and the seed is due
    // again. That is how a failed attempt gets retried without any record of it.
    auto next = opened(true);
    EXPECT_FALSE(settings->data(CompanyStore::companiesKey)) << "nothing written on the screen thread";
    EXPECT_TRUE(next->companies().empty());
    executor->runAll();
    EXPECT_EQ(next->companies().size(), 2u);
    EXPECT_EQ(store->load().companies.size(), 2u);
    EXPECT_FALSE(next->lastFailure());
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(changes.empty());
}

// The same weight or name pressed again while the first is saved journals
// once; another value pressed meanwhile still lands last.
TEST_F(ModelFixture, TheSameWeighingOrRenamePressedTwiceWhileSavedIsJournaledOnce) {
    auto executor = std::make_shared<ManualExecutor>();
    CompanyModel later{store, [this](const OrvelEvent& e) { journal.push_back(e); },
                       [this](const OfficeDirectory& d) { changes.push_back(d); }, clock, executor};
    std::vector<bool> heard;
    const auto hear = [&](bool kept) { heard.push_back(kept); };
    later.rename(Office::homeOffice(), "The Den", hear);
    // The same name for the same office while the first is pending is dropped, and so is the
    // second weighing below. Four presses give two journal entries and two callbacks.
    later.rename(Office::homeOffice(), "The Den", hear);
    later.weigh(Office::kivara(), Significance::defining, hear);
    later.weigh(Office::kivara(), Significance::defining, hear);
    executor->runAll();
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(later.directory().name(Office::homeOffice()), "The Den");
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));

    journal.clear();
    later.weigh(Office::kivara(), Significance::substantial);
    later.weigh(Office::kivara(), Significance::backBurner);
    // A press is compared with the latest pending one for that office, not with the first.
    // Dropping this because substantial was already queued would leave back burner as the final
    // weight. Three weighings and two renames make the five entries.
    later.weigh(Office::kivara(), Significance::substantial);  // not the last one pressed: it counts
    later.rename(Office::homeOffice(), "Home", hear);
    later.rename(Office::kivara(), "Home", hear);  // another office
    executor->runAll();
    EXPECT_EQ(journal.size(), 5u);
    EXPECT_EQ(later.directory().significance(Office::kivara()), Significance::substantial);
    EXPECT_EQ(store->load().significance(Office::kivara()), Significance::substantial);

    // Once it landed, the same value may be pressed again.
    later.weigh(Office::kivara(), Significance::substantial);
    executor->runAll();
    EXPECT_EQ(journal.size(), 6u);
}

// The same edit of a company pressed again while the first is saved is
// written and journaled once; another edit pressed meanwhile still lands
// last, and a refused save is said once, with the company as stored.
TEST_F(ModelFixture, TheSameCompanyEditPressedTwiceWhileSavedIsJournaledOnce) {
    // Stored before the model is built, so that it starts out with both companies on screen.
    store->save(OfficeDirectory({company("acme", "Acme"), company("beta", "Beta")}, {}, {}));
    auto executor = std::make_shared<ManualExecutor>();
    CompanyModel later{store, [this](const OrvelEvent& e) { journal.push_back(e); },
                       [this](const OfficeDirectory& d) { changes.push_back(d); }, clock, executor};
    std::vector<bool> heard;
    const auto hear = [&](bool kept) { heard.push_back(kept); };
    const auto edited = [](std::string id, std::string name) { return company(std::move(id), std::move(name)); };

    later.update(Office("acme"), edited("acme", "Acme Works"), hear);
    later.update(Office("acme"), edited("acme", "Acme Works"), hear);
    EXPECT_EQ(later.directory().name(Office("acme")), "Acme") << "shown once it landed";
    executor->runAll();
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_EQ(later.directory().name(Office("acme")), "Acme Works");

    journal.clear();
    later.update(Office("acme"), edited("acme", "Acme Ltd"));
    later.update(Office("acme"), edited("acme", "Acme Co"));
    // As with weights, only the latest pending edit of this company counts as a repeat. The three
    // edits of acme and the one of beta make four entries, and the last, "Acme Ltd", is what
    // stays.
    later.update(Office("acme"), edited("acme", "Acme Ltd"));  // not the last one pressed: it counts
    later.update(Office("beta"), edited("beta", "Acme Ltd"));  // another company
    executor->runAll();
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(later.directory().name(Office("acme")), "Acme Ltd");
    EXPECT_EQ(store->load().name(Office("acme")), "Acme Ltd");

    // Once it landed, the same edit may be pressed again.
    later.update(Office("acme"), edited("acme", "Acme Ltd"));
    executor->runAll();
    EXPECT_EQ(journal.size(), 5u);

    // A refused save pressed twice is said once; the company shows as kept.
    journal.clear();
    heard.clear();
    settings->failWrites = true;
    // The repeat is dropped while the first is pending, so the failed save gives one false and one
    // journal entry. The failure keeps the name typed, "Acme Group", while the directory still
    // shows "Acme Ltd".
    later.update(Office("acme"), edited("acme", "Acme Group"), hear);
    later.update(Office("acme"), edited("acme", "Acme Group"), hear);
    executor->runAll();
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(last().kind, OrvelEventKind::failure);
    ASSERT_TRUE(later.lastFailure());
    EXPECT_EQ(later.lastFailure()->preservedInput, "Acme Group");
    EXPECT_EQ(later.state().failedOffice, Office("acme"));
    EXPECT_EQ(later.directory().name(Office("acme")), "Acme Ltd");
}

// ---- company mode -------------------------------------------------------------

struct ModeFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    CompanyModeModel mode{clock};
    // Handed to enter and kept as the lens's enteredAt. The failure that reconcile raises takes
    // its time from the clock instead.
    Instant at = Instant::fromSeconds(1'800'000'000);
};

TEST_F(ModeFixture, EnteringRefusesBuiltInOfficesAndBlankNames) {
    EXPECT_FALSE(mode.isInside());
    mode.enter(company("cobbletonWorks", "  Cobbleton Works "), at);
    ASSERT_TRUE(mode.isInside());
    // The name is trimmed on entering, so the spaces around it do not reach the lens.
    EXPECT_EQ(mode.lens()->name, "Cobbleton Works");

    struct Case {
        Company company;
        std::string summary;
    };
    // An empty name falls back to the id in the sentence, giving "acme is not". A name of three
    // spaces is shown as it stands, and with the space before "is" the sentence opens with four.
    const std::vector<Case> cases{
        {company("homeOffice", "Home"), "Home is not a company you can be inside."},
        {company("acme", ""), "acme is not a company you can be inside."},
        {company("acme", "   "), "    is not a company you can be inside."},
    };
    for (const auto& c : cases) {
        mode.enter(c.company, at);
        ASSERT_TRUE(mode.lastFailure());
        EXPECT_EQ(mode.lastFailure()->summary, c.summary);
        EXPECT_EQ(mode.lastFailure()->preservedInput, c.company.office.rawValue);
        EXPECT_EQ(mode.lastFailure()->severity, FailureSeverity::blocked);
        EXPECT_EQ(mode.lastFailure()->recoveryAction, "Choose one of your companies instead.");
        EXPECT_EQ(mode.lens()->name, "Cobbleton Works");  // the lens in force stays
    }
    int notices = 0;
    auto s = mode.subscribe([&](const CompanyModeState&) { ++notices; });
    mode.enter(company("homeOffice", "Home"), at);
    mode.enter(company("homeOffice", "Home"), at);
    // Subscribing itself sends no notice, so the two refusals alone make 2. The second is
    // announced although its content matches the first, or a user trying again would see no
    // response.
    EXPECT_EQ(notices, 2);  // a fresh failure each time

    mode.enter(company("acme", "Acme", true), at);  // archived companies may be entered
    EXPECT_FALSE(mode.lastFailure());
    mode.leave();
    EXPECT_FALSE(mode.isInside());
}

TEST_F(ModeFixture, ReconcileFollowsRenamesAndEndsForArchivedOrMissingCompanies) {
    mode.reconcile(OfficeDirectory::builtInsOnly());  // outside: nothing happens
    EXPECT_FALSE(mode.lastFailure());

    mode.enter(company("acme", "Acme"), at);
    int notices = 0;
    auto s = mode.subscribe([&](const CompanyModeState&) { ++notices; });
    mode.reconcile(OfficeDirectory({company("acme", "Acme")}, {}, {}));
    // A directory that leaves the company as it was must not notify. Only a real difference, such
    // as the new name and role below, alters the lens.
    EXPECT_EQ(notices, 0);
    auto renamed = company("acme", "Acme Works");
    renamed.role = "Chair";
    mode.reconcile(OfficeDirectory({renamed}, {}, {}));
    EXPECT_EQ(mode.lens()->name, "Acme Works");
    EXPECT_EQ(mode.lens()->role, "Chair");
    // Following a rename is not a new entry: the time of entering is carried over.
    EXPECT_EQ(mode.lens()->enteredAt, at);
    EXPECT_FALSE(mode.lastFailure());

    // Renamed and archived in one step: the sentence uses the directory's name, "Acme Ltd", not
    // the "Acme Works" the lens still held. The mode ends with a notice from the system, not a
    // blocked action of the user's.
    mode.reconcile(OfficeDirectory({company("acme", "Acme Ltd", true)}, {}, {}));
    EXPECT_FALSE(mode.isInside());
    EXPECT_EQ(mode.lastFailure()->summary, "You have left Acme Ltd — it was archived.");
    EXPECT_EQ(mode.lastFailure()->severity, FailureSeverity::notice);
    EXPECT_EQ(mode.lastFailure()->actor, OrvelActor::system());
    EXPECT_EQ(mode.lastFailure()->recoveryAction, "Nothing to undo. Companies › Company builder is where you go back in.");

    mode.enter(company("acme", "Acme"), at);
    // Here the company is missing altogether, so the directory has no name to offer and the
    // sentence uses the one in the lens.
    mode.reconcile(OfficeDirectory::builtInsOnly());
    EXPECT_EQ(mode.lastFailure()->summary, "You are no longer inside Acme.");
    EXPECT_EQ(mode.lastFailure()->occurredAt, clock->now());
}

}  // namespace
}  // namespace orvel::testing
