/*
 * Checks what the companies page, the add and edit sheet and the office name field show and do.
 * The page tests fill a directory and a mode by hand and read what presentCompanies returns. The
 * sheet tests follow a longer path: a session holds the draft, confirm hands the change to the
 * model, the model saves it through an executor, and the answer goes back to the session, which
 * says whether the sheet may close. The settings store can be told to fail writes, and the
 * executor decides whether the answer comes at once or later.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelUI/Companies/CompaniesPresenter.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InlineExecutor.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// Takes role before purpose, while Company's own initialiser wants purpose before role. Both are
// strings, so a swap would compile unnoticed.
Company company(const char* office, const char* name, Sensitivity s, std::optional<Significance> w,
                const char* role = "", const char* purpose = "", bool archived = false) {
    return Company{Office(office), name, purpose, role, s, w, archived};
}

std::vector<std::string> labels(const CompanyRowState& row) {
    std::vector<std::string> out;
    for (const auto& b : row.buttons) out.push_back(b.label);
    return out;
}

TEST(CompaniesScreen, RowsChipsAndButtons) {
    CompanyModelState companies;
    companies.directory.companies = {
        company("acme", "Acme", Sensitivity::restricted, Significance::defining, "Founder", "Rockets"),
        company("beta", "Beta", Sensitivity::general, std::nullopt),
        company("gamma", "Gamma", Sensitivity::confidential, std::nullopt, "", "", true),
    };
    // These two offices are built in, so their name and weight sit in maps beside the company
    // list. They come back under weighable, not among the companies.
    companies.directory.names[Office::homeOffice()] = "The Den";
    companies.directory.standings[Office::kivara()] = Significance::backBurner;
    CompanyModeState mode;
    mode.lens = CompanyLens{Office("acme"), "Acme", "Founder", at("2026-12-16T09:00:00Z")};

    const auto screen = presentCompanies(companies, mode);
    ASSERT_EQ(screen.companies.size(), 2u);
    const auto& acme = screen.companies[0];
    EXPECT_EQ(acme.sensitivity, (ChipState{"Restricted", PaletteToken::vital, false}));
    EXPECT_EQ(acme.role, (ChipState{"Founder", PaletteToken::textSecondary, false}));
    EXPECT_EQ(acme.weight, (ChipState{"Defining", PaletteToken::gold, false}));
    EXPECT_EQ(acme.purpose, "Rockets");
    EXPECT_EQ(acme.idLine, "id acme · fixed, and what every record here points at");
    EXPECT_EQ(labels(acme), (std::vector<std::string>{"Leave", "Edit", "Archive"}));
    const auto& beta = screen.companies[1];
    EXPECT_EQ(beta.sensitivity.color, PaletteToken::caution);
    // Empty role and purpose strings become absent values, so the row has no blank chip. A missing
    // weight is different: it gets a chip that says so.
    EXPECT_FALSE(beta.role);
    EXPECT_FALSE(beta.purpose);
    EXPECT_EQ(beta.weight, (ChipState{"Weight not said", PaletteToken::textSecondary, false}));
    EXPECT_EQ(labels(beta), (std::vector<std::string>{"Enter", "Edit", "Archive"}));
    ASSERT_EQ(screen.archived.size(), 1u);
    EXPECT_EQ(labels(screen.archived[0]), std::vector<std::string>{"Restore"});

    ASSERT_EQ(screen.weighable.size(), 2u);
    EXPECT_EQ(screen.weighable[0].office, Office::homeOffice());
    EXPECT_EQ(screen.weighable[0].current, "The Den");
    EXPECT_EQ(screen.weighable[0].placeholder, "Home Office");
    EXPECT_EQ(screen.weighable[0].weightSentence, "How much it matters is not stated.");
    EXPECT_EQ(companyWeightChoices()[screen.weighable[0].weightChoice].label, "Not said");
    // Kivara has a weight but no entry in names, so its current name is empty. The Home Office is
    // the reverse, with a name and no weight.
    EXPECT_EQ(screen.weighable[1].current, "");
    EXPECT_EQ(companyWeightChoices()[screen.weighable[1].weightChoice].label, "Back burner");

    // Built-in rows keep their own names whatever the owner called them.
    ASSERT_EQ(screen.builtIn.size(), 4u);
    EXPECT_EQ(screen.builtIn[1].name, "Home Office");
    EXPECT_EQ(screen.builtIn[1].description, "Personal, not corporate.");
    EXPECT_EQ(screen.builtIn[3].idLine, "id sharedExecutiveRecords");
    EXPECT_FALSE(screen.editFailure);
    EXPECT_FALSE(screen.modeFailure);
}

TEST(CompaniesScreen, EmptyAndAllArchivedAndBanners) {
    CompanyModelState companies;
    const auto empty = presentCompanies(companies, {});
    EXPECT_TRUE(empty.companies.empty());
    EXPECT_TRUE(empty.archived.empty());

    companies.directory.companies = {company("acme", "Acme", Sensitivity::general, std::nullopt, "", "", true)};
    // The directory and the mode each carry a failure of their own and get separate banners. The
    // one built without a severity shows in the alarm tone, the degraded one as a caution.
    companies.lastFailure = OrvelFailure{.summary = "Taken.", .detail = "Nothing was changed."};
    CompanyModeState mode;
    mode.lastFailure = OrvelFailure{.severity = FailureSeverity::degraded, .summary = "Left Acme."};
    const auto screen = presentCompanies(companies, mode);
    EXPECT_TRUE(screen.companies.empty());
    EXPECT_EQ(screen.archived.size(), 1u);
    EXPECT_EQ(screen.editFailure, (CompaniesBanner{"exclamationmark.octagon.fill", "Taken.", "Nothing was changed.",
                                                   PaletteToken::alarm}));
    EXPECT_EQ(screen.modeFailure->tone, PaletteToken::caution);
    EXPECT_EQ(screen.modeFailure->symbol, "rectangle.portrait.and.arrow.right");
}

// Confirms and hears the answer as the sheet does: true when it may close.
bool confirmed(CompanySheetSession& sheet, CompanyModel& model) {
    // Stays empty if the model has not answered by the time confirm returns. The fixture's
    // InlineExecutor runs the work at once, so an answer is there; with a delayed executor this
    // helper would return false.
    std::optional<bool> kept;
    if (!sheet.confirm(model, [&](bool k) { kept = k; })) return false;
    return kept && sheet.answer(*kept, model);
}

// Members are initialised in the order they are declared. The initialiser of model uses settings
// and inlineExecutor, and its callback writes to journal, so moving model above them would hand it
// pointers that are not built yet.
struct SheetFixture : ::testing::Test {
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::vector<OrvelEvent> journal;
    std::shared_ptr<InlineExecutor> inlineExecutor = std::make_shared<InlineExecutor>();
    CompanyModel model{std::make_shared<CompanyStore>(settings), [this](const OrvelEvent& e) { journal.push_back(e); },
                       [](const OfficeDirectory&) {}, std::make_shared<FixedClock>(), inlineExecutor};
};

TEST_F(SheetFixture, AddSheetPreviewAndEnabling) {
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    CompanySheetSession sheet;
    EXPECT_EQ(sheet.draft, CompanyDraft{});
    EXPECT_EQ(sheet.draft.sensitivity, Sensitivity::confidential);
    struct Case {
        const char* name;
        const char* idLine;
        bool enabled;
    };
    // Acme was added above and holds the id acme, so the same name previews acme2. A name with no
    // usable characters, such as !!!, falls back to company, and white space alone leaves the
    // button off.
    const Case cases[] = {
        {"  \n ", "The id is made from the name, and never changes afterwards.", false},
        {"Acme", "id will be acme2 — and will never change.", true},
        {"!!!", "id will be company — and will never change.", true},
    };
    for (const auto& c : cases) {
        sheet.draft.name = c.name;
        const auto shown = sheet.present(model.directory());
        EXPECT_EQ(shown.idLine, c.idLine) << c.name;
        EXPECT_EQ(shown.confirmEnabled, c.enabled) << c.name;
        EXPECT_EQ(shown.title, "Add a company");
        EXPECT_EQ(shown.confirmLabel, "Create");
    }
    sheet.draft.sensitivity = Sensitivity::restricted;
    EXPECT_EQ(sheet.present(model.directory()).sensitivityText, "Stays on this device. No cloud model will ever see it.");
    sheet.draft.significance = std::nullopt;
    EXPECT_EQ(sheet.present(model.directory()).weightText.substr(0, 33), "Nothing is assumed from silence. ");

    sheet.draft.name = "Acme";
    EXPECT_TRUE(confirmed(sheet, model));
    EXPECT_EQ(model.directory().companies.back().office, Office("acme2"));
}

TEST_F(SheetFixture, ARefusedOrUnsavedChangeKeepsTheSheetOpen) {
    CompanySheetSession add;
    add.draft.name = "Home";
    add.draft.purpose = "Mine";
    model.add("Acme", "", "", Sensitivity::general, std::nullopt);
    // Set after Acme was saved, so the store holds one company and the next write is the one that
    // fails.
    settings->failWrites = true;
    add.draft.name = "Beta";
    EXPECT_FALSE(confirmed(add, model));
    EXPECT_EQ(add.draft.name, "Beta");
    EXPECT_EQ(add.draft.purpose, "Mine");
    ASSERT_TRUE(add.present(model.directory()).failure);
    // Nothing unsaved is on screen, so the id it will get has not moved on.
    EXPECT_EQ(model.directory().companies.size(), 1u);
    EXPECT_EQ(add.present(model.directory()).idLine, "id will be beta — and will never change.");
    settings->failWrites = false;
    EXPECT_TRUE(confirmed(add, model));
    EXPECT_FALSE(add.present(model.directory()).failure);
    // The retry saved one company, under the first id, journaled once.
    ASSERT_EQ(model.directory().companies.size(), 2u);
    EXPECT_EQ(model.directory().companies.back().office, Office("beta"));
    // A second store over the same settings reads what was written, not what the model holds in
    // memory.
    EXPECT_EQ(CompanyStore(settings).load().companies.size(), 2u);
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const OrvelEvent& e) {
                                return e.audit && e.audit->action == "company.create" && e.office == Office("beta");
                            }),
              1);

    // The edit sheet keeps the office whatever the name becomes.
    CompanySheetSession edit(model.directory().companies[0]);
    EXPECT_EQ(edit.present(model.directory()).title, "Edit Acme");
    edit.draft.name = "Acme Rockets";
    EXPECT_EQ(edit.present(model.directory()).idLine, "id acme — unchanged by anything on this sheet.");
    EXPECT_TRUE(confirmed(edit, model));
    EXPECT_EQ(model.directory().company(Office("acme"))->name, "Acme Rockets");
}

TEST(CompaniesScreen, ARefusalStandsInTheRowOfWhatItWasAbout) {
    CompanyModelState companies;
    companies.directory.companies = {company("acme", "Acme", Sensitivity::general, std::nullopt)};
    companies.lastFailure = OrvelFailure{.summary = "Orvel could not save the change to your companies.",
                                         .recoveryAction = "Check that Orvel's settings folder can be written, then "
                                                           "make the change again."};
    const std::string said = "Orvel could not save the change to your companies. Check that Orvel's settings folder "
                             "can be written, then make the change again.";
    // The failed office picks the place. For acme the text goes to companies[0]; for Kivara it
    // goes to weighable[1], since weighable[0] is the Home Office. The page banner stays empty in
    // both passes, so the failure is not shown twice.
    for (const auto& about : {Office("acme"), Office::kivara()}) {
        companies.failedOffice = about;
        const auto screen = presentCompanies(companies, CompanyModeState{});
        EXPECT_FALSE(screen.editFailure) << about.rawValue;
        EXPECT_EQ(screen.companies[0].failure, about == Office("acme") ? std::optional(said) : std::nullopt);
        EXPECT_EQ(screen.weighable[1].failure, about == Office::kivara() ? std::optional(said) : std::nullopt);
        EXPECT_FALSE(screen.weighable[0].failure);
    }
    // With no row of its own, it is the banner.
    companies.failedOffice.reset();
    EXPECT_TRUE(presentCompanies(companies, CompanyModeState{}).editFailure);
}

TEST(CompanySheet, CreateIsOffWhileTheAddIsSavedAndClosesOnceItLanded) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    // Holds the save until runAll, which lets the test look at the sheet between pressing Create
    // and hearing the answer.
    auto executor = std::make_shared<ManualExecutor>();
    CompanyModel model{std::make_shared<CompanyStore>(settings), [](const OrvelEvent&) {},
                       [](const OfficeDirectory&) {}, std::make_shared<FixedClock>(), executor};
    CompanySheetSession add;
    add.draft.name = "Acme";
    std::vector<bool> closed;
    auto answered = [&](bool kept) { closed.push_back(add.answer(kept, model)); };
    EXPECT_TRUE(add.confirm(model, answered));
    // A pending save turns the button off and makes a second confirm return false. Without that,
    // two presses could add two companies.
    EXPECT_FALSE(add.present(model.directory()).confirmEnabled);
    EXPECT_FALSE(add.confirm(model, answered)) << "a second press hands nothing on";
    EXPECT_TRUE(closed.empty());
    executor->runAll();
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(model.companies().size(), 1u);

    CompanySheetSession refused;
    refused.draft.name = "Beta";
    settings->failWrites = true;
    closed.clear();
    // The callback holds refused by reference and runs inside runAll, so the session must outlive
    // that call.
    EXPECT_TRUE(refused.confirm(model, [&](bool kept) { closed.push_back(refused.answer(kept, model)); }));
    executor->runAll();
    EXPECT_EQ(closed, std::vector<bool>{false});
    const auto shown = refused.present(model.directory());
    EXPECT_EQ(shown.failure, "Orvel could not save the change to your companies. Check that Orvel's settings folder "
                             "can be written, then make the change again.");
    EXPECT_TRUE(shown.confirmEnabled) << "the owner may try again";
}

TEST(OfficeNameField, CommitsOncePerText) {
    struct Case {
        const char* typed;
        // The outer optional says whether there is anything to commit, and the inner one carries
        // the new name. Leaving Kin as Kin gives an empty outer value; clearing the field gives a
        // full outer value with an empty inner one, which asks for the name to be removed.
        std::optional<std::optional<std::string>> commit;
    };
    const Case cases[] = {
        {"  The Den  ", std::optional<std::string>{"The Den"}},
        {"", std::optional<std::string>{}},  // clearing goes back to the fallback name
        {"Kin", std::nullopt},               // unchanged
    };
    for (const auto& c : cases) {
        OfficeNameDraft field("Kin");
        field.text = c.typed;
        EXPECT_EQ(field.commit(), c.commit) << c.typed;
    }

    // Return, then the field loses focus before the rename has come back.
    OfficeNameDraft field("");
    field.text = "The Den";
    EXPECT_TRUE(field.commit());
    // The field remembers the text it last handed on, so losing focus after Return does not send
    // the same rename twice.
    EXPECT_FALSE(field.commit());
    // The second argument says whether the field has focus. The new name now equals the text, so
    // there is still nothing to commit.
    field.currentChanged("The Den", true);
    EXPECT_FALSE(field.commit());
    // Renamed elsewhere, then typed back: a fresh commit.
    field.currentChanged("Elsewhere", true);
    EXPECT_EQ(field.text, "The Den");  // typing stays while focused
    // The text is the same as at the first commit, but the current name is now Elsewhere. The
    // earlier commit must not suppress this one, or the owner could not change the name back.
    EXPECT_TRUE(field.commit());
    // Without focus nobody is typing, so the field takes the new name and drops its own text.
    field.currentChanged("Lodge", false);
    EXPECT_EQ(field.text, "Lodge");

    // A rename the settings did not keep can be tried again with the same text.
    OfficeNameDraft retried("Kin");
    retried.text = "The Den";
    EXPECT_TRUE(retried.commit());
    // Forgets the text that was handed on. Without this call the next commit would look like a
    // repeat and return nothing.
    retried.notKept();
    EXPECT_EQ(retried.commit(), std::optional<std::optional<std::string>>(std::optional<std::string>("The Den")));
}

}  // namespace
}  // namespace orvel::testing
