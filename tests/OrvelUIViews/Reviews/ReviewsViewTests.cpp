/*
 * Drives the approvals, noticing, tomorrow and weekly review pages through their real models, with
 * in-memory stores and a fixed clock behind them. Work a model starts waits on a manual executor
 * until runAll, so a test can look at a page between the press and the result; drawn then lets Qt
 * lay out and paint what landed. The checks read the view's presented state, its named child
 * widgets, its list models and the stores. Several compare widget pointers and scroll positions
 * before and after a reload, to show that a page is updated in place and not built again.
 */
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelUI/Reviews/Views/ApprovalsView.h"
#include "OrvelUI/Reviews/Views/NoticingView.h"
#include "OrvelUI/Reviews/Views/ProposalList.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Reviews/Views/TomorrowView.h"
#include "OrvelUI/Reviews/Views/WeeklyReviewView.h"
#include "OrvelUI/Reviews/Views/WeeklyRowLists.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FakeCalendarReading.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryRules.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/ReviewSamples.h"

namespace orvel::testing {
namespace {

// A fixed zone and locale keep day boundaries, weekday names and the golden images the same on any
// machine.
const Calendar utc("UTC", "en_US");

// Searches the whole widget tree, hidden labels included. Text painted by a list delegate is not a
// QLabel and so is not found, which the tests with long lists rely on.
QStringList labelTexts(QWidget& w) {
    QStringList out;
    for (auto* l : w.findChildren<QLabel*>()) out << l->text();
    return out;
}

// Matches a label's entire text, not a part of it, so quotation marks and punctuation must be
// given too.
bool showsText(QWidget& w, const QString& text) { return labelTexts(w).contains(text); }

// Widgets added to a shown page appear on the next turn of the event loop.
void drawn() {
    // Handling one round of events can post more, such as a layout request followed by a paint, so
    // a single pass may stop short.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Presses a card's button where the delegate draws it.
void pressButton(views::FittedListView& list, int row, views::ProposalCardDelegate::Button button) {
    const auto index = list.model()->index(row, 0);
    // The row has to be scrolled into view first: visualRect is relative to the viewport, and a
    // row out of sight would give a point that the click cannot reach.
    list.scrollTo(index);
    const auto* card = views::ProposalListModel::row(index);
    // A failed assertion here returns from this helper only; the calling test carries on.
    ASSERT_NE(card, nullptr);
    const QPoint at = views::ProposalCardDelegate::buttonRect(list.visualRect(index), button).center();
    // The click goes to the viewport because the button is painted there and the point is in
    // viewport coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
}

// Made afresh for each test, so nothing saved in one reaches another. The clock stands at 17:00
// UTC on Wednesday 16 December 2026, and the dates in the tests are chosen around it: tomorrow is
// the 17th, and Monday the 14th falls in the week under review.
struct ViewsFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T17:00:00Z"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryProposals> proposals = std::make_shared<InMemoryProposals>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    std::function<OfficeDirectory()> offices = [] { return OfficeDirectory::builtInsOnly(); };
};

TEST_F(ViewsFixture, ApprovalsAddItDisablesItsCardWhileTheEngineWaits) {
    // From 10:00 on the 13th to 17:00 on the 16th is 3 days and 7 hours, which the page gives as 3
    // days. The declined proposal is older still, yet it counts neither towards the 2 waiting nor
    // as the oldest.
    proposals->save(sampleProposal("Send Ana the deck", at("2026-12-13T10:00:00Z"), Office::chiefOfStaff(),
                                   Sensitivity::restricted, std::string("I'll send <b>Ana</b> the deck by Friday.")));
    proposals->save(sampleProposal("Book the venue", clock->now()));
    proposals->save(sampleProposal("Old idea", at("2026-12-10T10:00:00Z"))
                        .decided(ProposedAction::State::declined, at("2026-12-12T10:00:00Z")));
    ApprovalsModel model({.engine = std::make_shared<PolicyEngine>(AuthorityPolicy::orvelDefaults(), journal),
                          .extractor = nullptr,
                          .recordEvent = [](const OrvelEvent&) {},
                          .onChange = [] {},
                          .executor = executor,
                          .clock = clock,
                          .calendar = utc});
    views::ApprovalsView view(model, offices, clock, utc);
    view.resize(760, 900);
    // No stores are attached yet, so the page must say the Vault is closed and not claim that the
    // inbox is empty.
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("vaultClosedCard")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("emptyInboxCard")));

    model.attach(proposals, tasks);
    view.show();  // loads
    // Showing the page only queues the load; the cards arrive when the executor runs.
    executor->runAll();
    auto* list = view.list();
    ASSERT_TRUE(list->isVisible());
    auto* cards = static_cast<views::ProposalListModel*>(list->model());
    ASSERT_EQ(cards->rowCount(), 2);
    EXPECT_EQ(view.shown().headline, "2 things are waiting on you, the oldest for 3 days.");
    // Evidence is the owner's own words, shown as written.
    EXPECT_EQ(cards->rows()[0].evidence, "\u201CI'll send <b>Ana</b> the deck by Friday.\u201D");
    EXPECT_TRUE(cards->index(0).data(Qt::AccessibleTextRole).toString().contains(
        QStringLiteral("\u201CI'll send <b>Ana</b> the deck by Friday.\u201D")));
    EXPECT_EQ(cards->rows()[0].age, "3d");
    drawn();
    expectMatchesGolden(view, "approvals-two-cards");

    // The decision is queued but not carried out, so the card must stay in the list with its
    // buttons off until runAll.
    pressButton(*list, 0, views::ProposalCardDelegate::Button::add);
    ASSERT_EQ(cards->rowCount(), 2);
    EXPECT_FALSE(cards->rows()[0].buttonsEnabled);
    // A greyed card's buttons do nothing.
    pressButton(*list, 0, views::ProposalCardDelegate::Button::decline);
    executor->runAll();
    // The add has landed: the card is gone, one task exists and one proposal is still pending. Had
    // the second press counted, the same proposal would have been decided twice.
    EXPECT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(tasks->actions().size(), 1u);
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("recentlyDecided")));
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);

    // The current card alone carries real buttons, named as they read.
    EXPECT_TRUE(list->findChildren<QPushButton*>().empty());
    // Making a card current is what creates its two buttons; until then the list has no
    // QPushButton children at all.
    list->setCurrentIndex(cards->index(0));
    auto* approve = list->findChild<QPushButton*>(QStringLiteral("approveButton"));
    auto* decline = list->findChild<QPushButton*>(QStringLiteral("declineButton"));
    ASSERT_TRUE(approve && decline);
    EXPECT_EQ(approve->text(), QStringLiteral("Add it"));
    EXPECT_EQ(decline->text(), QStringLiteral("No thanks"));
    EXPECT_TRUE(approve->isEnabled());
    EXPECT_EQ(list->findChildren<QPushButton*>().size(), 2);
    // Delete on the current card declines it, as its "No thanks" does.
    QTest::keyClick(list, Qt::Key_Delete);
    executor->runAll();
    EXPECT_EQ(cards->rowCount(), 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("emptyInboxCard")));
    // The two declined are the one seeded as declined and the venue just refused with the key. The
    // task count stays at 1, as declining adds nothing.
    EXPECT_EQ(proposals->proposals(ProposedAction::State::declined).size(), 2u);
    EXPECT_EQ(tasks->actions().size(), 1u);
}

// Ten thousand waiting proposals are one item view, not ten thousand cards
// of widgets; a reload keeps the list where the owner scrolled it and the
// card they selected, and a card's button far down the list decides that card.
TEST_F(ViewsFixture, TenThousandProposalsAreOneItemViewThatKeepsItsPlace) {
    // Each proposal is a minute older than the one before, which gives them distinct times: Task 0
    // is dated now and Task 9999 is 9,999 minutes old.
    std::vector<ProposedAction> waiting;
    for (int i = 0; i < 10'000; ++i)
        waiting.push_back(sampleProposal("Task " + std::to_string(i), clock->now() - 60 * i));
    // Replaces the fixture's store before the model is attached, so the later saves and checks go
    // to the same store that the page reads.
    proposals = std::make_shared<InMemoryProposals>(std::move(waiting));
    ApprovalsModel model({.engine = std::make_shared<PolicyEngine>(AuthorityPolicy::orvelDefaults(), journal),
                          .extractor = nullptr,
                          .recordEvent = [](const OrvelEvent&) {},
                          .onChange = [] {},
                          .executor = executor,
                          .clock = clock,
                          .calendar = utc});
    views::ApprovalsView view(model, offices, clock, utc);
    view.resize(760, 900);
    model.attach(proposals, tasks);
    view.show();
    executor->runAll();
    drawn();
    auto* list = view.list();
    auto* cards = static_cast<views::ProposalListModel*>(list->model());
    ASSERT_EQ(cards->rowCount(), 10'000);
    // The bound is far below the number of rows, so it fails if the rows are ever given widgets of
    // their own.
    EXPECT_LT(view.findChildren<QWidget*>().size(), 300);
    EXPECT_FALSE(list->fitsAll());
    // The list stays within the page and scrolls its own rows, instead of growing to its full
    // height.
    EXPECT_LE(list->height(), view.height());

    auto* scroll = list->verticalScrollBar();
    // A range above 100,000 for 10,000 rows means the bar moves in steps finer than a row. The
    // scroll bar clamps values past its maximum, so the checks for 200,000 further down also need
    // the range to reach that far.
    ASSERT_GT(scroll->maximum(), 100'000);
    scroll->setValue(200'000);
    drawn();
    // Takes the card lying 10 pixels below the top of the viewport, halfway across.
    const auto chosen = list->indexAt(QPoint(list->viewport()->width() / 2, 10));
    ASSERT_TRUE(chosen.isValid());
    list->setCurrentIndex(chosen);  // brings the whole card into view
    // Selecting the card may have moved the list, so the position is set again to give the reload
    // a known place to keep.
    scroll->setValue(200'000);
    drawn();
    // The card is remembered by id, because its row number may change once another proposal comes
    // in.
    const auto chosenId = cards->rows()[static_cast<std::size_t>(chosen.row())].id;

    proposals->save(sampleProposal("Newest", clock->now() + 60));
    // The store is written to directly, so the page learns of the new proposal only through this
    // load.
    model.load();
    executor->runAll();
    drawn();
    EXPECT_EQ(cards->rowCount(), 10'001);
    EXPECT_EQ(scroll->value(), 200'000);
    ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
    // The selection has to follow the proposal itself: the row selected after the reload must hold
    // the same id as before.
    EXPECT_EQ(cards->rows()[static_cast<std::size_t>(list->selectionModel()->selectedIndexes()[0].row())].id,
              chosenId);
    // Two buttons among 10,001 cards: only the current card has real ones, and the reload has not
    // left an old pair behind.
    EXPECT_EQ(list->findChildren<QPushButton*>().size(), 2);

    // "No thanks" on a card in view declines that one proposal.
    const auto shown = list->indexAt(QPoint(list->viewport()->width() / 2, list->viewport()->height() / 2));
    ASSERT_TRUE(shown.isValid());
    // Read before the press, since the row is gone afterwards and its number then belongs to
    // another card.
    const auto shownId = cards->rows()[static_cast<std::size_t>(shown.row())].id;
    pressButton(*list, shown.row(), views::ProposalCardDelegate::Button::decline);
    executor->runAll();
    drawn();
    // 10,001 less the one declined. The checks that follow make sure it was the card under the
    // pointer that went, and that no task was added.
    EXPECT_EQ(cards->rowCount(), 10'000);
    EXPECT_TRUE(std::none_of(cards->rows().begin(), cards->rows().end(),
                             [&](const ProposalCardState& c) { return c.id == shownId; }));
    EXPECT_EQ(proposals->proposals(ProposedAction::State::declined).size(), 1u);
    EXPECT_EQ(proposals->proposals(ProposedAction::State::declined)[0].id.rawValue, shownId);
    EXPECT_TRUE(tasks->actions().empty());

    // The selected card's own "Add it" adds that card.
    const auto current = cards->rows()[static_cast<std::size_t>(list->currentIndex().row())].id;
    auto* approve = list->findChild<QPushButton*>(QStringLiteral("approveButton"));
    ASSERT_NE(approve, nullptr);
    approve->click();
    executor->runAll();
    drawn();
    EXPECT_EQ(tasks->actions().size(), 1u);
    ASSERT_EQ(proposals->proposals(ProposedAction::State::approved).size(), 1u);
    // Comparing ids shows that the button acted on the selected card, not on one that took over
    // its row.
    EXPECT_EQ(proposals->proposals(ProposedAction::State::approved)[0].id.rawValue, current);
}

TEST_F(ViewsFixture, NoticingShowsARefusalAsTheBoundaryAndSuggestionsWithTheirGrounds) {
    // The time is copied into the lambda, so the message stays dated ten minutes before the
    // clock's time when the test began. The range passed in is ignored.
    auto messages = [now = clock->now()](Instant, Instant) {
        NoticingBuilder::Messages out;
        out.messages.push_back(SlackMessage{.id = CommunicationID("m1"), .conversationName = "ops", .authorName = "Ana",
                                            .text = "Can you send the deck?", .sentAt = now - 600});
        return out;
    };
    // Captured by reference in the engine below, so flipping it changes the outcome of the next
    // look without building a new model.
    bool refuse = true;
    NoticingModel model({.builder = NoticingBuilder{.messages = messages, .cal = utc},
                         .engine =
                             [&](const SignalBrief& brief, const Office&, Instant) {
                                 if (refuse) throw ModelError::noProviderAvailable("No model may read restricted material.");
                                 SuggestionEngine::Result r;
                                 // The signals from the brief are passed on to the suggestion,
                                 // which is how the page can quote the message the suggestion
                                 // rests on.
                                 r.signalsRead = brief.signals;
                                 r.reading.suggestions = {Suggestion{.id = Uuid::random(),
                                                                     .line = "Send Ana the deck",
                                                                     .signals = brief.signals,
                                                                     .office = Office::chiefOfStaff(),
                                                                     .sensitivity = Sensitivity::restricted}};
                                 r.reading.dropped = 1;
                                 return r;
                             },
                         .recordEvent = [](const OrvelEvent&) {},
                         .executor = executor,
                         .clock = clock});
    CompanyModeModel mode(clock);
    views::NoticingView view(model, mode, offices, clock, utc);
    view.resize(820, 1000);
    view.show();
    executor->runAll();
    view.findChild<QPushButton*>(QStringLiteral("lookNow"))->click();
    // Between the press and runAll the button shows that a look is under way and cannot be pressed
    // again.
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("lookNow"))->text(), "Reading…");
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("lookNow"))->isEnabled());
    executor->runAll();
    // The engine threw noProviderAvailable, which the page has to present as a refusal and not as
    // a failure. Both cards are checked so that the two cannot be mixed up.
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("refusalCard")));
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("failureCard")));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("conflictSentence")));

    refuse = false;
    view.findChild<QPushButton*>(QStringLiteral("lookNow"))->click();
    executor->runAll();
    // A successful look must also clear the refusal left by the one before.
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("refusalCard")));
    auto holds = view.findChildren<QPushButton*>(QStringLiteral("holdButton"));
    ASSERT_EQ(holds.size(), 1u);
    EXPECT_FALSE(holds[0]->isEnabled());  // the Vault is not open
    EXPECT_TRUE(showsText(view, QStringLiteral("\u201CCan you send the deck?\u201D")));
    // The singular wording comes from the dropped count of 1 set in the engine.
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("droppedNote"))->text(),
              "1 further suggestion was discarded because it named a message, meeting or task Orvel does not hold.");

    // Attaching the stores is what makes holding possible. The button is looked up again
    // afterwards because the earlier pointer may belong to a card that has since been remade.
    model.attach(tasks, std::make_shared<InMemoryRules>(), proposals);
    view.findChild<QPushButton*>(QStringLiteral("holdButton"))->click();
    executor->runAll();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("holdSentence"))->text(),
              "Waiting for you in Inbox & approvals. Nothing has been added.");
    view.findChild<QPushButton*>(QStringLiteral("dismissHold"))->click();
    // The banner goes at once; dismissing it needs no run of the executor.
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("holdBanner")));
}

TEST_F(ViewsFixture, TomorrowShowsItsFiguresDueItemsAndTheDay) {
    auto calendar = std::make_shared<FakeCalendarReading>();
    // Two events on the 17th give 2 commitments, and 45 + 60 minutes make the 1h 45m expected
    // below. The clock stands on the 16th, so both are tomorrow.
    calendar->held = {sampleEvent("Board meeting", at("2026-12-17T09:30:00Z"), 45 * 60),
                      sampleEvent("Lunch with Ana", at("2026-12-17T12:30:00Z"), 60 * 60)};
    tasks->save(NextAction{.id = TaskID("t1"), .title = "Send the deck", .dueBy = at("2026-12-17T12:00:00Z")});
    // The long title has to wrap, so the golden image also covers a due row taller than one line.
    tasks->save(NextAction{.id = TaskID("t2"),
                           .title = "Ask the landlord whether the roof repair can wait until the insurer has "
                                    "written back about the claim, and tell the builder either way before Friday",
                           .dueBy = at("2026-12-17T15:00:00Z")});
    // The stores go in through the builder, so unlike the approvals page this one needs no attach
    // before it is shown.
    TomorrowModel model(TomorrowBuilder{.calendar = calendar, .tasks = tasks, .cal = utc}, executor, clock);
    views::TomorrowView view(model, offices, utc);
    view.resize(820, 800);
    view.show();
    executor->runAll();
    const auto& s = view.shown();
    EXPECT_EQ(s.figures[0].value, "2");
    EXPECT_EQ(s.figures[0].label, "Commitments");
    EXPECT_EQ(s.figures[1].value, "1h 45m");
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("dueCard")));
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("dayCard")));
    EXPECT_TRUE(showsText(view, QStringLiteral("Board meeting")));
    auto* due = view.findChild<views::FittedListView*>(QStringLiteral("dueList"));
    ASSERT_NE(due, nullptr);
    ASSERT_EQ(due->model()->rowCount(), 2);
    EXPECT_EQ(due->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Send the deck");
    drawn();
    // As it looked when each due item was a row of labels.
    expectMatchesGolden(view, "tomorrow");
}

// Due times run a minute apart from 08:00, so the last, 399 minutes on, is at 14:39 and all 400
// stay within the same day. Distinct times also fix the order that the first and last rows are
// checked against.
TEST_F(ViewsFixture, TomorrowDrawsItsDueItemsAsListRowsHoweverManyThereAre) {
    // A year's Vault has a few hundred next actions due on a day: a widget
    // each held the screen thread for one long turn as they landed.
    for (int i = 0; i < 400; ++i)
        tasks->save(NextAction{.id = TaskID("d" + std::to_string(i)),
                               .title = "Due " + std::to_string(i),
                               .dueBy = at("2026-12-17T08:00:00Z") + i * 60.0});
    // A null calendar is allowed: the due items must still be listed without one.
    TomorrowModel model(TomorrowBuilder{.calendar = nullptr, .tasks = tasks, .cal = utc}, executor, clock);
    views::TomorrowView view(model, offices, utc);
    view.resize(820, 800);
    view.show();
    executor->runAll();
    drawn();
    auto* due = view.findChild<views::FittedListView*>(QStringLiteral("dueList"));
    ASSERT_NE(due, nullptr);
    ASSERT_EQ(due->model()->rowCount(), 400);
    EXPECT_EQ(due->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Due 0");
    EXPECT_EQ(due->model()->index(399, 0).data(Qt::AccessibleTextRole).toString(), "Due 399");
    EXPECT_FALSE(due->fitsAll());
    // The rows are drawn, not built: the page holds as many widgets as it
    // does for a day with one thing due.
    EXPECT_LT(view.findChildren<QWidget*>().size(), 60);
    // The model holds this title, as checked above, but no label does, so the row is painted and
    // not built.
    EXPECT_FALSE(showsText(view, QStringLiteral("Due 399")));

    // Tomorrow is read again with every rebuild of the day: a reading that
    // finds the same leaves the list where the owner scrolled it.
    due->verticalScrollBar()->setValue(due->verticalScrollBar()->maximum() / 2);
    const int scrolled = due->verticalScrollBar()->value();
    // Guards the comparison at the end: at position 0 a list that had been reset would pass as
    // well.
    ASSERT_GT(scrolled, 0);
    auto* summary = view.findChild<QLabel*>(QStringLiteral("tomorrowSummary"));
    model.reload(clock->now());
    executor->runAll();
    drawn();
    // Comparing pointers shows that the same list and summary label are still in use, not new ones
    // under the same names.
    EXPECT_EQ(view.findChild<views::FittedListView*>(QStringLiteral("dueList")), due);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("tomorrowSummary")), summary);
    EXPECT_EQ(due->verticalScrollBar()->value(), scrolled);
}

TEST_F(ViewsFixture, TheWeeklyReviewShowsTheWeekAndWritesTheFocusBlock) {
    tasks->save(Project{.id = ProjectID("p1"), .name = "Roof repair", .office = Office::chiefOfStaff(), .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    // Three tasks take three paths: the one due on Monday the 14th is listed as unkept, the one
    // due on the 1st is too old for that list and is left to the older overdue note, and the third
    // is completed and has no deadline.
    tasks->save(NextAction{.id = TaskID("a1"), .title = "Send the insurance claim", .dueBy = at("2026-12-14T12:00:00Z")});
    tasks->save(NextAction{.id = TaskID("a2"), .title = "Pay the builder", .dueBy = at("2026-12-01T12:00:00Z")});
    tasks->save(NextAction{.id = TaskID("a3"), .title = "Call the bank", .completedAt = at("2026-12-15T12:00:00Z")});
    // The timestamp doubles as the event id, so the three events stay distinct. The other weekly
    // tests seed the journal the same way.
    for (const auto* day : {"2026-12-12T09:00:00Z", "2026-12-14T09:00:00Z", "2026-12-16T09:00:00Z"})
        journal->append(OrvelEvent{.id = OrvelEventID(day), .summary = "ran", .occurredAt = at(day)});
    auto calendar = std::make_shared<FakeCalendarReading>();
    calendar->held = {sampleEvent("Planning", at("2026-12-14T10:00:00Z"), 90 * 60),
                      sampleEvent("Review", at("2026-12-15T14:00:00Z"), 60 * 60)};
    // Declared before the model because the callback holds a reference to it and must not outlive
    // it.
    std::vector<OrvelEvent> recorded;
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.calendar = calendar, .cal = utc},
                             .recordEvent = [&](const OrvelEvent& e) { recorded.push_back(e); },
                             .executor = executor,
                             .clock = clock});
    model.attach(tasks, std::make_shared<InMemoryPeople>(), journal, proposals,
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    views::WeeklyReviewView view(model, offices, clock, utc);
    view.resize(820, 1900);
    view.show();
    executor->runAll();
    // Showing the page once records exactly one event.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(view.shown().stats[0].value, "1");
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("olderOverdue")));
    auto* unkept = view.findChild<views::FittedListView*>(QStringLiteral("unkeptList"));
    ASSERT_NE(unkept, nullptr);
    ASSERT_EQ(unkept->model()->rowCount(), 1);
    // The row's accessible text is the title followed by the weekday of the deadline; 14 December
    // 2026 is a Monday.
    EXPECT_EQ(unkept->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "Send the insurance claim, Mon");
    auto* stalled = view.findChild<views::FittedListView*>(QStringLiteral("stalledList"));
    ASSERT_NE(stalled, nullptr);
    ASSERT_EQ(stalled->model()->rowCount(), 1);
    // The project was last active on 20 November, 26 days before the clock. Only the start of the
    // text is checked, which leaves the wording after the name free to change.
    EXPECT_TRUE(stalled->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().startsWith("Roof repair, "));
    drawn();
    expectMatchesGolden(view, "weekly-review");

    view.findChild<QPushButton*>(QStringLiteral("writeFocusBlock"))->click();
    executor->runAll();
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("lastWrite"))->text(),
              "Waiting for you in Inbox & approvals. Nothing has been added to next week.");
    // Pressing the button files one proposal for approval, and the sentence above must say that
    // nothing has been added yet.
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
}

TEST_F(ViewsFixture, TheWeeklyReviewDrawsThousandsOfUnkeptDeadlinesAsListRows) {
    // The deadlines all fall at the same moment on Monday, so the whole 2,000 belong to the week
    // and none to the older overdue note.
    for (int i = 0; i < 2000; ++i)
        tasks->save(NextAction{.id = TaskID("u" + std::to_string(i)),
                               .title = "Deadline " + std::to_string(i),
                               .dueBy = at("2026-12-14T12:00:00Z")});
    for (int i = 0; i < 300; ++i)
        tasks->save(Project{.id = ProjectID("p" + std::to_string(i)), .name = "Project " + std::to_string(i),
                            .office = Office::chiefOfStaff(), .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    for (const auto* day : {"2026-12-12T09:00:00Z", "2026-12-14T09:00:00Z", "2026-12-16T09:00:00Z"})
        journal->append(OrvelEvent{.id = OrvelEventID(day), .summary = "ran", .occurredAt = at(day)});
    auto calendar = std::make_shared<FakeCalendarReading>();
    calendar->held = {sampleEvent("Planning", at("2026-12-14T10:00:00Z"), 90 * 60)};
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.calendar = calendar, .cal = utc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock});
    model.attach(tasks, std::make_shared<InMemoryPeople>(), journal, proposals,
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    views::WeeklyReviewView view(model, offices, clock, utc);
    view.resize(820, 1000);
    view.show();
    executor->runAll();
    drawn();
    ASSERT_EQ(view.shown().unkept.size(), 2000u);
    auto* unkept = view.findChild<views::FittedListView*>(QStringLiteral("unkeptList"));
    ASSERT_NE(unkept, nullptr);
    EXPECT_EQ(unkept->model()->rowCount(), 2000);
    EXPECT_FALSE(unkept->fitsAll());
    auto* stalled = view.findChild<views::FittedListView*>(QStringLiteral("stalledList"));
    ASSERT_NE(stalled, nullptr);
    // Compared with the presented state and then with a lower bound of 300, the number of idle
    // projects saved, so the test does not insist that these are the only stalled entries.
    EXPECT_EQ(stalled->model()->rowCount(), static_cast<int>(view.shown().stalled.size()));
    EXPECT_GE(stalled->model()->rowCount(), 300);
    // The rows are drawn, not built: the page holds about as many widgets
    // as it does for an empty week.
    EXPECT_LT(view.findChildren<QWidget*>().size(), 150);
    EXPECT_FALSE(showsText(view, QStringLiteral("Deadline 1999")));

    // A change the review makes keeps the lists and where they are scrolled.
    unkept->verticalScrollBar()->setValue(unkept->verticalScrollBar()->maximum() / 2);
    const int scrolled = unkept->verticalScrollBar()->value();
    // A position of 0 would prove nothing, since a rebuilt list starts there too.
    ASSERT_GT(scrolled, 0);
    auto* write = view.findChild<QPushButton*>(QStringLiteral("writeFocusBlock"));
    ASSERT_NE(write, nullptr);
    write->click();
    executor->runAll();
    drawn();
    // Makes sure the page did change, so the checks on the list and its position come after a real
    // update.
    ASSERT_TRUE(view.shown().lastWrite);
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    EXPECT_EQ(view.findChild<views::FittedListView*>(QStringLiteral("unkeptList")), unkept);
    EXPECT_EQ(unkept->verticalScrollBar()->value(), scrolled);
}

// A review landing puts in only the parts of the page that changed: no card
// is made while the first review is read, a reload that changed nothing
// leaves every card in place, and one more unkept deadline redraws the
// counts and that card, not the others.
TEST_F(ViewsFixture, TheWeeklyReviewPutsInOnlyThePartsThatChanged) {
    tasks->save(Project{.id = ProjectID("p1"), .name = "Roof repair", .office = Office::chiefOfStaff(),
                        .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    tasks->save(NextAction{.id = TaskID("a1"), .title = "Send the claim", .dueBy = at("2026-12-14T12:00:00Z")});
    for (const auto* day : {"2026-12-12T09:00:00Z", "2026-12-14T09:00:00Z", "2026-12-16T09:00:00Z"})
        journal->append(OrvelEvent{.id = OrvelEventID(day), .summary = "ran", .occurredAt = at(day)});
    // No calendar is given, and the model receives the office lookup along with the view, which
    // the weekly tests above do not do.
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = utc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock,
                             .offices = offices});
    model.attach(tasks, std::make_shared<InMemoryPeople>(), journal, proposals,
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    views::WeeklyReviewView view(model, offices, clock, utc);
    view.resize(820, 1400);
    view.show();
    EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("countsCard"))) << "no card is made while the first review is read";
    executor->runAll();
    drawn();
    const std::vector<std::string> names{"coverageCard", "countsCard", "stalledCard", "unkeptCard",
                                         "waitingCard",  "wentCard",   "costCard",    "nextWeekCard"};
    const auto cards = [&] {
        // A part made again leaves the page once the loop is back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::map<std::string, QWidget*> out;
        for (const auto& name : names) out[name] = view.findChild<QWidget*>(QString::fromStdString(name));
        return out;
    };
    // Keeps the address of each card by name. A card made again shows up later as a different
    // pointer under the same name.
    const auto before = cards();
    for (const auto& [name, card] : before) ASSERT_NE(card, nullptr) << name;
    auto* unkeptRows = view.findChild<views::FittedListView*>(QStringLiteral("unkeptList"));
    ASSERT_NE(unkeptRows, nullptr);

    model.reload(clock->now());
    executor->runAll();
    drawn();
    EXPECT_EQ(cards(), before) << "a reload that changed nothing puts nothing in again";
    // The state kept by the view must equal one presented afresh from the model, so that skipping
    // unchanged parts cannot leave it out of date.
    EXPECT_EQ(view.shown(), presentWeeklyReview(model.state(), offices(), utc, *clock));

    // Due on the 15th, in the same week as the first task, so the unkept rows go from 1 to 2.
    tasks->save(NextAction{.id = TaskID("a2"), .title = "Pay the builder", .dueBy = at("2026-12-15T12:00:00Z")});
    model.reload(clock->now());
    executor->runAll();
    drawn();
    const auto after = cards();
    // These five must be the very same widgets. Nothing is asserted about unkeptCard and
    // nextWeekCard as cards; for the unkept part, it is the list inside that must survive.
    for (const auto* same : {"coverageCard", "stalledCard", "waitingCard", "wentCard", "costCard"})
        EXPECT_EQ(after.at(same), before.at(same)) << same;
    EXPECT_NE(after.at("countsCard"), before.at("countsCard"));
    EXPECT_EQ(view.findChild<views::FittedListView*>(QStringLiteral("unkeptList")), unkeptRows);
    EXPECT_EQ(unkeptRows->model()->rowCount(), 2);
    EXPECT_EQ(view.shown(), presentWeeklyReview(model.state(), offices(), utc, *clock));
}

// A company renamed while the week is on show is named again where the
// page is made: until that lands the page shows as it was made (nothing is
// presented here, even when something else on it changes meanwhile), then
// only the stalled rows take the new name, in place.
TEST_F(ViewsFixture, ARenamedCompanyIsNamedOnTheWeekWithoutPresentingItHere) {
    tasks->save(Project{.id = ProjectID("p1"), .name = "Roof repair", .office = Office("acme"),
                        .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    tasks->save(NextAction{.id = TaskID("a1"), .title = "Send the claim", .dueBy = at("2026-12-14T12:00:00Z")});
    for (const auto* day : {"2026-12-12T09:00:00Z", "2026-12-14T09:00:00Z", "2026-12-16T09:00:00Z"})
        journal->append(OrvelEvent{.id = OrvelEventID(day), .summary = "ran", .occurredAt = at(day)});
    OfficeDirectory directory({Company{Office("acme"), "Acme", "", "", Sensitivity::general, std::nullopt, false}},
                              {}, {});
    // Returns a copy of the directory as it stands at each call, so the edit further down reaches
    // the model and the view the next time either of them asks.
    const std::function<OfficeDirectory()> named = [&] { return directory; };
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = utc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock,
                             .offices = named});
    model.attach(tasks, std::make_shared<InMemoryPeople>(), journal, proposals,
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    views::WeeklyReviewView view(model, named, clock, utc);
    view.resize(820, 1400);
    view.show();
    executor->runAll();
    drawn();
    auto* stalledRows = view.findChild<views::FittedListView*>(QStringLiteral("stalledList"));
    auto* unkeptRows = view.findChild<views::FittedListView*>(QStringLiteral("unkeptList"));
    ASSERT_TRUE(stalledRows && unkeptRows);
    int stalledReplaced = 0;
    int unkeptChanged = 0;
    // A reset, an insert or a removal means rows were replaced, so both lists count those. The
    // pointer to the counter is copied into each lambda and stays valid after the loop ends.
    for (const auto& [rows, count] : {std::pair{stalledRows, &stalledReplaced}, std::pair{unkeptRows, &unkeptChanged}}) {
        QObject::connect(rows->model(), &QAbstractItemModel::modelReset, [count] { ++*count; });
        QObject::connect(rows->model(), &QAbstractItemModel::rowsInserted, [count] { ++*count; });
        QObject::connect(rows->model(), &QAbstractItemModel::rowsRemoved, [count] { ++*count; });
    }
    // Connected for the unkept list only. The stalled row is expected to change its data when it
    // takes the new name, so counting that there would fail the test for the right behaviour.
    QObject::connect(unkeptRows->model(), &QAbstractItemModel::dataChanged, [&] { ++unkeptChanged; });
    // Reads the row again at each call, so the same helper serves before and after the rename.
    const auto officeShown = [&] { return stalledRows->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(); };
    const auto counts = view.findChild<QWidget*>(QStringLiteral("countsCard"));
    const auto went = view.findChild<QWidget*>(QStringLiteral("wentCard"));
    ASSERT_TRUE(officeShown().contains(QStringLiteral("Acme")));

    directory.companies[0].name = "Acme Works";
    model.officesChanged();  // as the host does once the edit is saved
    // Pressed before the executor runs, so that the page has something else to update while the
    // new name is still on its way.
    view.findChild<QPushButton*>(QStringLiteral("writeFocusBlock"))->click();
    EXPECT_EQ(view.shown().stalled.at(0).officeName, "Acme") << "presented here, not where the page is made";

    executor->runAll();
    drawn();
    // Clears away replaced cards first, so that the pointer checks below cannot match one that is
    // only waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.shown().stalled.at(0).officeName, "Acme Works");
    // The full new name is needed here: the old name is the start of the new one, so looking for
    // that alone would pass either way.
    EXPECT_TRUE(officeShown().contains(QStringLiteral("Acme Works")));
    EXPECT_EQ(stalledReplaced, 0) << "the row takes the name in place";
    EXPECT_EQ(unkeptChanged, 0);
    // The counts and the card beside it do not show the company's name, so they must remain the
    // same widgets.
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("countsCard")), counts);
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("wentCard")), went);
    EXPECT_EQ(view.shown(), presentWeeklyReview(model.state(), directory, utc, *clock));
}

// Nothing is attached, shown or run, so this checks the state the view presents as soon as it is
// constructed.
TEST_F(ViewsFixture, TheWeeklyReviewBeforeTheVaultSaysWhatItCannotRead) {
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = utc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock});
    views::WeeklyReviewView view(model, offices, clock, utc);
    const auto& s = view.shown();
    // A dash and not a zero: a zero would claim that the week had been read and nothing found.
    for (const auto& stat : s.stats) EXPECT_EQ(stat.value, "—");
    EXPECT_TRUE(s.coverageThin);
    EXPECT_EQ(s.stalledEmpty, "Orvel could not read your task list, so it cannot say what stalled.");
    EXPECT_EQ(s.vaultClosed, "Orvel cannot propose anything until the Vault is open.");
    // With nowhere to file a proposal the button is left out altogether, not just disabled, and
    // the sentence above stands in for it.
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("writeFocusBlock")));
}

}  // namespace
}  // namespace orvel::testing
