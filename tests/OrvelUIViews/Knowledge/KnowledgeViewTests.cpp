/*
 * Drives the knowledge page, the memory capture sheet, the search page, the journal and the card
 * list as real widgets over in-memory stores. Queued work sits in a ManualExecutor and, for
 * search, delays sit in a ManualScheduler, so a test decides when each step lands and can check
 * the states in between. The usual round is to act on a widget or model, step the executor, call
 * settle(), then read labels by object name or check the navigator. Some tests also compare the
 * widget with a golden image, which is why sizes and times are fixed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "../Shell/GoldenImage.h"
#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelUI/Knowledge/Views/CardListView.h"
#include "OrvelUI/Knowledge/Views/JournalView.h"
#include "OrvelUI/Knowledge/Views/KnowledgeView.h"
#include "OrvelUI/Knowledge/Views/MemoryCaptureView.h"
#include "OrvelUI/Knowledge/Views/SearchView.h"
#include "OrvelUI/Shell/CompanyModeModel.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryMemory.h"
#include "Support/InMemoryNotes.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/RecordSamples.h"

namespace orvel::testing {
namespace {

using E = AnswerStreamEvent;

// The clocks, schedulers and sample records take their times from this instant, and the calendar
// is pinned to UTC and en_US. Ages and dates on screen therefore don't depend on the machine or
// the day the tests run.
const Instant fixedNow = *Instant::parseISO8601("2026-12-16T09:00:00Z");
const Calendar calendar("UTC", "en_US");

// Lets Qt catch up after a change. Plain processEvents() does not deliver deferred deletes when no
// event loop is running, so they are sent by hand; without that, widgets a view dropped with
// deleteLater() would still be found by name. It repeats because handling one event can post
// another. It does not step the ManualExecutor, which tests run themselves.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Reads the texts of the labels that share an object name, leaving out those hidden within root.
// Comparing the result with a one-element list checks two things at once: the text, and that
// exactly one such label shows.
QStringList labels(QWidget& root, const QString& name) {
    QStringList out;
    for (auto* l : root.findChildren<QLabel*>(name))
        if (l->isVisibleTo(&root)) out << l->text();
    return out;
}

// The context an answer rests on: two items used and one left out for an office boundary. The
// answered page is expected to list two context items, so the excluded one must not be counted
// among them.
AssembledContext contextBehind() {
    auto fact = sampleItem("fact", "The launch moved to March.", Sensitivity::confidential);
    fact.confidence = Confidence::medium();
    AssembledContext c = sampleBundle({sampleItem("core", "You are Orvel, the owner's chief of staff."), fact},
                                      sampleRequest("When is the launch?"),
                                      {{"x", "Family dinner notes", ContextExclusionReason::officeBoundary,
                                        "Filed under another office.", std::nullopt}});
    // Fixed so that the page's short form can be checked: it is expected to show just the first
    // group, 5F0C2A9E.
    c.id = ContextBundleID("5F0C2A9E-0000-4000-8000-000000000001");
    c.sourceHealth = {{"Journal", Freshness::live(), std::nullopt, std::nullopt}};
    return c;
}

// The models for the page and the sheet, with a scripted answer in place of a real one. Members
// are initialised in declaration order, so executor and clock must stay above the models built
// from them.
struct KnowledgeFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(fixedNow);
    std::vector<E> script;
    // Null for a run that ends normally. The failure test sets it before it asks.
    std::exception_ptr error;
    // Ignores the request and answers any question with the script. The lambda captures this and
    // reads script and error when it is called, so a test may fill them in after the fixture is
    // built, as long as it does so before asking.
    AskOrvelModel ask{[this](const AskRequest&) { return AsyncStream<E>::of(script, error); }, executor, clock};
    MemoryCaptureModel capture{executor, clock, nullptr};
    OrvelNavigator navigator{OrvelSection::knowledge};
    // Counts the requests to open the capture sheet. The callback given to the page opens nothing,
    // so the tests check the request and not the sheet.
    int sheets = 0;

    std::unique_ptr<views::KnowledgeView> page() {
        auto view = std::make_unique<views::KnowledgeView>(views::KnowledgeView::Wiring{
            ask, capture, navigator, OfficeDirectory::builtInsOnly(), calendar, [this](QWidget*) { ++sheets; }});
        // The golden image is taken of the whole view, so another size here would no longer match
        // it.
        view->resize(900, 1100);
        view->show();
        view->activateWindow();
        // Keyboard shortcuts need an active window. This is an EXPECT because gtest's ASSERT
        // macros return without a value, which a function that returns the view cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return view;
    }
};

TEST_F(KnowledgeFixture, StreamsPieceByPieceThenShowsTheAnswerWithItsContext) {
    const ModelDestination lab{ModelProviderID("lab"), "Lab model", DataResidency::localNetwork("lab.local")};
    // The events are delivered one per executor step, which lets the test stop after each and look
    // at the page.
    script = {E::routed(contextBehind(), lab), E::delta("The launch "), E::delta("moved to March."),
              E::answered(OrvelAnswer{"When is the launch?", "The launch moved to March.", contextBehind(), "Lab model",
                                      DataResidency::localNetwork("lab.local"),
                                      Usage{.latency = 1.2345, .estimatedCostMinorUnits = 0}})};
    auto view = page();
    auto* ask = view->findChild<QPushButton*>(QStringLiteral("knowledgeAsk"));
    // Ask is off while the question is empty, on once there is text, and off again below while a
    // run is under way.
    EXPECT_FALSE(ask->isEnabled());
    auto* field = view->findChild<QPlainTextEdit*>(QStringLiteral("knowledgeQuestion"));
    field->setPlainText(QStringLiteral("When is the launch?"));
    EXPECT_TRUE(ask->isEnabled());
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);  // the page's Ctrl+Return
    settle();
    // No executor step has run yet, so the page must show progress from the moment of asking and
    // not wait for the first event.
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeProgress")), QStringList{"Assembling context\u2026"});
    EXPECT_FALSE(ask->isEnabled());
    executor->runNext();  // the reader
    executor->runNext();  // routed
    settle();
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeProgress")), QStringList{"Waiting for Lab model\u2026"});
    executor->runNext();
    settle();
    // The first piece appears as it came, trailing space included, and the next one is appended to
    // it.
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeAnswerText")), QStringList{"The launch "});
    executor->runNext();
    settle();
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeAnswerText")), QStringList{"The launch moved to March."});
    // Delivers what is left, the answered event and the end of the stream.
    executor->runAll();
    settle();
    // The latency of 1.2345 s is 1234.5 ms, and the page is expected to show whole milliseconds,
    // 1234 and not 1235.
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeLatency")), QStringList{"1234 ms"});
    view->findChild<QPushButton*>(QStringLiteral("knowledgeContextToggle"))->click();
    settle();
    ASSERT_NE(view->findChild<QWidget*>(QStringLiteral("contextPanel")), nullptr);
    EXPECT_EQ(labels(*view, QStringLiteral("contextItem")).size(), 2);
    EXPECT_EQ(labels(*view, QStringLiteral("contextBundleID")), QStringList{"5F0C2A9E"});
    expectMatchesGolden(*view, "knowledge-answered");

    // Ctrl+N resets the form and opens the sheet, on this page only.
    capture.setTitle("left over");
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(capture.state().title, "");
}

TEST_F(KnowledgeFixture, CtrlNOpensTheSheetWithTheFocusOnTheSidebarAndOnlyWhileThePageShows) {
    // The window as the owner has it: the sidebar that opened the page, and the page.
    QWidget window;
    // Adding a widget to this layout makes window its parent, so window deletes the sidebar and
    // the page. Since window is a local, both go before the fixture's models that the page was
    // wired to.
    auto* row = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Knowledge"));
    row->addWidget(sidebar);
    auto* view = new views::KnowledgeView(views::KnowledgeView::Wiring{
        ask, capture, navigator, OfficeDirectory::builtInsOnly(), calendar, [this](QWidget*) { ++sheets; }});
    row->addWidget(view, 1);
    window.resize(1000, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    // With the focus here the key event never passes through the page, so a shortcut that needed
    // the focus inside the page would fail this test.
    sidebar->setFocus();
    ASSERT_TRUE(sidebar->hasFocus());
    QTest::keyClick(sidebar, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(sheets, 1);
    view->hide();  // another section shows
    QTest::keyClick(sidebar, Qt::Key_N, Qt::ControlModifier);
    // Still 1: the second press must do nothing, because the hidden page's shortcut has to be off.
    EXPECT_EQ(sheets, 1);
}

TEST_F(KnowledgeFixture, AFailureShowsItsRecoveryAndTheKeptQuestion) {
    // The exception's text carries markup and technical detail. The summary and recovery expected
    // below are fixed sentences that contain none of it.
    error = std::make_exception_ptr(std::runtime_error("<b>socket</b> closed"));
    auto view = page();
    // The outer spaces are there to be trimmed and the tags to be kept. The question is set on the
    // model and not typed, so this also checks that the page follows the model.
    ask.setQuestion("  Is <i>this</i> plain? ");
    ask.ask();
    executor->runAll();
    settle();
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeFailureSummary")), QStringList{"Orvel could not answer."});
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeFailureRecovery")),
              QStringList{"Try again, or check the audit trail for detail."});
    auto kept = view->findChild<QLabel*>(QStringLiteral("knowledgeKeptQuestion"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text(), "Your question was kept: \"Is <i>this</i> plain?\"");
    // text() returns the same string whatever the format, so the check above cannot tell whether
    // the tags are drawn as characters. By default a QLabel guesses the format and could render
    // them as italics; PlainText rules that out.
    EXPECT_EQ(kept->textFormat(), Qt::PlainText);
}

TEST_F(KnowledgeFixture, AMemoryHandedOverIsShownAndOtherFocusesAreLeftAlone) {
    auto view = page();
    // A note focus is not this page's to take, so it must stay in the navigator and nothing may be
    // shown as found.
    navigator.go(OrvelSection::knowledge, OrvelFocus::note(NoteID("n")));
    settle();
    EXPECT_TRUE(navigator.focus());
    EXPECT_FALSE(view->found());
    auto record = sampleFact("Launch date", "March");
    navigator.go(OrvelSection::knowledge, OrvelFocus::memory(record));
    settle();
    // The page takes a memory focus: it clears it from the navigator and keeps the record itself,
    // which found() then reports.
    EXPECT_FALSE(navigator.focus());
    ASSERT_TRUE(view->found());
    EXPECT_EQ(labels(*view, QStringLiteral("knowledgeMemoryTitle")), QStringList{"Launch date"});
}

TEST_F(KnowledgeFixture, TheSheetFollowsTheKindAndSavesOnCtrlReturnOnlyWhenAllowed) {
    auto journal = std::make_shared<InMemoryJournal>();
    auto memory = std::make_shared<InMemoryMemory>();
    // Gives the model the store that the saved record is counted in at the end, and the policy
    // engine that a save goes with.
    capture.attach(memory, std::make_shared<PolicyEngine>(AuthorityPolicy::orvelDefaults(), journal));
    views::MemoryCaptureView sheet(capture, OfficeDirectory::builtInsOnly());
    sheet.show();
    sheet.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
    settle();
    // Looked up once and used again after the kind changes, so the sheet has to hide and show this
    // field and not rebuild it.
    auto* rationale = sheet.findChild<QPlainTextEdit*>(QStringLiteral("memoryRationale"));
    EXPECT_FALSE(rationale->isVisibleTo(&sheet));
    sheet.findChild<QPushButton*>(QStringLiteral("memoryKind1"))->click();  // Decision
    settle();
    EXPECT_TRUE(rationale->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("memoryBodyLabel"))->text(), "What was decided");
    // The title is still empty, and that is the reason Save is off for the next key press.
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("memoryBlockedReason"))->text(), "Give it a title.");

    auto* body = sheet.findChild<QPlainTextEdit*>(QStringLiteral("memoryBody"));
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    // pending() counts queued work, so it shows whether a save was started without having to run
    // it.
    EXPECT_EQ(executor->pending(), 0u);  // Save is off: nothing happens
    QTest::keyClicks(sheet.findChild<QLineEdit*>(QStringLiteral("memoryTitle")), "Ship in March");
    body->setFocus();
    QTest::keyClicks(body, "Yes");
    QTest::keyClick(body, Qt::Key_Return);  // a new line, not a save
    QTest::keyClicks(body, "Agreed");
    EXPECT_EQ(capture.state().body, "Yes\nAgreed");
    EXPECT_EQ(executor->pending(), 0u);
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(executor->pending(), 1u);
    executor->runAll();
    settle();
    // A QDialog's result starts as Rejected, so Accepted means the sheet closed itself once the
    // save had gone through.
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(memory->records(std::nullopt, std::nullopt, false).size(), 1u);
}

TEST(SearchViewTest, OneSearchAfterABurstOfTypingAndTheResultsPage) {
    auto executor = std::make_shared<ManualExecutor>();
    auto scheduler = std::make_shared<ManualScheduler>(fixedNow);
    auto notes = std::make_shared<InMemoryNotes>();
    auto memory = std::make_shared<InMemoryMemory>();
    auto journal = std::make_shared<InMemoryJournal>();
    auto tasks = std::make_shared<InMemoryTasks>();
    // The fact, the journal entry and the task each contain the word "launch", and the notes store
    // stays empty, which gives the three cards expected below. Their ages are set back from
    // fixedNow: three hours, two minutes and two days.
    auto fact = sampleFact("Launch moved to March", "Agreed with the board on Tuesday.");
    fact.updatedAt = fixedNow - 3 * 3600.0;
    fact.createdAt = fact.updatedAt;
    memory->save(fact);
    journal->append(OrvelEvent{.id = OrvelEventID("E1"), .kind = OrvelEventKind::userAction,
                               .summary = "Saved fact \"Launch moved to March\" to memory.",
                               .occurredAt = fixedNow - 120.0, .actor = OrvelActor::user()});
    NextAction task{.title = "Tell the team about the launch"};
    task.createdAt = task.modifiedAt = fixedNow - 86400.0 * 2;
    task.provenance = Provenance(Provenance::Source::human(OrvelActor::user()), task.createdAt,
                                 Freshness::asOf(task.createdAt), std::nullopt);
    tasks->save(task);
    SearchModel model(executor);
    model.attach(notes, memory, journal, tasks, nullptr);
    OrvelNavigator navigator(OrvelSection::search);
    views::SearchView view({model, navigator, scheduler, scheduler, calendar});
    view.resize(900, 640);
    view.show();
    // Runs what opening the page queued before the counting starts, so that the count below comes
    // from the typing.
    executor->runAll();
    settle();
    int searches = 0;
    // Adds one for each notified state that is in the results phase, so announcing the same
    // results twice would count as two.
    auto watching = model.subscribe([&](const SearchState& s) { searches += s.phase == SearchPhase::results; });
    auto* field = view.findChild<QLineEdit*>(QStringLiteral("searchQuery"));
    for (const char* c : {"l", "a", "u", "n", "c", "h"}) {
        QTest::keyClicks(field, c);
        // Each key is followed by 0.05 s, so typing the word takes 0.3 s in all. At the check
        // after the loop the last key is 0.05 s old, and after the further 0.2 s it is 0.25 s old,
        // by which time the one search must be due.
        scheduler->advance(0.05);
    }
    EXPECT_EQ(searches, 0);
    scheduler->advance(0.2);
    executor->runAll();  // the word pass
    settle();
    EXPECT_EQ(searches, 1);
    auto* list = view.findChild<views::CardListView*>(QStringLiteral("searchResults"));
    ASSERT_EQ(list->cards().size(), 3u);
    EXPECT_TRUE(view.findChild<QPushButton*>(QStringLiteral("searchClear"))->isVisible());
    QStringList coverage;
    // Collected directly and not through labels(), so hidden coverage labels would be counted too.
    for (auto* l : view.findChildren<QLabel*>(QStringLiteral("searchCoverage"))) coverage << l->text();
    ASSERT_EQ(coverage.size(), 2);
    EXPECT_TRUE(coverage[0].startsWith(QStringLiteral("Searched 3 things"))) << coverage[0].toStdString();
    expectMatchesGolden(view, "search-page");

    // The memory hit opens on the knowledge page.
    const auto row = std::find_if(model.state().hits.begin(), model.state().hits.end(),
                                  [](const SearchHit& h) { return h.kind() == SearchKind::memory; }) -
                     model.state().hits.begin();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(int(row), 0)).center());
    EXPECT_EQ(navigator.section(), OrvelSection::knowledge);
}

// Ctrl+F from an open note, while the Vault's read for the search is still
// running (a long note makes it take seconds): the keys typed at once land
// in the field.
TEST(SearchViewTest, KeysTypedRightAfterCtrlFLandWhileTheReadRuns) {
    // Left unrun until the typing is done, which is how the test keeps the search's read
    // unfinished.
    auto executor = std::make_shared<ManualExecutor>();
    auto scheduler = std::make_shared<ManualScheduler>(fixedNow);
    SearchModel model(executor);
    model.attach(std::make_shared<InMemoryNotes>(), std::make_shared<InMemoryMemory>(),
                 std::make_shared<InMemoryJournal>(), std::make_shared<InMemoryTasks>(), nullptr);
    OrvelNavigator navigator(OrvelSection::notes);
    CompanyModeModel mode(scheduler);
    // Builds the search page for the search section and a plain text editor for any other. It
    // captures the models by reference, so they must outlive the window; being declared before it,
    // they are destroyed after it.
    auto screens = [&](OrvelSection section) -> QWidget* {
        if (section == OrvelSection::search) return new views::SearchView({model, navigator, scheduler, scheduler, calendar});
        auto* note = new QTextEdit;
        note->setObjectName(QStringLiteral("openNote"));
        return note;
    };
    views::RootWindow window(navigator, mode, screens, nullptr);
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    auto* note = window.findChild<QTextEdit*>(QStringLiteral("openNote"));
    ASSERT_NE(note, nullptr);
    note->setFocus();
    settle();
    QTest::keyClick(note, Qt::Key_F, Qt::ControlModifier);
    settle();
    ASSERT_EQ(navigator.section(), OrvelSection::search);
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("searchQuery"));
    ASSERT_NE(field, nullptr);
    // The focus must already be in the field although the read has not run.
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The keys go where the owner's keyboard sends them: the focus.
    for (const QChar c : QStringLiteral("board review")) {
        // Looked up again for each key, because the focus might move partway through. If it did,
        // the later letters would go elsewhere and the field would come up short.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClicks(target, QString(c));
    }
    EXPECT_EQ(field->text(), QStringLiteral("board review"));
    executor->runAll();  // the read lands
    settle();
    // Results that arrive late must neither clear nor replace what was typed, and the model must
    // hold the same query as the field.
    EXPECT_EQ(field->text(), QStringLiteral("board review"));
    EXPECT_EQ(model.state().query, "board review");
}

TEST(JournalViewTest, FilterChipsNarrowTheList) {
    auto executor = std::make_shared<ManualExecutor>();
    auto journal = std::make_shared<InMemoryJournal>();
    // Event 1 is the failure and events 0 and 2 are model calls, so the Failure chip should leave
    // one card of three. The times are a second apart, which gives the entries a definite order.
    for (int i = 0; i < 3; ++i)
        journal->append(OrvelEvent{.id = OrvelEventID(), .kind = i == 1 ? OrvelEventKind::failure : OrvelEventKind::modelCall,
                                   .summary = "Event " + std::to_string(i), .occurredAt = fixedNow + double(i)});
    OrvelServices services(VaultState::open({}), journal, executor, std::make_shared<FixedClock>(fixedNow));
    views::JournalView view(services, OfficeDirectory::builtInsOnly(), calendar, std::nullopt);
    view.resize(700, 800);
    view.show();
    executor->runAll();
    settle();
    auto* list = view.findChild<views::CardListView*>(QStringLiteral("journalList"));
    EXPECT_EQ(list->cards().size(), 3u);
    // The chip is a toggle: the first click narrows the list to one card and the second brings
    // back all three. The executor is not run in between, so filtering has to work on the entries
    // already loaded.
    view.findChild<QPushButton*>(QStringLiteral("journalFilter:Failure"))->click();
    settle();
    EXPECT_EQ(list->cards().size(), 1u);
    view.findChild<QPushButton*>(QStringLiteral("journalFilter:Failure"))->click();
    settle();
    EXPECT_EQ(list->cards().size(), 3u);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("journalFooter"))->text(),
              "3 entries in the Vault. Showing the most recent 3.");
}

TEST(JournalViewTest, ACardWhoseSummaryWrapsIsAsTallAsItIsPainted) {
    auto executor = std::make_shared<ManualExecutor>();
    auto journal = std::make_shared<InMemoryJournal>();
    // The summary is long enough to wrap at this view's width, which is what makes the card's
    // height depend on the width it is measured at.
    journal->append(OrvelEvent{
        .id = OrvelEventID(),
        .kind = OrvelEventKind::userAction,
        .summary = "Granted Orvel access to the calendar folders you chose. It reads when events start and end, "
                   "who is invited and which calendar they sit in; it never creates, changes or deletes an event.",
        .occurredAt = fixedNow,
        .actor = OrvelActor::connector(ConnectorID("apple.calendar")),
        .audit = AuditDetails{.action = "calendar.access.grant", .toolOrModel = "Calendar folders",
                              .result = "granted"}});
    OrvelServices services(VaultState::open({}), journal, executor, std::make_shared<FixedClock>(fixedNow));
    views::JournalView view(services, OfficeDirectory::builtInsOnly(), calendar, std::nullopt);
    view.resize(560, 520);
    view.show();
    executor->runAll();
    settle();
    auto* list = view.findChild<views::CardListView*>(QStringLiteral("journalList"));
    ASSERT_EQ(list->cards().size(), 1u);
    // The card fits the viewport less the spacing either side, the width the
    // list paints it at, and is as tall as its lines take at that width.
    const QRect painted = list->visualRect(list->model()->index(0, 0));
    EXPECT_LE(painted.width(), list->viewport()->width() - 2 * list->spacing());
    // A height measured at a greater width than the painted one would allow for too few lines and
    // cut off the end of the summary.
    EXPECT_GE(painted.height(), views::CardListView::heightOf(list->cards()[0], painted.width()));
    // The connector is expected to appear in words meant for the owner and not just as its id.
    EXPECT_TRUE(views::CardListView::textsOf(list->cards()[0]).contains(QStringLiteral("Connector \u00B7 your calendar folders")));
    expectMatchesGolden(view, "audit-card-wrapping");
}

// A card's leading texts give way to its trailing ones: a long name (a
// company's, in an audit card's first line) is cut short before the time
// set at the end of the line, never drawn over it.
TEST(CardListViewTest, ALongLeadingTextIsCutShortBeforeTheTrailingOnes) {
    // Builds a card of one line in which the name is the only thing that varies. The time stays
    // the same, so any difference between two pictures comes from the name.
    auto firstLine = [](const std::string& name) {
        views::PaintedLine line;
        line.leading = {{.text = "User action", .chip = true}, {.text = "You"}, {.text = "\u00B7 " + name},
                        {.text = ""}};
        line.trailing = {{.text = "Dec 18, 3:26 AM"}};
        return views::PaintedCard{{line}};
    };
    // Uses a fresh view of the same size for each name and returns the picture of the last 140
    // pixels of the card's first line. The strip must stay narrow enough that the shortened name
    // ends to the left of it; a wider one would take in leading text and differ even when nothing
    // overlaps.
    auto painted = [&](const std::string& name) {
        views::CardListView view;
        view.resize(480, 120);
        view.setCards({firstLine(name)});
        view.show();
        settle();
        // The trailing end of the first line, where the time is drawn.
        const QRect card = view.visualRect(view.model()->index(0, 0));
        return view.viewport()->grab(QRect(card.right() - 140, card.top(), 140, 36)).toImage();
    };
    // The pictures must match pixel for pixel. A long name drawn over the time, or one that pushed
    // it aside, would make them differ.
    EXPECT_TRUE(painted("QuarterlyBoardCalendarExportFromTheOldServerBeforeTheMoveToTheNewOffice") == painted("Acme"));
}

}  // namespace
}  // namespace orvel::testing
