// The setup reading and card, Vault sync and Vault export.

#include <gtest/gtest.h>

#include "OrvelUI/Setup/SetupCard.h"
#include "OrvelUI/Setup/SetupReading.h"
#include "OrvelUI/Setup/SyncSettingsModel.h"
#include "OrvelUI/Setup/VaultExportModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/SplitExecutor.h"
#include "tests/OrvelUI/Setup/SetupTestSupport.h"

namespace orvel::testing {
namespace {

// ---- sync ----

TEST(SyncSettingsTest, TheRequestAndTheLastReportSurviveARelaunch) {
    // One store, clock and executor serve both models below, so whatever the second model knows at
    // its start can only have come through the settings store.
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    auto executor = std::make_shared<ManualExecutor>();
    SettingsJournalSpy journal;
    {
        // The inner scope ends this model before the next one is built, which stands in for
        // quitting the app.
        SyncSettingsModel model(settings, journal.recorder(), clock, executor);
        // Setting the value it already has must queue no work and journal nothing, so a repeated
        // toggle leaves no false audit entry.
        model.setEnabled(false);  // what it already is
        EXPECT_EQ(executor->pending(), 0u);
        EXPECT_TRUE(journal.events.empty());
        model.setEnabled(true);
        executor->runAll();
        EXPECT_TRUE(SyncSettingsModel::isRequested(*settings));
        EXPECT_EQ(journal.last().audit->action, "vault.sync.set");
        EXPECT_EQ(journal.last().audit->result, "on");
        model.noteActive(false, std::string(SyncSettingsModel::noSyncReason));
        // Mirroring is set to true with a problem so that the relaunch has something to lose: the
        // new model must start at false with no problem, unlike the request and the reason, which
        // are kept.
        model.noteMirroring(true, "a problem");
    }
    // The model is already gone here, so work it left in the queue has to finish without it.
    executor->runAll();
    SyncSettingsModel relaunched(settings, journal.recorder(), clock, executor);
    EXPECT_TRUE(relaunched.state().isEnabled);
    EXPECT_FALSE(relaunched.state().isActive);
    EXPECT_EQ(relaunched.state().lastReason, "This build has no sync between devices.");
    EXPECT_FALSE(relaunched.state().isMirroring);
    EXPECT_FALSE(relaunched.state().mirroringProblem);
    // A missing reason removes the stored key instead of leaving the old sentence behind for the
    // next launch.
    relaunched.noteActive(false, std::nullopt);
    executor->runAll();
    EXPECT_FALSE(settings->contains(SyncSettingsModel::lastReasonKey));
}

// ---- export ----

class ScriptedPicking final : public FilePicking {
public:
    // Empty means the owner cancelled the dialog.
    std::optional<std::filesystem::path> answer;
    std::optional<Request> lastRequest;
    std::vector<std::filesystem::path> revealed;

    void chooseFileToRead(const Request&, Answer a) override { a(std::nullopt); }
    // Answers before it returns, so after chooseAndExport the only thing still outstanding is the
    // work queued on the executor.
    void chooseDestination(const Request& request, Answer a) override {
        lastRequest = request;
        a(answer);
    }
    bool opens = true;  // whether a file manager or the folder opened
    // The item is recorded even when opens is false, so a test can tell a reveal that failed from
    // one that was never asked for.
    bool reveal(const std::filesystem::path& item) override {
        revealed.push_back(item);
        return opens;
    }
};

TEST(VaultExportTest, OutcomesJournalSuggestedNameAndReveal) {
    auto picking = std::make_shared<ScriptedPicking>();
    auto executor = std::make_shared<ManualExecutor>();
    SettingsJournalSpy journal;
    // The writer lambda captures this by reference, so flipping it later changes how the next
    // export ends without building a new model.
    bool fail = false;
    const Calendar calendar("Pacific/Auckland");
    VaultExportModel model(
        [&](const std::filesystem::path&) -> std::string {
            // The model has to catch this: its text reappears inside the outcome's summary further
            // down.
            if (fail) throw std::runtime_error("No space left on device");
            return "Wrote 12 journal entries.";
        },
        journal.recorder(), picking, executor, calendar);

    // 4 January 2026 at 20:00 UTC is already the 5th in Auckland.
    const auto now = Calendar("UTC").date(2026, 1, 4, 20, 0);
    // Auckland is 13 hours ahead of UTC in January, so 20:00 on the 4th is 09:00 on the 5th there.
    // The date in the name follows the calendar passed in, not UTC.
    EXPECT_EQ(VaultExportModel::suggestedName(now, calendar), "Orvel Vault 2026-01-05");

    model.chooseAndExport(now);  // cancelled
    EXPECT_EQ(model.state().outcome.kind, VaultExportOutcome::Case::idle);
    // The dialog was asked for even though it was cancelled, so idle here comes from the empty
    // answer and not from a request that never happened.
    EXPECT_EQ(picking->lastRequest->title, "Export the Orvel Vault");
    // With no export written there is nothing to show, and the model must not call the picker at
    // all.
    model.reveal();
    EXPECT_TRUE(picking->revealed.empty());

    picking->answer = "/tmp/out dir/Orvel Vault 2026-01-05.json";
    model.chooseAndExport(now);
    // The destination is already chosen but the write is still queued, so the model stays not
    // ready until the executor runs.
    EXPECT_FALSE(model.state().isReady());
    model.reveal();  // still writing
    EXPECT_TRUE(picking->revealed.empty());
    executor->runAll();
    EXPECT_EQ(model.state().outcome, (VaultExportOutcome{VaultExportOutcome::Case::wrote, "Wrote 12 journal entries.",
                                                         "/tmp/out dir/Orvel Vault 2026-01-05.json"}));
    // Exactly one entry, which also shows that the cancelled attempt above journaled nothing.
    ASSERT_EQ(journal.events.size(), 1u);
    // The summary gives only the file name; the full path goes into the audit's destination,
    // checked below.
    EXPECT_EQ(journal.last().summary,
              "Exported the Vault to Orvel Vault 2026-01-05.json. Wrote 12 journal entries. The copy is unencrypted and "
              "outside Orvel from now on.");
    // The entry carries the time handed to chooseAndExport. The model is given no clock of its
    // own.
    EXPECT_EQ(journal.last().occurredAt, now);
    EXPECT_EQ(journal.last().audit->destination, "/tmp/out dir/Orvel Vault 2026-01-05.json");
    EXPECT_EQ(journal.last().audit->result, "written");
    model.reveal();
    EXPECT_EQ(picking->revealed, std::vector<std::filesystem::path>{"/tmp/out dir/Orvel Vault 2026-01-05.json"});

    fail = true;
    model.chooseAndExport(now);
    executor->runAll();
    EXPECT_EQ(model.state().outcome.summary,
              "The export did not finish: No space left on device. Nothing partial was left behind that Orvel knows "
              "about — check the folder.");
    // Still the one entry from the successful export: a failed export is reported in the outcome
    // but not journaled.
    EXPECT_EQ(journal.events.size(), 1u);
    // The earlier file was written, but the latest outcome is a failure, so reveal does nothing
    // and the count stays at one.
    model.reveal();
    EXPECT_EQ(picking->revealed.size(), 1u);
}

// Where no file manager is set up the button would do nothing at all: the
// owner is told so, with the folder to look in.
TEST(VaultExportTest, ARevealThatOpensNothingSaysSoAndNamesTheFolder) {
    auto picking = std::make_shared<ScriptedPicking>();
    auto executor = std::make_shared<ManualExecutor>();
    // The empty braces stand where the journal recorder goes, so an export has to complete without
    // one.
    VaultExportModel model([](const std::filesystem::path&) { return std::string("Wrote 3 records."); }, {}, picking,
                           executor, Calendar("UTC"));
    picking->answer = "/tmp/out dir/Orvel Vault 2026-01-05.json";
    model.chooseAndExport(Instant::fromSeconds(0));
    executor->runAll();

    picking->opens = false;
    model.reveal();
    // The sentence names the parent folder and not the file, since the folder is what the owner
    // has to find by hand.
    EXPECT_EQ(model.state().outcome.revealProblem,
              "Orvel could not open a file manager. The folder is: /tmp/out dir");
    // A failed reveal adds a problem beside the outcome and does not undo it: the export itself
    // still counts as written.
    EXPECT_EQ(model.state().outcome.kind, VaultExportOutcome::Case::wrote);
    picking->opens = true;
    model.reveal();
    EXPECT_EQ(model.state().outcome.revealProblem, "") << "said after the folder did open";

    // Brings the problem back first, so that the new export has an old message to clear.
    picking->opens = false;
    model.reveal();
    model.chooseAndExport(Instant::fromSeconds(0));
    executor->runAll();
    EXPECT_EQ(model.state().outcome.revealProblem, "") << "kept over a new export";
    // opens is still false, so this sets the problem once more, and dismiss then has both a
    // written outcome and a message to reset.
    model.reveal();
    model.dismiss();
    EXPECT_EQ(model.state().outcome, VaultExportOutcome{});
}

// ---- setup reading ----

Rule officeHoursRule() {
    const auto t = Instant::fromSeconds(1'790'000'000);
    // The window is in minutes from midnight: 540 is 9 × 60, or 9:00, and 1020 is 17 × 60, or
    // 17:00. make returns something that must be dereferenced, so new bounds here have to be ones
    // it accepts.
    return Rule{.id = RuleID("r-hours"),
                .statement = "Nothing before nine.",
                .terms = RuleTerms::officeHours(*RuleWindow::make(540, 1020)),
                .office = std::nullopt,
                .createdAt = t,
                .updatedAt = t,
                .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live())};
}

TEST(SetupReadingTest, TheSevenFindingsWithTheirProvenances) {
    const auto now = Instant::fromSeconds(1'800'000'000);
    const Calendar calendar;
    CalendarSettingsState calendarState;
    calendarState.availability = CapabilityAvailability::available();
    // Registered but not filed to an office. That is enough for the calendar step to be done, with
    // the sentence counting 1 registered and 0 filed.
    calendarState.classifications = {CalendarClassification::unclassified("Work")};
    OfficeDirectory companies;
    SetupRulesFacts rules;  // not attached
    PeopleState people;     // not connected
    SlackSettingsState slack;
    slack.hasToken = true;
    auto general = SlackConversationWatch::unwatched("C1", "general", false);
    // Built as unwatched and then switched on, because the Slack step counts the watched
    // conversations.
    general.isWatched = true;
    slack.conversations = {general};
    EmailSettingsState email;
    email.isConnected = true;
    email.hasPassword = true;
    email.username = "ann@example.org";
    email.senders = {"bob@example.org"};
    SetupNotificationsFacts notifications;  // no delivery

    const auto readiness = SetupReading::read({calendarState, companies, rules, people, slack, email, notifications},
                                              now, calendar);
    // One row for each step, in the order the reading returns them. An empty connector means the
    // finding is credited to the user instead of a connector.
    struct Expected {
        SetupStep step;
        SetupFinding::Case kind;
        std::string read;
        std::optional<std::string> connector;
    };
    const std::vector<Expected> expected{
        {SetupStep::calendar, SetupFinding::Case::done,
         "Orvel reads the calendar folders you chose. 1 calendar registered, 0 filed to an office.", "calendar"},
        {SetupStep::companies, SetupFinding::Case::notDone, "No companies on this computer.", std::nullopt},
        {SetupStep::officeHours, SetupFinding::Case::cannotTell,
         "The Vault has not opened, so Orvel has not read your rules.", std::nullopt},
        {SetupStep::people, SetupFinding::Case::cannotTell, "The Vault has not opened, so Orvel has not read your people.",
         std::nullopt},
        {SetupStep::slack, SetupFinding::Case::done, "1 conversation switched on.", "slack"},
        {SetupStep::email, SetupFinding::Case::done, "ann@example.org is connected and 1 sender is named.", "email"},
        {SetupStep::notifications, SetupFinding::Case::cannotTell,
         "Notification delivery is not wired up in this build.", "notifications"},
    };
    // Stops the test on a mismatch, because the loop below indexes states by the size of expected.
    ASSERT_EQ(readiness.states().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& s = readiness.states()[i];
        SCOPED_TRACE(std::string(rawValue(expected[i].step)));
        EXPECT_EQ(s.step(), expected[i].step);
        EXPECT_EQ(s.finding().kind(), expected[i].kind);
        EXPECT_EQ(s.read(), expected[i].read);
        EXPECT_EQ(s.provenance().capturedAt, now);
        if (expected[i].connector)
            EXPECT_EQ(*s.provenance().source.connectorID(), ConnectorID(*expected[i].connector));
        else
            EXPECT_EQ(*s.provenance().source.humanActor(), OrvelActor::user());
        // A step that could not be read carries its own sentence as the reason it is not fresh;
        // done and not-done findings are both live.
        if (expected[i].kind == SetupFinding::Case::cannotTell)
            EXPECT_EQ(*s.provenance().freshness.reason(), expected[i].read);
        else
            EXPECT_EQ(s.provenance().freshness, Freshness::live());
    }
    EXPECT_EQ(readiness.checkedAt(), now);
    // Only the four required steps count. Calendar is done, companies is not, and office hours and
    // people could not be read, giving 1 of 4 and 2. Counting the optional steps as well would
    // give 3 of 7 and 3.
    EXPECT_EQ(readiness.coverageSentence(), "1 of 4 answered. 2 Orvel could not read.");

    // The rules, attached, with and without an office-hours rule.
    rules.isAttached = true;
    // Attached with no rules is a real answer, so the sentence moves from "has not read" to the
    // default hours. The character before AM and PM is a narrow no-break space, and an ordinary
    // space would fail the comparison.
    EXPECT_EQ(SetupReading::officeHoursState(rules, now, calendar).read(),
              "No office-hours rule is in force, so Orvel is using its stated default of 8:00\u202fAM to 6:00\u202fPM.");
    // Two active companies, none weighed; then one weighed.
    companies.add(Company{.office = Office("kite"), .name = "Kite"});
    companies.add(Company{.office = Office("lark"), .name = "Lark"});
    EXPECT_EQ(SetupReading::companiesState(companies, now).read(), "2 companies on this computer, none of them weighed.");
    // Starts from an empty directory, so the total below is 2 and not 4.
    companies = OfficeDirectory();
    companies.add(Company{.office = Office("acme"), .name = "Acme", .significance = Significance::defining});
    companies.add(Company{.office = Office("kite"), .name = "Kite"});
    EXPECT_EQ(SetupReading::companiesState(companies, now).read(),
              "1 of 2 companies weighed on this computer: Acme · Defining.");
    // Mail and Slack short of done.
    email.hasPassword = false;
    // isConnected is still true; the missing password alone takes the step out of done.
    EXPECT_EQ(SetupReading::emailState(email, now).read(),
              "A mailbox is configured and its password is not in the keyring.");
    slack.hasToken = false;
    // The watched conversation is still in the state, but without a token the sentence is about
    // the token and not the count.
    EXPECT_EQ(SetupReading::slackState(slack, now).read(), "No Slack token is stored on this computer.");
}

// ---- setup card ----

TEST(SetupCardTest, ShowsWhileARequiredStepIsOpenAndTicksEveryMinute) {
    // This one object is both the timer source and, through the shared pointer below that shares
    // its ownership, the clock. Advancing it moves due ticks and the current time together.
    auto scheduler = std::make_shared<ManualScheduler>();
    int refreshes = 0;
    std::optional<SetupReading::Inputs> inputs = SetupReading::Inputs{};
    // No executor is given, so the first reading is already in the state when the constructor
    // returns.
    SetupCardModel card({.inputs = [&] { return inputs; },
                         .refreshStores = [&] { ++refreshes; },
                         .scheduler = scheduler,
                         .clock = std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                         .calendar = Calendar()});
    ASSERT_EQ(card.state().show, SetupCardState::Show::card);
    EXPECT_EQ(card.state().required.size(), 4u);
    EXPECT_EQ(card.state().optional.size(), 3u);
    const auto& calendarRow = card.state().required[0];
    EXPECT_EQ(calendarRow.symbol, "circle");
    EXPECT_EQ(calendarRow.placeLabel, "Settings › Calendars");
    EXPECT_TRUE(calendarRow.switchesOn);
    EXPECT_FALSE(card.state().optional[0].switchesOn);  // optional rows never say it
    // Index 2 is office hours. Default inputs have no rules attached, so the row says it could not
    // tell instead of showing a plain open step.
    EXPECT_TRUE(card.state().required[2].couldNotTell);
    EXPECT_EQ(SetupCard::placeLabel(SetupStep::companies), "Company builder");
    EXPECT_EQ(SetupCard::placeLabel(SetupStep::email), "Settings › Email");

    card.appeared();
    // Appearing refreshes the stores at once instead of waiting for the first minute to pass.
    EXPECT_EQ(refreshes, 1);
    const auto firstFooter = card.state().footer;
    // 59 seconds must not refresh and the 60th must, which pins the interval from both sides.
    scheduler->advance(59);
    EXPECT_EQ(refreshes, 1);
    scheduler->advance(1);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(card.tick(), scheduler->now());
    EXPECT_NE(card.state().footer, firstFooter);  // the time moved on
    card.disappeared();
    // Two more ticks would have fallen due in these 120 seconds, so an unchanged count shows that
    // disappearing stopped the timer.
    scheduler->advance(120);
    EXPECT_EQ(refreshes, 2);
    // Off screen, a reading the host asks for is dated when it is taken.
    const auto beforeFooter = card.state().footer;
    card.reread();
    EXPECT_EQ(card.tick(), scheduler->now());
    EXPECT_NE(card.state().footer, beforeFooter);

    // All four required steps done: nothing shows.
    auto& in = *inputs;
    // in refers to the value inside inputs, so it may be used only until inputs.reset() below.
    in.calendar.availability = CapabilityAvailability::available();
    in.companies.add(Company{.office = Office("acme"), .name = "Acme", .significance = Significance::substantial});
    in.rules.isAttached = true;
    in.rules.rules = {officeHoursRule()};
    card.reread();
    // People was left at its default, and one required step still open is enough to keep the card
    // up.
    EXPECT_EQ(card.state().show, SetupCardState::Show::card);  // people still open
    EXPECT_EQ(SetupReading::officeHoursState(in.rules, scheduler->now(), Calendar()).read(),
              "An office-hours rule is in force: “Nothing before nine.”");
    inputs.reset();
    card.reread();
    // Inputs that cannot be had are shown as their own state, not as the last card or as nothing.
    EXPECT_EQ(card.state().show, SetupCardState::Show::unreadable);
}

// The models' values are taken when the host asks; reading the steps from
// them runs on the executor, and a reading taken earlier than one already
// shown is dropped.
TEST(SetupCardTest, ReadsOffTheScreenThreadAndDropsAnOlderReading) {
    auto scheduler = std::make_shared<ManualScheduler>();
    // Holds a job and the continuation that delivers its result apart, so the test can decide the
    // order in which results land.
    auto executor = std::make_shared<SplitExecutor>();
    std::optional<SetupReading::Inputs> inputs = SetupReading::Inputs{};
    int taken = 0;
    SetupCardModel card({.inputs = [&] { ++taken; return inputs; },
                         .refreshStores = {},
                         .scheduler = scheduler,
                         .clock = std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                         .calendar = Calendar(),
                         .executor = executor});
    // The inputs are taken inside the constructor, before the executor has run anything; only the
    // reading of the steps is queued.
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(executor->pendingJobs(), 1u);
    EXPECT_EQ(card.state().show, SetupCardState::Show::nothing);  // nothing shows until read
    executor->runAll();
    ASSERT_EQ(card.state().show, SetupCardState::Show::card);
    EXPECT_EQ(card.state().required[1].symbol, "circle");

    // Companies weighed (reading A), then the Vault cannot be read (reading
    // B): B lands first, and A, older, is dropped when it lands after.
    inputs->companies.add(Company{.office = Office("acme"), .name = "Acme", .significance = Significance::defining});
    card.reread();
    inputs.reset();
    card.reread();
    executor->runJobsThenContinuationsNewestFirst();
    // The inputs were emptied before the last reread, so the card must end unreadable. Ending on
    // the card would mean an older reading had replaced a newer one.
    EXPECT_EQ(card.state().show, SetupCardState::Show::unreadable);
    EXPECT_EQ(executor->heldContinuations(), 0u);
}

// The models the card follows change in bursts (each one loading as the
// Vault opens): the changes while a reading is on its way are taken once,
// together, when it lands, and the card ends on the newest.
TEST(SetupCardTest, ChangesWhileAReadingIsOnItsWayAreReadOnceTogether) {
    auto scheduler = std::make_shared<ManualScheduler>();
    auto executor = std::make_shared<SplitExecutor>();
    std::optional<SetupReading::Inputs> inputs = SetupReading::Inputs{};
    int taken = 0;
    SetupCardModel card({.inputs = [&] { ++taken; return inputs; },
                         .refreshStores = {},
                         .scheduler = scheduler,
                         .clock = std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                         .calendar = Calendar(),
                         .executor = executor});
    // The constructor's reading is still queued, so these five calls and the one after the reset
    // only mark that another reading is needed; none of them takes the inputs yet.
    for (int change = 0; change < 5; ++change) card.reread();
    inputs.reset();
    card.reread();
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(executor->pendingJobs(), 1u);
    executor->runAll();
    // Six requests became one follow-up reading: 1 from the constructor plus 1 gives 2, not 7.
    EXPECT_EQ(taken, 2);
    // The follow-up takes the inputs when the first reading lands, so it sees them already reset
    // and not as they were at the first change.
    EXPECT_EQ(card.state().show, SetupCardState::Show::unreadable);

    // With nothing on its way, a change is read at once.
    inputs = SetupReading::Inputs{};
    card.reread();
    EXPECT_EQ(taken, 3);
    executor->runAll();
    EXPECT_EQ(card.state().show, SetupCardState::Show::card);
}

// Uses the reading and the presentation directly, with no card model, scheduler or executor. Only
// companies is filled in, so its step is done while the calendar is still unconnected.
TEST(SetupCardTest, ADoneStepWaitingOnTheCalendarSaysSo) {
    SetupReading::Inputs in;
    in.companies.add(Company{.office = Office("acme"), .name = "Acme", .significance = Significance::defining});
    const auto state =
        SetupCard::present(SetupReading::read(in, Instant::fromSeconds(1'800'000'000), Calendar()), Calendar());
    const auto& companies = state.required[1];
    EXPECT_EQ(companies.symbol, "checkmark.circle.fill");
    EXPECT_EQ(companies.titleTone, PaletteToken::textSecondary);
    // Waiting goes together with the done symbol and the quieter title: the step itself is
    // finished, but what it feeds depends on a calendar.
    EXPECT_TRUE(companies.waiting);
    EXPECT_FALSE(companies.switchesOn);
    // Stops here if there is no text, since the next line dereferences it.
    ASSERT_TRUE(companies.dormant);
    // Looks for the bracketed hint only, so the rest of the sentence can be reworded without
    // breaking this test.
    EXPECT_NE(companies.dormant->find("(Connect a calendar.)"), std::string::npos);
}

}  // namespace
}  // namespace orvel::testing
