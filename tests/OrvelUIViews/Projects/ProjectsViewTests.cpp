/*
 * Runs the projects page, its row model and row delegate, and the OmniFocus settings pane against
 * in-memory stores, and checks what they show and what ends up stored. A step in the widget tests
 * starts with a click, a mouse event or a navigation, which leaves work queued on the manual
 * executor. runAll() or runNext() carries that work out, and settle() then lets the widgets catch
 * up before anything is asserted. Delays pass when a test advances the manual scheduler. The row
 * model and delegate tests need none of this: they hand over pages of rows directly and count
 * measurements and redraw signals.
 */
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "OrvelUI/Projects/Views/OmniFocusSettingsPane.h"
#include "OrvelUI/Projects/Views/ProjectListView.h"
#include "OrvelUI/Projects/Views/ProjectsView.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/OmniFocusPackage.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

namespace fs = std::filesystem;

// The one instant both fixtures start from. Due dates, ages and file times are offsets in seconds
// from it, so no result depends on the day the tests run.
const Instant now = at("2026-12-16T09:30:00Z");

// Lets queued Qt work finish. Handling one event can post another, hence several rounds, and
// deferred deletes are sent by hand because processEvents() alone leaves them pending; without
// that, findChild() could still return a widget that was already replaced.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A general-sensitivity project made a day ago, with no activity date. Tests change the returned
// copy before saving it when they need more.
Project project(const std::string& id, const std::string& name, const std::string& office = "chiefOfStaff") {
    return Project{.id = ProjectID(id), .name = name, .office = Office(office), .sensitivity = Sensitivity::general,
                   .createdAt = now - 86400, .modifiedAt = now - 86400};
}

// Leaving out `in` files the task under no project, which is the inbox. The office stays
// chiefOfStaff whatever the project's office is, so "wait" differs from its homeOffice project
// "hiring".
NextAction action(const std::string& id, const std::string& title, std::optional<std::string> in = std::nullopt) {
    return NextAction{.id = TaskID(id), .title = title,
                      .project = in ? std::optional(ProjectID(*in)) : std::nullopt,
                      .office = Office::chiefOfStaff(), .createdAt = now - 3600, .modifiedAt = now - 3600};
}

// Members are built in the order written, and the model, navigator and mode take the ones above
// them, so the store, executor and scheduler have to stay first.
struct ProjectsViewFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(now);
    std::shared_ptr<InMemoryTasks> store = std::make_shared<InMemoryTasks>();
    ProjectsModel model{store, {}, {}, executor, scheduler, Calendar("UTC", "en_US")};
    OrvelNavigator navigator{OrvelSection::projects};
    CompanyModeModel mode{scheduler};

    // Saves 43 projects and 4 tasks before a view exists: "launch", "hiring", "idle" and 40
    // fillers. "launch" carries markup in its name, restricted sensitivity and activity 20 days
    // old, so one card covers several special cases.
    void SetUp() override {
        auto launch = project("launch", "Launch <b>the</b> site");
        launch.sensitivity = Sensitivity::restricted;
        launch.lastMeaningfulActivity = now - 20 * 86400;
        store->save(launch);
        store->save(project("hiring", "Hiring", "homeOffice"));
        store->save(project("idle", "Quiet project"));
        // Overdue by an hour and flagged, which is why its menu later offers "Unflag" and "Clear
        // due date".
        auto late = action("late", "Send the deck", "launch");
        late.dueBy = now - 3600;
        late.isFlagged = true;
        store->save(late);
        store->save(action("copy", "Write the copy", "launch"));
        auto waiting = action("wait", "Offer letter", "hiring");
        // The only task of "hiring", so that project has nothing but blocked work and counts as
        // waiting on someone.
        waiting.blockedBy = "Dana";
        store->save(waiting);
        store->save(action("inbox", "Renew passport"));
        // Enough fillers to make the list longer than the window. Numbering from 100 keeps the
        // names equally long, so they sort alike as text and as numbers.
        for (int i = 0; i < 40; ++i) store->save(project("p" + std::to_string(i), "Filler " + std::to_string(100 + i)));
    }

    // The first load is queued on the executor, so the view is shown, the queue run and the
    // widgets settled before it is returned. The view works on the fixture's model and navigator,
    // and must be gone before the fixture is.
    std::unique_ptr<views::ProjectsView> makeView() {
        auto view = std::make_unique<views::ProjectsView>(model, navigator, mode, scheduler, scheduler,
                                                          Calendar("UTC", "en_US"));
        view->resize(900, 720);
        view->show();
        executor->runAll();
        settle();
        return view;
    }

    // Names of the status chips on screen. Hidden chips are skipped, so the view has to be shown
    // first; mid(11) cuts off the 11 characters of "statusChip:".
    static std::vector<std::string> chips(QWidget& root) {
        std::vector<std::string> out;
        for (auto* b : root.findChildren<QPushButton*>())
            if (b->objectName().startsWith(QStringLiteral("statusChip:")) && b->isVisible())
                out.push_back(b->objectName().mid(11).toStdString());
        return out;
    }
};

TEST_F(ProjectsViewFixture, ThePageListsFiltersAndRevealsATask) {
    auto view = makeView();
    // "launch" has two open tasks and is moving, "hiring" waits on Dana, and "idle" plus 40
    // fillers make 41 stalled. The inbox task brings the open tasks to four.
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("projectsHeadline"))->text(),
              "1 moving · 1 waiting on someone · 41 stalled · 4 open tasks");
    EXPECT_EQ(chips(*view), (std::vector<std::string>{"All", "Active", "Blocked", "Stalled"}));
    // Titles from records are plain text.
    const auto launchRow = view->rows()->indexOf("launch");
    ASSERT_GE(launchRow, 0);
    EXPECT_EQ(view->rows()->index(launchRow).data().toString(), "Launch <b>the</b> site");

    view->findChild<QPushButton*>(QStringLiteral("statusChip:Blocked"))->click();
    settle();
    EXPECT_EQ(model.state().statusFilter, ProjectStatus::blocked);
    // With a filter on, the chips left are "All" and the chosen one.
    EXPECT_EQ(chips(*view), (std::vector<std::string>{"All", "Blocked"}));
    // "hiring" is both blocked and in the home office, so the two filters together hide "launch"
    // and its task "copy". The navigation below has to undo both.
    view->findChild<QPushButton*>(QStringLiteral("officeChip:Home Office"))->click();
    settle();
    EXPECT_EQ(model.state().officeFilter, Office::homeOffice());

    // A task of a project far down the list: filters cleared, its card
    // opened, the row scrolled into view and ringed.
    navigator.go(OrvelSection::projects, OrvelFocus::action(TaskID("copy")));
    // The filters are cleared once the queued work has run; the ring is checked after the
    // scheduler has moved as well.
    executor->runAll();
    settle();
    EXPECT_FALSE(model.state().statusFilter);
    EXPECT_FALSE(model.state().officeFilter);
    // The reveal is timed: 0.08 seconds on, the row is ringed, and after 4 more the ring is gone.
    scheduler->advance(0.08);
    settle();
    const int row = view->rows()->indexOf("copy");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(view->rows()->row(row).ringed);
    EXPECT_TRUE(view->rows()->row(row).nested);
    const QRect shown = view->list()->visualRect(view->rows()->index(row));
    // Part of the row inside the viewport is enough; it need not be wholly visible.
    EXPECT_TRUE(view->list()->viewport()->rect().intersects(shown));
    scheduler->advance(4);
    settle();
    // The index is looked up again because rows may have moved since the first lookup.
    EXPECT_FALSE(view->rows()->row(view->rows()->indexOf("copy")).ringed);
}

TEST_F(ProjectsViewFixture, ARowsMarkCompletesItAndItsMenuFilesFlagsAndDeletes) {
    // Must be saved before makeView() loads the page. It is the 44th project, and its ampersand
    // tests how menu texts are escaped.
    store->save(project("rd", "R&D"));
    auto view = makeView();
    const int row = view->rows()->indexOf("inbox");
    ASSERT_GE(row, 0);
    const QRect rect = view->list()->visualRect(view->rows()->index(row));
    // The delegate itself says where the mark lies within the row, so the click follows the
    // drawing if the layout changes.
    const QPoint mark = views::ProjectRowDelegate::completionRect(view->rows()->row(row), rect).center();
    // An item view receives mouse input through its viewport, so press and release both go there,
    // in viewport coordinates.
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, mark, view->list()->viewport()->mapToGlobal(mark), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->list()->viewport(), &event);
    }
    executor->runAll();
    EXPECT_TRUE(store->action(TaskID("inbox"))->isComplete());

    settle();
    // The index of the "launch" card, not of the task "late". Expanding the card adds rows below
    // it, so this index still holds and late + 1 is its first task.
    const int late = view->rows()->indexOf("launch");
    view->screen().toggleExpanded(ProjectID("launch"));
    settle();
    view->showTaskMenu(late + 1, QPoint(10, 10));
    auto* menu = view->findChild<QMenu*>(QStringLiteral("taskMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    // Separators become dashes, so one string comparison checks wording, order and grouping.
    for (auto* a : menu->actions()) titles << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(titles.join(QStringLiteral(" | ")),
              "Unflag | Due today | Clear due date | — | File under | — | Delete");
    QMenu* fileUnder = nullptr;
    // "File under" is recognised by having a submenu, not by its text.
    for (auto* a : menu->actions())
        if (a->menu()) fileUnder = a->menu();
    ASSERT_NE(fileUnder, nullptr);
    EXPECT_EQ(fileUnder->actions().size(), 45);  // the inbox and every project
    // "R&D" reads as written and is no shortcut letter.
    QStringList names;
    // Qt takes a single "&" as the mark of a shortcut letter: "R&D" would give Alt+D, while "R&&D"
    // gives none and is drawn as "R&D". The replace turns the escaped form back before names are
    // compared.
    for (auto* a : fileUnder->actions()) {
        EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
        names << a->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    EXPECT_TRUE(names.contains(QStringLiteral("R&D")));
    // The first entry is the inbox, so choosing it takes the task out of "launch" and leaves its
    // project empty.
    fileUnder->actions()[0]->trigger();
    executor->runAll();
    EXPECT_FALSE(store->action(TaskID("late"))->project);
    menu->close();
    settle();
}

TEST_F(ProjectsViewFixture, TheProjectsPageLooksAsItShould) {
    model.setStatusFilter(std::nullopt);
    auto view = makeView();
    // Expanding "launch" puts nested task rows, one of them overdue and flagged, into the picture
    // beside the plain cards.
    view->screen().toggleExpanded(ProjectID("launch"));
    settle();
    expectMatchesGolden(*view, "projects-page");
}

TEST(ProjectsSymbolsTest, EverySymbolTheScreensUseIsDrawnByTheFont) {
    const QFontMetrics metrics(views::font(views::text::body));
    for (const char* symbol : {"circle", "checkmark.circle.fill", "flag.fill", "plus.circle", "folder",
                               "checkmark.seal", "checkmark.circle", "exclamationmark.octagon.fill"}) {
        const QString glyph = views::symbolGlyph(symbol);
        // A bullet in place of the symbol counts as a failure. The second check is needed too,
        // since a glyph can be chosen and still be absent from the body font.
        EXPECT_NE(glyph, QStringLiteral("\u2022")) << symbol;
        EXPECT_TRUE(metrics.inFont(glyph.at(0))) << symbol;
    }
}

// ---- the OmniFocus pane ---------------------------------------------------------

struct PaneFixture : ::testing::Test {
    // Each member uses those above it, from the folder on disk up to the model, so their order
    // matters. The directory comes first and is therefore removed last.
    TemporaryDirectory directory;
    fs::path package = directory / "OmniFocus.ofocus";
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    OmniFocusFolderStore folders{settings};
    std::shared_ptr<OmniFocusStore> omniFocus = std::make_shared<OmniFocusStore>(folders, settings, clock);
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // The file picker is replaced by a function that answers at once with the package, so a click
    // on "choose" opens no dialog.
    OmniFocusImportModel model{{omniFocus, folders, tasks, {}, {},
                                [this](const FilePicking::Request&, FilePicking::Answer a) { a(package); }, "/home",
                                executor, clock}};

    void SetUp() override {
        // One folder, one project and one task. "p" is a project because it has a project element,
        // and "t" is a task within it through its idref. The escaped tags make the folder's name
        // literally "Work <i>stuff</i>".
        writeTransaction(package, "00000000000000=base.zip", R"(
            <folder id="f"><name>Work &lt;i&gt;stuff&lt;/i&gt;</name></folder>
            <task id="p"><name>Launch</name><project><folder idref="f"/><status>active</status></project></task>
            <task id="t"><task idref="p"/><name>Draft</name></task>)",
                         now - 3600);
    }
    // Reads the line's planText property. A missing line gives "<no plan>" instead of a crash, so
    // a failed comparison shows what was wrong.
    static QString planText(QWidget& pane) {
        auto* line = pane.findChild<QWidget*>(QStringLiteral("omnifocusPlanLine"));
        return line ? line->property("planText").toString() : QStringLiteral("<no plan>");
    }
};

TEST_F(PaneFixture, ThePaneGoesThroughChoosePlanAndImported) {
    views::OmniFocusSettingsPane pane(model, clock);
    pane.resize(760, 900);
    pane.show();
    executor->runAll();
    settle();
    // Until a folder is chosen there is no plan to show.
    EXPECT_EQ(pane.findChild<QWidget*>(QStringLiteral("omnifocusPlanLine")), nullptr);
    pane.findChild<QPushButton*>(QStringLiteral("omnifocusChoose"))->click();
    // Just one job is run here, because runAll() would go straight past the "Reading…" state.
    executor->runNext();  // remembered; the preview starts
    settle();
    EXPECT_EQ(planText(pane), "Reading…");
    executor->runAll();
    settle();
    EXPECT_EQ(planText(pane), "Imported 1 project and 1 task.");
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("omnifocusPath"))->text().toStdString(), package.string());
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("omnifocusFreshness"))->text(),
              "OmniFocus last wrote this a few minutes ago.");
    // Folder names from the database are plain text.
    EXPECT_NE(pane.findChild<QLabel*>(QStringLiteral("omnifocusFolder:Work <i>stuff</i>")), nullptr);
    auto* import = pane.findChild<QPushButton*>(QStringLiteral("omnifocusImport"));
    ASSERT_TRUE(import->isEnabled());
    import->click();
    settle();
    // The import is still queued at this point, and the button is already off, so a second click
    // cannot start another.
    EXPECT_FALSE(pane.findChild<QPushButton*>(QStringLiteral("omnifocusImport"))->isEnabled());
    executor->runAll();
    settle();
    EXPECT_EQ(planText(pane), "Imported 1 project and 1 task.");
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("omnifocusPlanNote"))->text(),
              "They are in Projects & Tasks now, and yours to edit.");
    EXPECT_FALSE(pane.findChild<QPushButton*>(QStringLiteral("omnifocusImport"))->isEnabled());
    // The task was stored once, and the project is not counted among the actions.
    EXPECT_EQ(tasks->actions(true).size(), 1u);
}

// Counts calls of countingMeasure(). It is shared by the whole file, so measureAll() sets it back
// to zero before each pass.
int measured = 0;
// Stands in for real text layout: the height follows from the width alone, so 500 gives 50, and a
// call shows up in the counter.
int countingMeasure(const ProjectsRow&, int width) {
    ++measured;
    return width / 10;
}

// A new page's rows are the page's own, not a copy, and a page that
// changed one row has that row alone measured and drawn again; a row
// gone from the middle costs no measuring either.
TEST(ProjectRowsModel, ANewPageIsSharedAndOnlyItsChangedRowsAreMeasuredAgain) {
    auto rowsOf = [](int count) {
        std::vector<ProjectsRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(ProjectsRow{.kind = ProjectsRow::Kind::message, .id = "m" + std::to_string(i),
                                       .title = "Row " + std::to_string(i)});
        return rows;
    };
    views::ProjectRowsModel model;
    // Asks for the height of each row and returns how many had to be measured; the rest came from
    // heights the model had kept.
    auto measureAll = [&](int width) {
        measured = 0;
        for (int i = 0; i < model.rowCount(); ++i) EXPECT_EQ(model.height(i, width, countingMeasure), width / 10);
        return measured;
    };
    auto first = std::make_shared<const std::vector<ProjectsRow>>(rowsOf(1000));
    model.setRows(first);
    // Equal addresses, not just equal contents, prove that the model holds the caller's page.
    EXPECT_EQ(&model.row(7), &(*first)[7]);
    EXPECT_EQ(measureAll(500), 1000);
    // Same rows and same width, so each height is already known.
    EXPECT_EQ(measureAll(500), 0);

    // Built afresh, so unchanged rows are equal to the old ones but lie at other addresses. The
    // model has to compare them by content.
    auto changed = rowsOf(1000);
    changed[500].title = "Row 500, renamed";
    auto second = std::make_shared<const std::vector<ProjectsRow>>(std::move(changed));
    std::vector<std::pair<int, int>> redrawn;
    // Connected after the first page is set, so the list records what the second page causes and
    // nothing earlier.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { redrawn.emplace_back(a.row(), b.row()); });
    model.setRows(second);
    EXPECT_EQ(&model.row(7), &(*second)[7]);
    EXPECT_EQ(model.row(500).title, "Row 500, renamed");
    EXPECT_EQ(redrawn, (std::vector<std::pair<int, int>>{{500, 500}}));
    EXPECT_EQ(measureAll(500), 1);

    // Row 10 is taken out, which moves old row 500 to index 499. It is given the new title again
    // so that it matches the page now held; otherwise it would count as changed and be measured.
    auto fewer = rowsOf(1000);
    fewer.erase(fewer.begin() + 10);
    fewer[499].title = "Row 500, renamed";
    model.setRows(std::make_shared<const std::vector<ProjectsRow>>(std::move(fewer)));
    ASSERT_EQ(model.rowCount(), 999);
    EXPECT_EQ(model.row(10).id, "m11");
    EXPECT_EQ(measureAll(500), 0);
    EXPECT_EQ(measureAll(600), 999);  // another width measures every row again
}

// A card is as tall as its status sentence wraps at the list's width,
// however many cards before it said the same thing at another width, and
// its expand button lies inside the height it was measured at.
TEST(ProjectRowDelegate, ACardIsMeasuredByItsSentenceWrappedAtTheWidthOfTheList) {
    const std::string longSentence =
        "Jonas Moreau is waiting on the signed lease, the insurance papers and the keys to the second floor, "
        "and nothing here moves until they come back.";
    // The sentence is what differs in length between cards. The expand title is set so that each
    // card has a button to place.
    auto card = [](const std::string& id, const std::string& sentence) {
        return ProjectsRow{.kind = ProjectsRow::Kind::project, .id = id,
                           .project = ProjectCardState{.id = ProjectID(id), .name = "Lease " + id,
                                                       .sentence = sentence, .expandTitle = "Show 1 tasks"}};
    };
    views::ProjectRowsModel model;
    // The short card sits between two with the same long sentence, so a height wrongly reused from
    // a neighbour or from another width would show.
    model.setRows(std::make_shared<const std::vector<ProjectsRow>>(std::vector<ProjectsRow>{
        card("a", longSentence), card("b", "Nothing is scheduled."), card("c", longSentence)}));
    views::ProjectRowDelegate delegate({});
    // Only the width differs between calls, so any change in height comes from wrapping.
    auto heightsAt = [&](int width) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 40);
        std::vector<int> heights;
        for (int i = 0; i < model.rowCount(); ++i) heights.push_back(delegate.sizeHint(option, model.index(i)).height());
        return heights;
    };
    const auto wide = heightsAt(2400);
    const auto narrow = heightsAt(260);
    EXPECT_EQ(wide[0], wide[1]);  // one line each, wide
    EXPECT_EQ(wide[0], wide[2]);
    EXPECT_GT(narrow[0], wide[0]);  // the long sentence wraps, narrow
    EXPECT_GT(narrow[0], narrow[1]);
    EXPECT_EQ(narrow[2], narrow[0]);
    // Measuring narrow in between must not leave its heights behind for the wide list.
    EXPECT_EQ(heightsAt(2400), wide);  // and back
    for (int i = 0; i < model.rowCount(); ++i) {
        const QRect rect(0, 0, 260, narrow[static_cast<std::size_t>(i)]);
        const QRect expand = views::ProjectRowDelegate::expandRect(model.row(i), rect);
        EXPECT_GT(expand.width(), 0);
        // QRect::bottom() is the last row of pixels inside. In a card 200 high it is 199, so the
        // button has to end at 179.
        EXPECT_EQ(expand.bottom() + 20, rect.bottom()) << "row " << i;  // the card's inset and the gap below it
    }
}

// A page comes with how its rows differ from the page before, found where
// it was made. The list takes that only from the rows it holds; a change
// found from other rows (a page it never showed) would leave a changed row
// undrawn, so it compares for itself instead.
TEST(ProjectRowsModel, AChangeFoundWhereThePageWasMadeIsTakenOnlyFromTheRowsItHolds) {
    // The map is taken by value because operator[] needs one that can be changed; contains()
    // guards it, so nothing is inserted.
    auto pageOf = [](std::map<int, std::string> renamed) {
        std::vector<ProjectsRow> rows;
        for (int i = 0; i < 100; ++i) {
            rows.push_back(ProjectsRow{.kind = ProjectsRow::Kind::message, .id = "m" + std::to_string(i),
                                       .title = renamed.contains(i) ? renamed[i] : "Row " + std::to_string(i)});
        }
        return std::make_shared<const std::vector<ProjectsRow>>(std::move(rows));
    };
    auto changeOf = [](const std::shared_ptr<const std::vector<ProjectsRow>>& from,
                       const std::shared_ptr<const std::vector<ProjectsRow>>& to) {
        auto change = projectRowsChange(*from, *to);
        // Records which page the change was worked out from, which the model needs to tell whether
        // it fits the rows it holds.
        change.since = from;
        return change;
    };
    views::ProjectRowsModel model;
    std::vector<int> redrawn;
    // A signal may cover a range, so it is spread out into single row numbers.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        for (int i = a.row(); i <= b.row(); ++i) redrawn.push_back(i);
    });
    // Checks that the model holds this very page, row by row and by address. ASSERT_EQ leaves just
    // the lambda, which is why it returns nothing.
    auto holds = [&](const std::vector<ProjectsRow>& rows) {
        ASSERT_EQ(model.rowCount(), static_cast<int>(rows.size()));
        for (int i = 0; i < model.rowCount(); ++i) EXPECT_EQ(&model.row(i), &rows[static_cast<std::size_t>(i)]);
    };
    // Asks whether a row was among those redrawn, so redrawing more than needed still passes.
    auto redrew = [&](int row) { return std::find(redrawn.begin(), redrawn.end(), row) != redrawn.end(); };

    const auto a = pageOf({});
    model.setRows(a);
    const auto b = pageOf({{50, "Row 50, renamed"}});
    const auto ab = changeOf(a, b);
    model.setRows(b, &ab);
    holds(*b);
    // The change was found from `a`, which the model held, so exactly the one renamed row is
    // redrawn.
    EXPECT_EQ(redrawn, std::vector<int>{50});

    // Found from `a`, handed over while `b` is held: m50 is back to its old
    // title in `c` and must be drawn again although that change never saw it.
    const auto c = pageOf({{20, "Row 20, renamed"}});
    // Between `a` and `c` only row 20 differs, but between `b`, which is on screen, and `c` both
    // 20 and 50 do.
    const auto ac = changeOf(a, c);
    redrawn.clear();
    model.setRows(c, &ac);
    holds(*c);
    EXPECT_TRUE(redrew(20));
    EXPECT_TRUE(redrew(50));
}

}  // namespace
}  // namespace orvel::testing
