/*
 * Runs the constitution, companies and office screens as real Qt widgets over models with stores
 * in memory, fixed or manual clocks and executors made for tests. A test finds child widgets by
 * object name, clicks or types, and then checks both what is shown and what reached the model or
 * the journal. Calling drawn() lets pending layout and paint events run before a changed view is
 * examined or compared with a golden image. Refused saves are switched on in the stores, which
 * lets a test follow a failure with a success on the same widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "OrvelUI/Companies/Views/CompaniesView.h"
#include "OrvelUI/Companies/Views/ConstitutionView.h"
#include "OrvelUI/Companies/Views/OfficeBoardLists.h"
#include "OrvelUI/Companies/Views/OfficeView.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryConstitution.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InlineExecutor.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

const Calendar utc("UTC", "en_US");

// Compares the whole text of every label at any depth. A hidden label counts too, since
// findChildren takes no account of visibility.
bool showsText(QWidget& w, const QString& text) {
    for (auto* l : w.findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

// Handling one event can post others, such as a layout change that asks for a repaint, so the
// queue is run more than once.
void drawn() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Starting from the shipped constitution means that whatever is not set here keeps its shipped
// value.
Constitution statedConstitution() {
    auto c = Constitution::asShipped();
    c.primeDirective = {"Build things that outlast me, and be home for dinner.",
                        "The admin, the follow-ups and the remembering."};
    c.pillars = {{"Health", "Sleep and training come first."}, {"Family", "Evenings belong to them."}};
    c.universalOrder = {{1, "Family", "Before any company."}, {2, "Health", "Before any deadline."}};
    c.virtues = {{"Calm"}, {"Candid"}, {"Kind"}};
    return c;
}

// The store is left unattached, so each test chooses when the model first sees it. clock has to
// stay above model, which takes it when it is built.
struct ConstitutionViews : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:00:00Z"));
    std::vector<OrvelEvent> journal;
    ConstitutionModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, clock};
    std::shared_ptr<InMemoryConstitution> store = std::make_shared<InMemoryConstitution>();
};

TEST_F(ConstitutionViews, UnstatedAndStatedPages) {
    views::ConstitutionView view(model, clock);
    view.resize(820, 1400);
    view.show();
    drawn();
    // No store is attached yet. The page treats that as a constitution nobody has stated, with an
    // invitation to begin, and not as a failure.
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("constitutionInvitation")));
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("sayWhatThisIsFor")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("constitutionFailure")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("primeStatement")));
    EXPECT_TRUE(showsText(view, QString::fromStdString(view.shown().sourceLine)));
    expectMatchesGolden(view, "constitution-unstated");

    // The constitution is saved before the store is attached, so attaching must read it. The view
    // is told nothing and has to follow the model by itself.
    store->save(statedConstitution());
    model.attach(store);
    drawn();
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("constitutionInvitation")));
    auto* statement = view.findChild<QLabel*>(QStringLiteral("primeStatement"));
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->text(), "Build things that outlast me, and be home for dinner.");
    expectMatchesGolden(view, "constitution-stated");
}

TEST_F(ConstitutionViews, TheEditorKeepsItsDraftsAfterAFailedSave) {
    model.attach(store);
    views::ConstitutionView view(model, clock);
    view.show();
    // Closing the editor may destroy it. A QPointer then becomes null, so the check after the good
    // save accepts an editor that is gone as well as one that is hidden.
    QPointer<views::ConstitutionEditor> editor = view.openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->findChildren<QWidget*>(QStringLiteral("draftRow")).size(), 2u);  // one order row, one pillar
    auto* statement = editor->findChild<QPlainTextEdit*>(QStringLiteral("statementField"));
    statement->setPlainText(QStringLiteral("Build things that last."));
    editor->findChild<QLineEdit*>(QStringLiteral("virtuesField"))->setText(QStringLiteral("calm, kind"));
    // The new row brings the count from 2 to 3 and is left blank; the later save still goes
    // through with it.
    editor->findChild<QPushButton*>(QStringLiteral("addOrder"))->click();
    EXPECT_EQ(editor->findChildren<QWidget*>(QStringLiteral("draftRow")).size(), 3u);

    // Just the next save fails, so pressing the same button again below succeeds with the drafts
    // as they stand.
    store->failNextSave();
    editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    drawn();
    EXPECT_TRUE(editor->isVisible());
    auto* failure = editor->findChild<QLabel*>(QStringLiteral("editorFailure"));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_TRUE(failure->text().startsWith(QStringLiteral("Orvel could not save your constitution.")));
    // The pointer was taken before the save, so the field itself must live through the failure
    // along with its text; the editor may not be rebuilt.
    EXPECT_EQ(statement->toPlainText(), "Build things that last.");
    // A correction is journalled only once the save has worked, so the refused attempt leaves no
    // event and the second leaves exactly one.
    EXPECT_TRUE(journal.empty());

    editor->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    drawn();
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(model.inForce().primeDirective.statement, "Build things that last.");
    // The field is split at the comma, so "calm, kind" becomes two virtues.
    EXPECT_EQ(model.inForce().virtues.size(), 2u);
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("primeStatement")));
}

// Members are initialised in the order they are declared. settings, clock and inlineExecutor are
// handed to companies, so they must stay above it.
struct CompaniesViews : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:00:00Z"));
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::vector<OrvelEvent> journal;
    std::shared_ptr<InlineExecutor> inlineExecutor = std::make_shared<InlineExecutor>();
    CompanyModel companies{std::make_shared<CompanyStore>(settings),
                           [this](const OrvelEvent& e) { journal.push_back(e); }, [](const OfficeDirectory&) {},
                           clock, inlineExecutor};
    CompanyModeModel mode{clock};
};

// The audit is tested before its action is read, because an event may have none. Each comparison
// adds 0 or 1 to the total.
int renames(const std::vector<OrvelEvent>& journal) {
    int n = 0;
    for (const auto& e : journal) n += e.audit && e.audit->action == "office.rename";
    return n;
}

TEST_F(CompaniesViews, ArchivedAndWeighableOffices) {
    companies.add("Acme Rockets", "Reusable boosters", "Founder", Sensitivity::restricted, Significance::defining);
    companies.add("Beta Labs", "", "", Sensitivity::general, std::nullopt);
    // The id comes from the name, with the words run together and the first one in lower case:
    // Beta Labs becomes betaLabs. An archived company keeps a row under its own header, so two
    // company rows are still expected.
    companies.archive(Office("betaLabs"));
    views::CompaniesView view(companies, mode, clock);
    view.resize(900, 1600);
    view.show();
    drawn();
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("companyRow")).size(), 2u);
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("archivedHeader")));
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("weighableRow")).size(), 2u);
    EXPECT_EQ(view.findChildren<QWidget*>(QStringLiteral("builtInRow")).size(), 4u);
    expectMatchesGolden(view, "companies");

    // Enter turns into Leave for that company.
    view.findChild<QPushButton*>(QStringLiteral("rowEnter"))->click();
    drawn();
    // The button in the row changes the shared mode model, and the row then offers Leave, so both
    // ends are checked.
    EXPECT_EQ(mode.lens()->office, Office("acmeRockets"));
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("rowLeave")));

    // Weighing the family office goes through the model and shows its sentence.
    auto pickers = view.findChildren<QComboBox*>(QStringLiteral("weightPicker"));
    ASSERT_EQ(pickers.size(), 2u);
    // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
    // user. The signal is therefore sent by hand, after the index, so that the picker already
    // shows the new value when it is handled.
    pickers[1]->setCurrentIndex(2);
    Q_EMIT pickers[1]->activated(2);
    EXPECT_EQ(companies.directory().significance(Office::kivara()), Significance::substantial);

    // Return and then leaving the field renames once.
    auto names = view.findChildren<QLineEdit*>(QStringLiteral("officeName"));
    ASSERT_EQ(names.size(), 2u);
    // The field needs focus now so that clearing it later counts as leaving the field.
    names[0]->setFocus();
    names[0]->setText(QString());
    // The spaces around the name are typed on purpose: the office must end up as "The Den" without
    // them.
    QTest::keyClicks(names[0], QStringLiteral("  The Den "));
    QTest::keyClick(names[0], Qt::Key_Return);
    names[0]->clearFocus();
    drawn();
    EXPECT_EQ(companies.directory().name(Office::homeOffice()), "The Den");
    // Pressing Return and losing focus can both end an edit in a line edit. The second finds the
    // name already stored and must not journal another rename.
    EXPECT_EQ(renames(journal), 1);
}

TEST_F(CompaniesViews, TheSheetStaysOpenOnARefusedAdd) {
    companies.add("Acme", "", "", Sensitivity::general, std::nullopt);
    views::CompaniesView view(companies, mode, clock);
    view.show();
    QPointer<views::CompanySheet> sheet = view.openAddSheet();
    auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    // With no name there is nothing to make an id from, so the sheet cannot be confirmed yet.
    EXPECT_FALSE(confirm->isEnabled());
    sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Beta"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("idLine"))->text(), "id will be beta — and will never change.");
    // This flag stays on until it is cleared, unlike failNextSave on the constitution store, so it
    // has to be switched off before the second attempt.
    settings->failWrites = true;
    confirm->click();
    drawn();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("sheetFailure"))->isVisible());
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->text(), "Beta");
    settings->failWrites = false;
    // The name is still in the field, so a second press is enough to add the company.
    confirm->click();
    drawn();
    EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
    EXPECT_TRUE(companies.directory().isCompany(Office("beta")));
}

TEST_F(CompaniesViews, ARefusedWeighingIsSaidInItsCardAndThePickerShowsWhatWasKept) {
    views::CompaniesView view(companies, mode, clock);
    view.resize(900, 1600);
    view.show();
    drawn();
    settings->failWrites = true;
    auto pickers = view.findChildren<QComboBox*>(QStringLiteral("weightPicker"));
    ASSERT_EQ(pickers.size(), 2u);
    pickers[1]->setCurrentIndex(2);
    Q_EMIT pickers[1]->activated(2);
    drawn();
    // The test had moved the picker to 2. Since the write was refused, it must go back to the
    // weight the model still holds instead of showing one that was never saved.
    EXPECT_EQ(pickers[1]->currentIndex(), 0);
    auto cards = view.findChildren<QWidget*>(QStringLiteral("weighableRow"));
    ASSERT_EQ(cards.size(), 2u);
    auto* said = cards[1]->findChild<QLabel*>(QStringLiteral("officeFailure"));
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isVisible());
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("Orvel could not save the change to your companies.")));
    // Each card has its own failure label. The one in the first card exists too but must stay
    // hidden, because that office was not touched.
    EXPECT_FALSE(cards[0]->findChild<QLabel*>(QStringLiteral("officeFailure"))->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("companyFailure"))) << "said beside the picker, not above";
}

// The refusal wraps below the form and the sheet grows to hold it: no field
// gives up height to it, and no line of it is cut.
TEST_F(CompaniesViews, TheSheetKeepsItsFormWholeWhenItSaysARefusal) {
    views::CompaniesView view(companies, mode, clock);
    view.show();
    QPointer<views::CompanySheet> sheet = view.openAddSheet();
    sheet->show();
    sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("Quokka Works"));
    sheet->findChild<QLineEdit*>(QStringLiteral("purposeField"))->setText(QStringLiteral("Wildlife tours"));
    sheet->findChild<QLineEdit*>(QStringLiteral("roleField"))->setText(QStringLiteral("Founder"));
    drawn();
    // The height is taken once the filled form is laid out, so any growth measured later comes
    // from the refusal.
    const int before = sheet->height();
    settings->failWrites = true;
    sheet->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    drawn();

    auto* failure = sheet->findChild<QLabel*>(QStringLiteral("sheetFailure"));
    ASSERT_TRUE(failure->isVisible());
    // heightForWidth gives the height the wrapped text needs at the label's present width, so a
    // smaller label would cut off a line.
    EXPECT_GE(failure->height(), failure->heightForWidth(failure->width())) << "every line of the refusal shows";
    // The size hint serves as the lower limit for each input. A sheet that kept its height and
    // squeezed the fields to make room for the message would fail here.
    for (auto* field : sheet->findChildren<QLineEdit*>())
        EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
    for (auto* picker : sheet->findChildren<QComboBox*>())
        EXPECT_GE(picker->height(), picker->sizeHint().height()) << picker->objectName().toStdString();
    EXPECT_GT(sheet->height(), before);
    // A picture is written only when the variable is set and not empty. It is for looking at and
    // is not compared with anything.
    if (const char* dir = std::getenv("ORVEL_KEEP_SCREENSHOTS"); dir && *dir)
        sheet->grab().save(QString::fromUtf8(dir) + QStringLiteral("/company-sheet-refused.png"));
}

AgentJob boardJob(const char* label, JobState state, OfficeZone zone, const char* model,
                  std::optional<std::int64_t> cost = std::nullopt) {
    AgentJob j;
    j.label = label;
    j.reason = "Asked from the Today screen.";
    j.state = state;
    j.zone = zone;
    j.office = Office::chiefOfStaff();
    j.authorityTier = AuthorityTier::observe;
    j.modelOrTool = model;
    j.estimatedCostMinorUnits = cost;
    return j;
}

TEST(OfficeViews, TheBoardWithJobsPollsOnlyWhileShown) {
    auto executor = std::make_shared<ManualExecutor>();
    auto scheduler = std::make_shared<ManualScheduler>(at("2026-12-16T09:41:07Z"));
    OfficeModel board(executor, scheduler, scheduler);
    // 1234 is in minor units and appears as $12.34 in the provenance line. The scheduler is passed
    // twice because it supplies both the current time and the timers.
    SpendModel spend([] { return SpendFigures{.spentTodayMinorUnits = 1234}; }, executor, scheduler, scheduler);
    class Jobs final : public JobRepository {
    public:
        std::vector<AgentJob> jobs() override {
            return {boardJob("Draft the reply to Ana", JobState::running, OfficeZone::chiefOfStaff, "Claude"),
                    boardJob("Summarise the board pack", JobState::succeeded, OfficeZone::companyDesk, "Local model", 42),
                    boardJob("Book the venue", JobState::waitingOnApproval, OfficeZone::inboxApprovals, "Calendar")};
        }
        std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
        void save(const AgentJob&) override {}
    };
    board.attach(std::make_shared<Jobs>());

    auto view = std::make_unique<views::OfficeView>(
        views::OfficeView::Wiring{.board = board, .spend = spend, .offices = {}, .calendar = utc});
    view->resize(760, 1500);
    // A repository is already attached, but nothing has been read from it before the view is first
    // shown.
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("boardNotAttached")));
    view->show();
    EXPECT_TRUE(board.isPolling());
    // Showing this view starts the board's polling and not that of spend, yet the spend figure
    // still reaches the provenance line below.
    EXPECT_FALSE(spend.isPolling());
    executor->runAll();
    drawn();
    ASSERT_TRUE(view->jobs()->isVisible());
    EXPECT_EQ(view->jobs()->model()->rowCount(), 3);
    // Every zone gets a cell, also those without work: the three jobs fill three zones and seven
    // cells are expected.
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("zoneCell")).size(), 7u);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("provenanceLine"))->text().toStdString(),
              "Read from the live job board as of 9:41:07\u202FAM — 3 jobs. Today's spend is $12.34, counted by the "
              "router and read at 9:41\u202FAM.");
    expectMatchesGolden(*view, "office-board");

    view->hide();
    EXPECT_FALSE(board.isPolling());
    view->show();
    EXPECT_TRUE(board.isPolling());
    // The view is destroyed while it is shown, and the board outlives it. The view must stop the
    // polling itself, or a timer would be left on the scheduler.
    view.reset();
    EXPECT_FALSE(board.isPolling());
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
}

// Ten thousand jobs under way are one item view of cards and a short list
// per zone, not a widget per job; a poll that finds one more keeps the
// cards where the owner scrolled them.
TEST(OfficeViews, TenThousandJobsAreOneItemViewThatKeepsItsPlace) {
    auto executor = std::make_shared<ManualExecutor>();
    auto scheduler = std::make_shared<ManualScheduler>(at("2026-12-16T09:41:07Z"));
    OfficeModel board(executor, scheduler, scheduler);
    SpendModel spend([] { return SpendFigures{.spentTodayMinorUnits = 1234}; }, executor, scheduler, scheduler);
    class Jobs final : public JobRepository {
    public:
        std::vector<AgentJob> list;
        std::vector<AgentJob> jobs() override { return list; }
        std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
        void save(const AgentJob&) override {}
    };
    const OfficeZone zones[] = {OfficeZone::chiefOfStaff, OfficeZone::companyDesk, OfficeZone::inboxApprovals};
    auto jobs = std::make_shared<Jobs>();
    // i % 3 deals the jobs out over the three zones in turn, giving 3,334, 3,333 and 3,333.
    for (int i = 0; i < 10'000; ++i) {
        const auto label = "Draft reply " + std::to_string(i);
        jobs->list.push_back(boardJob(label.c_str(), JobState::running, zones[i % 3], "Claude"));
    }
    board.attach(jobs);

    auto view = std::make_unique<views::OfficeView>(
        views::OfficeView::Wiring{.board = board, .spend = spend, .offices = {}, .calendar = utc});
    view->resize(760, 1000);
    view->show();
    executor->runAll();
    drawn();
    auto* list = view->jobs();
    ASSERT_EQ(list->model()->rowCount(), 10'000);
    // One widget per job would make more than ten thousand, so this limit holds only while the
    // rows are painted by the lists.
    EXPECT_LT(view->findChildren<QWidget*>().size(), 300);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("zoneCell")).size(), 7u);
    std::size_t zoneRows = 0;
    // The rows of all zone lists are added up. A sum of 10,000 means that no job is dropped for
    // being too far down and none is counted twice.
    for (auto* zone : view->findChildren<views::FittedListView*>(QStringLiteral("zoneJobs")))
        zoneRows += static_cast<std::size_t>(zone->model()->rowCount());
    EXPECT_EQ(zoneRows, 10'000u);

    auto* scroll = list->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100'000);
    // This is far from the top, so a rebuilt list that sent the view back to 0 would be noticed.
    scroll->setValue(200'000);
    drawn();
    // The extra job goes at the end, and the refresh with runAll takes the place of a timed poll.
    // The row count must grow by one while the scroll value stays the same.
    jobs->list.push_back(boardJob("One more", JobState::queued, OfficeZone::chiefOfStaff, "Claude"));
    board.refresh();
    executor->runAll();
    drawn();
    EXPECT_EQ(list->model()->rowCount(), 10'001);
    EXPECT_EQ(scroll->value(), 200'000);
    board.stop();
}

}  // namespace
}  // namespace orvel::testing
