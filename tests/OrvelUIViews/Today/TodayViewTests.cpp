#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "OrvelUIViews/Shell/GoldenImage.h"
#include "OrvelUI/Today/BriefItemCardPresenter.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUI/Today/Views/BriefItemList.h"
#include "OrvelUI/Today/Views/TodayView.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

const Calendar utc("UTC", "en_US");
const Instant nine = *Instant::parseISO8601("2026-12-16T09:00:00Z");

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

BriefItem item(std::string id, std::string headline, InterruptionLevel level, BriefSection section,
               std::string detail = "") {
    BriefItem i;
    i.id = BriefItemID(std::move(id));
    i.headline = std::move(headline);
    i.detail = std::move(detail);
    i.assignedLevel = level;
    i.section = section;
    i.office = Office::chiefOfStaff();
    i.rationale.summary = "Starts in under two hours.";
    i.provenance = Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), nine, Freshness::asOf(nine));
    return i;
}

DailyBrief busyDay() {
    DailyBrief b;
    b.date = utc.startOfDay(nine);
    b.generatedAt = nine;
    b.openingLine = "3 things left today. Next is Board review at 10:00\u202FAM. 1 person is waiting on you.";
    auto board = item("E#1797415200", "Board review", InterruptionLevel::important, BriefSection::mattersToday,
                      "10:00\u202FAM, 60 min. With Ann Lee, Bo Park. From Work.");
    board.rationale.assessment = AttentionAssessment(
        {AttentionFactorScore(AttentionFactor::urgency, 0.8, "Starts within the hour."),
         AttentionFactorScore(AttentionFactor::consequence, 0.55, "You weighed Work as Substantial.",
                              Confidence::medium())},
        0.62, Confidence::high());
    auto slack = item("slack.C1", "Ann is waiting on you", InterruptionLevel::routine, BriefSection::responses,
                      "8:10\u202FAM \u2014 \"<img src=x> can you sign?\"");
    slack.levelReason = "You have promoted this twice, most recently today.";
    auto focus = item("focus.1797422400.0", "12:00\u202FPM \u2013 6:00\u202FPM", InterruptionLevel::routine,
                      BriefSection::focusWindows, "360 minutes with nothing scheduled against it.");
    b.items = {board, slack, focus,
               item("task.t1", "Send the deck", InterruptionLevel::routine, BriefSection::mattersToday, "Tagged work.")};
    BriefHighlights h;
    h.meetingsLeft = 3;
    h.peopleWaiting = 1;
    h.dueToday = 0;
    h.focusMinutes = 360;
    h.nextTitle = "Board review";
    h.nextAt = nine.adding(3600);
    h.nextDetail = "60 min \u00B7 with Ann Lee, Bo Park";
    b.highlights = h;
    b.sourceHealth = {{"Calendar", Freshness::asOf(nine), nine, std::nullopt},
                      {"Slack", Freshness::stale(nine.adding(-7200)), std::nullopt, std::nullopt}};
    return b;
}

struct TodayFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(nine);
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    OrvelServices services{VaultState::open(VaultSummary{"Vault", "/tmp/v", 1, "v0.3", nine}), journal, executor,
                           clock};
    CompanyModeModel mode{clock};
    std::function<DailyBrief()> day = busyDay;
    BriefModel briefs{DailyBrief{}, [this](const OfficeDirectory&) { return day(); }, executor};
    std::unique_ptr<views::TodayView> view;

    void open(views::TodaySlots fill = {}, std::chrono::milliseconds budget = std::chrono::seconds(10)) {
        view = std::make_unique<views::TodayView>(
            views::TodayView::Wiring{briefs, services, mode, clock, utc, std::move(fill), budget});
        view->resize(860, 1500);
        view->show();
        settle();
    }
    QString label(const char* name) {
        auto* l = view->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    }
    // The shown card lists, top to bottom.
    std::vector<views::FittedListView*> lists() {
        std::vector<views::FittedListView*> out;
        for (auto* list : view->findChildren<views::FittedListView*>(QStringLiteral("briefItemList")))
            if (list->isVisible()) out.push_back(list);
        std::sort(out.begin(), out.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(view->widget(), QPoint()).y() < b->mapTo(view->widget(), QPoint()).y();
        });
        return out;
    }
    static const std::vector<BriefItemCardState>& rowsOf(views::FittedListView* list) {
        return static_cast<views::BriefCardListModel*>(list->model())->rows();
    }
    std::vector<QString> cardOrder() {
        std::vector<QString> out;
        for (auto* list : lists())
            for (const auto& row : rowsOf(list)) out.push_back(QString::fromStdString(row.id));
        return out;
    }
    const BriefItemCardState* card(const QString& id) {
        for (auto* list : lists())
            for (const auto& row : rowsOf(list))
                if (QString::fromStdString(row.id) == id) return &row;
        return nullptr;
    }
    // The real button `name` over card `id`: the card is made current, so it
    // carries them.
    QPushButton* button(const QString& id, const char* name) {
        for (auto* list : lists()) {
            const auto& rows = rowsOf(list);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (QString::fromStdString(rows[i].id) == id) {
                    const auto index = list->model()->index(static_cast<int>(i), 0);
                    list->setCurrentIndex(index);
                    list->scrollTo(index);
                    settle();
                    auto* editor = list->indexWidget(index);
                    return editor ? editor->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
                }
        }
        return nullptr;
    }
};

TEST_F(TodayFixture, TheFirstBuildShowsThatTheBriefIsBeingAssembledThenTheDay) {
    open();
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("todayAssembling")));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("emptyState")));
    executor->runAll();
    settle();
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("todayAssembling")));
    EXPECT_EQ(label("todayDate"), "WEDNESDAY, DECEMBER 16");
    EXPECT_EQ(label("todayAssembled"), "Assembled 9:00\u202FAM");
    EXPECT_EQ(label("nextCountdown"), "in 1h 0m");
    EXPECT_EQ(label("sourceTitle"), "Slack is not current.");
    // Outside text is plain: a Slack message's markup shows as written.
    ASSERT_TRUE(card(QStringLiteral("slack.C1")));
    EXPECT_EQ(card(QStringLiteral("slack.C1"))->detail, "8:10\u202FAM \u2014 \"<img src=x> can you sign?\"");
    EXPECT_TRUE(views::briefItemCardText(*card(QStringLiteral("slack.C1"))).contains(QStringLiteral("<img src=x>")));
}

// The column is built again only when what it shows changes: a journal
// entry that Today does not show leaves every widget as it was.
TEST_F(TodayFixture, AChangeTodayDoesNotShowLeavesTheColumnAsItIs) {
    open();
    executor->runAll();
    settle();
    QPointer<QWidget> header = view->findChild<QWidget*>(QStringLiteral("todayHeader"));
    ASSERT_FALSE(header.isNull());
    const auto countBefore = services.storedEventCount();
    OrvelEvent e;
    e.id = OrvelEventID("note-saved");
    e.kind = OrvelEventKind::userAction;
    e.summary = "Saved a note";
    e.occurredAt = nine;
    services.record(e);
    executor->runAll();
    settle();
    EXPECT_EQ(services.storedEventCount(), countBefore + 1);
    EXPECT_FALSE(header.isNull());
    EXPECT_EQ(label("todayDate"), "WEDNESDAY, DECEMBER 16");
}

// A change builds only the blocks it changes: the others, and the widgets
// other areas filled the slots with, are kept.
TEST_F(TodayFixture, AChangeBuildsOnlyTheBlocksItChanges) {
    int slotsMade = 0;
    views::TodaySlots fill;
    fill.setupCard = [&slotsMade] {
        ++slotsMade;
        auto* l = new QLabel(QStringLiteral("setup"));
        l->setObjectName(QStringLiteral("setupSlot"));
        return l;
    };
    fill.focusCard = [&slotsMade] {
        ++slotsMade;
        auto* l = new QLabel(QStringLiteral("focus card"));
        l->setObjectName(QStringLiteral("focusSlot"));
        return l;
    };
    open(fill);
    executor->runAll();
    settle();
    ASSERT_EQ(slotsMade, 2);
    auto find = [this](const char* name) { return QPointer<QWidget>(view->findChild<QWidget*>(QString::fromLatin1(name))); };
    const auto header = find("todayHeader");
    const auto counts = find("dayCounts");
    const auto sections = find("filterAndSections");
    ASSERT_TRUE(header && counts && sections);

    // A recorded correction adds its card and nothing else is built.
    OrvelEvent e;
    e.id = OrvelEventID("correction-1");
    e.kind = OrvelEventKind::correction;
    e.summary = "Promoted \"Send the deck\" from Important to Critical.";
    e.occurredAt = nine;
    services.record(e);
    executor->runAll();
    settle();
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("correctionSummary")).size(), 1);
    EXPECT_EQ(find("todayHeader"), header);
    EXPECT_EQ(find("dayCounts"), counts);
    EXPECT_EQ(find("filterAndSections"), sections);
    EXPECT_EQ(slotsMade, 2);

    // A minute later the countdown alone has changed: the counts are built
    // again, below a header that stays.
    clock->advance(60);
    view->render();
    settle();
    EXPECT_EQ(label("nextCountdown"), "in 59m");
    EXPECT_TRUE(counts.isNull());
    auto* focus = view->findChild<QWidget*>(QStringLiteral("focusSlot"));
    ASSERT_TRUE(focus);
    EXPECT_TRUE(find("dayCounts")->isAncestorOf(focus));
    EXPECT_TRUE(focus->isVisible());
    EXPECT_EQ(find("todayHeader"), header);
    EXPECT_EQ(find("filterAndSections"), sections);
    EXPECT_EQ(slotsMade, 2);

    // The blocks stay in the presenter's order.
    auto* column = find("dayCounts")->parentWidget();
    std::vector<QWidget*> shown;
    for (auto* child : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible()) shown.push_back(child);
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    std::vector<QString> names;
    for (auto* w : shown) names.push_back(w->objectName());
    EXPECT_EQ(names, (std::vector<QString>{"todayHeader", "sourcesPanel", "setupSlot", "dayCounts",
                                           "filterAndSections", "correctionsCard"}));
}

// A long brief shows its first cards with the column and adds the rest a
// batch per turn of the event loop, in order; a column built again drops
// the batches still to come.
TEST_F(TodayFixture, ALongBriefShowsEveryCardInOrderAndAFilterBuildsThemAgain) {
    day = [] {
        auto b = busyDay();
        b.items.clear();
        for (int i = 0; i < 100; ++i)
            b.items.push_back(item("task.t" + std::to_string(1000 + i), "Task " + std::to_string(i),
                                   InterruptionLevel::routine, BriefSection::mattersToday));
        return b;
    };
    open();
    executor->runAll();
    settle();
    // In the presenter's order.
    std::vector<QString> expected;
    for (const auto& section : view->shown().sections)
        for (const auto& c : section.cards) expected.push_back(QString::fromStdString(c.id));
    ASSERT_EQ(expected.size(), 100u);
    EXPECT_TRUE(cardOrder() == expected);

    // Filtering builds the column again, in the same order.
    view->screen().tapChip(InterruptionLevel::routine);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    settle();
    EXPECT_EQ(cardOrder().size(), 100u);
}

TEST_F(TodayFixture, PromotingMovesTheCardAndJournalsTheExactCorrection) {
    open();
    executor->runAll();
    settle();
    EXPECT_EQ(cardOrder(), (std::vector<QString>{"E#1797415200", "task.t1", "slack.C1", "focus.1797422400.0"}));
    button(QStringLiteral("task.t1"), "cardPromote")->click();
    settle();
    button(QStringLiteral("task.t1"), "cardPromote")->click();
    settle();
    EXPECT_EQ(cardOrder(), (std::vector<QString>{"task.t1", "E#1797415200", "slack.C1", "focus.1797422400.0"}));
    EXPECT_FALSE(card(QStringLiteral("task.t1"))->promoteEnabled);
    EXPECT_FALSE(button(QStringLiteral("task.t1"), "cardPromote")->isEnabled());
    executor->runAll();
    settle();
    const auto written = journal->all();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].summary, "Promoted \"Send the deck\" from Important to Critical.");
    EXPECT_EQ(written[1].audit->result, "important \u2192 critical");
    // The journal window was read again, and the corrections card lists both.
    EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("correctionSummary")).size(), 2);
}

TEST_F(TodayFixture, AFilterChipNarrowsTheSectionsButNotTheCounts) {
    open();
    executor->runAll();
    settle();
    QPushButton* important = nullptr;
    for (auto* chip : view->findChildren<QPushButton*>(QStringLiteral("levelChip")))
        if (chip->property("level").toString() == QStringLiteral("important")) important = chip;
    ASSERT_NE(important, nullptr);
    important->click();
    settle();
    EXPECT_EQ(cardOrder(), std::vector<QString>{"E#1797415200"});
    EXPECT_EQ(label("filterDescription"), "Surface at a natural breakpoint or prominently in-app.");
    std::vector<QString> counts;
    for (auto* chip : view->findChildren<QPushButton*>(QStringLiteral("levelChip")))
        counts.push_back(chip->findChild<QLabel*>(QStringLiteral("chipCount"))->text());
    EXPECT_EQ(counts, (std::vector<QString>{"4", "0", "1", "3", "0"}));
}

TEST_F(TodayFixture, SlotsFromOtherAreasSitInTheirPlaces) {
    views::TodaySlots fill;
    fill.focusCard = [] {
        auto* l = new QLabel(QStringLiteral("focus card"));
        l->setObjectName(QStringLiteral("focusSlot"));
        return l;
    };
    fill.missLedgerFooter = [] {
        auto* l = new QLabel(QStringLiteral("ledger"));
        l->setObjectName(QStringLiteral("ledgerSlot"));
        return l;
    };
    open(fill);
    auto* waiting = view->findChild<QLabel*>(QStringLiteral("focusSlot"));
    EXPECT_TRUE(!waiting || !waiting->isVisible());  // no counts while assembling
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("ledgerSlot")));
    executor->runAll();
    settle();
    auto* focus = view->findChild<QLabel*>(QStringLiteral("focusSlot"));
    ASSERT_TRUE(focus);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("dayCounts"))->isAncestorOf(focus));
}

// A landing that changes every block is built across turns of the event
// loop, a block a turn here, always in the presenter's order; a drawing that
// arrives between turns is what the rest is built from.
TEST_F(TodayFixture, ALandingOfManyBlocksIsBuiltAcrossTurnsFromTheNewestState) {
    open({}, std::chrono::milliseconds(0));
    auto shownNames = [this] {
        auto* column = view->findChild<QWidget*>(QStringLiteral("todayHeader"))->parentWidget();
        std::vector<QWidget*> shown;
        for (auto* child : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) shown.push_back(child);
        std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        std::vector<std::string> names;
        for (auto* w : shown) names.push_back(w->objectName().toStdString());
        return names;
    };
    // The passes of the event loop until the column changes.
    auto nextBlock = [&] {
        const auto before = shownNames();
        for (int pass = 0; pass < 5 && shownNames() == before; ++pass) QApplication::processEvents();
    };
    auto* assembling = view->findChild<QWidget*>(QStringLiteral("todayHeader"));
    executor->runAll();
    // The landing builds the new header alone; the rest waits for the loop.
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("todayHeader")), assembling);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"todayHeader"}));
    nextBlock();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"todayHeader", "sourcesPanel"}));

    // A chip is tapped before the sections are built: they are built once,
    // narrowed, and the counts above them wait no longer than their turn.
    view->screen().tapChip(InterruptionLevel::important);
    for (auto names = std::vector<std::string>(); names != shownNames();) {
        names = shownNames();
        nextBlock();
    }
    settle();
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("filterAndSections")).size(), 1);
    EXPECT_EQ(cardOrder(), std::vector<QString>{"E#1797415200"});
    EXPECT_EQ(label("nextCountdown"), "in 1h 0m");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"todayHeader", "sourcesPanel", "dayCounts", "filterAndSections"}));
}

// A brief that lands before another area's widget was made ahead does not
// make it on the same turn as the blocks above it, whatever the budget.
TEST_F(TodayFixture, AnotherAreasWidgetStillToMakeWaitsForATurnOfItsOwn) {
    int made = 0;
    views::TodaySlots fill;
    fill.setupCard = [&made] {
        ++made;
        auto* l = new QLabel(QStringLiteral("setup"));
        l->setObjectName(QStringLiteral("setupSlot"));
        return l;
    };
    view = std::make_unique<views::TodayView>(
        views::TodayView::Wiring{briefs, services, mode, clock, utc, fill, std::chrono::seconds(10)});
    view->resize(860, 1500);
    view->show();
    executor->runAll();
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("todayHeader")));
    EXPECT_EQ(made, 0);
    auto setupShown = [this] {
        auto* setup = view->findChild<QLabel*>(QStringLiteral("setupSlot"));
        return setup && setup->isVisible();
    };
    for (int pass = 0; pass < 10 && !setupShown(); ++pass) QApplication::processEvents();
    EXPECT_TRUE(setupShown());
    EXPECT_EQ(made, 1);
}

// Another area's widget that is a block of its own waits hidden where its
// block goes and is shown there, rather than moved there when the brief
// lands: a widget moved to a new parent has its whole style worked out
// again. Landing while the screen is hidden, it shows with the screen.
TEST_F(TodayFixture, AnotherAreasBlockIsShownWhereItWaited) {
    struct Moves : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ParentChange) ++count;
            return false;
        }
    } moves;
    QPointer<QLabel> setup;
    views::TodaySlots fill;
    fill.setupCard = [&setup] {
        setup = new QLabel(QStringLiteral("setup"));
        return setup.data();
    };
    open(fill);
    ASSERT_TRUE(setup);  // made ahead, while the brief is assembling
    EXPECT_FALSE(setup->isVisible());
    setup->installEventFilter(&moves);
    view->hide();
    executor->runAll();
    settle();
    view->show();
    settle();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(moves.count, 0);
}

TEST_F(TodayFixture, GoldenBusyDay) {
    open();
    executor->runAll();
    settle();
    expectMatchesGolden(*view, "today-busy");
}

TEST_F(TodayFixture, GoldenWithAKoreanSenderAndAnEmojiSubject) {
    day = [] {
        auto b = busyDay();
        auto mail = item("email.42", "\uAE40\uBBFC\uC900 is waiting on a reply", InterruptionLevel::routine,
                         BriefSection::responses,
                         "\uB2E4\uC74C \uC8FC \uC774\uC0AC\uD68C \uC790\uB8CC \uD655\uC778 "
                         "\uBD80\uD0C1\uB4DC\uB9BD\uB2C8\uB2E4 \U0001F4CA\U0001F64F");
        mail.provenance = Provenance(Provenance::Source::connector(ConnectorID("imap.email")), nine, Freshness::asOf(nine));
        b.items.insert(b.items.begin() + 2, mail);
        return b;
    };
    open();
    executor->runAll();
    settle();
    expectMatchesGolden(*view, "today-korean-emoji");
}

TEST(BriefItemCardViewTest, GoldenWithItsReasoningOpen) {
    auto i = busyDay().items[0];
    i.rationale.openQuestions = {"Whether Bo still needs the numbers."};
    const auto state = presentBriefItemCard(i, true, false, OfficeDirectory::builtInsOnly(), utc);
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    page.setStyleSheet(QStringLiteral("QWidget#page { background: %1; }").arg(views::css(PaletteToken::background)));
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* model = new views::BriefCardListModel(views::briefItemCardText);
    views::BriefItemCardDelegate* delegate = nullptr;
    auto* list = views::briefItemList(model, delegate);
    model->setRows({state});
    column->addWidget(list);
    column->addStretch(1);
    // The list stays shorter than its window by a margin; this one shows
    // the whole card.
    page.setFixedSize(640, 720);
    page.show();
    settle();
    EXPECT_TRUE(list->fitsAll());
    auto closed = state;
    closed.isExpanded = false;
    EXPECT_GT(list->rowHeight(0), views::BriefItemCardDelegate::measure(closed, list->rowWidth(), true) + 200);
    EXPECT_TRUE(views::briefItemCardText(state).contains(QStringLiteral("Whether Bo still needs the numbers.")));
    expectMatchesGolden(page, "brief-item-card-reasoning");
}

// A year's brief is one row per item in the section's list, not a widget
// per item, and the list keeps where the owner scrolled it as the brief
// changes; the arrows and the reasoning link of a card deep in the list
// reach the model as the first card's do.
TEST_F(TodayFixture, AThousandsLongBriefIsRowsOfAListThatKeepsItsScrollPosition) {
    day = [] {
        auto b = busyDay();
        b.items.clear();
        for (int n = 0; n < 2000; ++n)
            b.items.push_back(item("task.n" + std::to_string(n), "Task number " + std::to_string(n),
                                   InterruptionLevel::routine, BriefSection::mattersToday, "Tagged work."));
        return b;
    };
    open();
    executor->runAll();
    settle();
    ASSERT_EQ(lists().size(), 1u);
    auto* list = lists()[0];
    EXPECT_EQ(list->model()->rowCount(), 2000);
    EXPECT_LT(view->findChildren<QWidget*>().size(), 300);
    EXPECT_FALSE(list->fitsAll());

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    settle();
    const int scrolled = list->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const auto middle = list->indexAt(list->viewport()->rect().center());
    ASSERT_TRUE(middle.isValid());
    const auto id = QString::fromStdString(rowsOf(list)[static_cast<std::size_t>(middle.row())].id);

    // The drawn reasoning link opens the card's reasoning.
    const auto* row = card(id);
    const QRect link = views::BriefItemCardDelegate::actionRect(*row, list->visualRect(middle), middle.row() == 0,
                                                                views::BriefItemCardDelegate::Action::reasoning);
    QTest::mouseMove(list->viewport(), link.center());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, link.center());
    settle();
    EXPECT_TRUE(card(id)->isExpanded);
    EXPECT_EQ(lists()[0], list);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);

    // Its real buttons promote and demote it; the list stays where it was.
    for (const char* name : {"cardPromote", "cardDemote"}) {
        auto* arrow = button(id, name);
        ASSERT_TRUE(arrow) << name;
        EXPECT_EQ(arrow->accessibleName(), name == std::string("cardPromote") ? "Promote" : "Demote");
        const int before = list->verticalScrollBar()->value();
        arrow->click();
        settle();
        executor->runAll();
        settle();
        EXPECT_EQ(list->verticalScrollBar()->value(), before) << name;
    }
    std::vector<std::string> summaries;
    for (const auto& e : journal->all()) summaries.push_back(e.summary);
    const auto title = "\"Task number " + id.mid(6).toStdString() + "\"";
    EXPECT_NE(std::find(summaries.begin(), summaries.end(), "Promoted " + title + " from Routine to Important."),
              summaries.end());
    EXPECT_NE(std::find(summaries.begin(), summaries.end(), "Demoted " + title + " from Important to Routine."),
              summaries.end());
    EXPECT_EQ(list->model()->rowCount(), 2000);
}

// A list that scrolls itself inside the scrolling page comes to rest on a
// whole card whichever way it was moved: a turn of the wheel, a drag of its
// scroll bar to any point, a page down from the keyboard.
TEST_F(TodayFixture, AListThatScrollsItselfRestsOnAWholeCard) {
    day = [] {
        auto b = busyDay();
        b.items.clear();
        for (int n = 0; n < 2000; ++n)
            b.items.push_back(item("task.n" + std::to_string(n),
                                   "Task number " + std::to_string(n) + (n % 3 ? "" : " with a longer headline"),
                                   InterruptionLevel::routine, BriefSection::mattersToday,
                                   n % 2 ? "Tagged work." : "Tagged work, with a detail long enough to take a line of its own."));
        return b;
    };
    open();
    executor->runAll();
    settle();
    ASSERT_EQ(lists().size(), 1u);
    auto* list = lists()[0];
    ASSERT_FALSE(list->fitsAll());
    auto topCardIsWhole = [&](const char* how) {
        settle();
        const auto top = list->indexAt(QPoint(list->viewport()->width() / 2, 0));
        ASSERT_TRUE(top.isValid()) << how;
        EXPECT_EQ(list->visualRect(top).top(), 0) << how << ": the card at the top is cut";
    };
    auto* bar = list->verticalScrollBar();
    for (double at : {0.137, 0.5, 0.8311}) {
        bar->setValue(static_cast<int>(bar->maximum() * at));
        topCardIsWhole("a drag of the scroll bar");
    }
    for (int delta : {-40, -120, 60}) {
        const QPoint centre = list->viewport()->rect().center();
        QWheelEvent wheel(centre, list->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
        topCardIsWhole("a turn of the wheel");
    }
    list->setFocus();
    QTest::keyClick(list, Qt::Key_PageDown);
    topCardIsWhole("a page down");
    EXPECT_GT(bar->value(), 0);
}

}  // namespace
}  // namespace orvel::testing
