/*
 * Drives the people page over in-memory records: the list, the detail, its editors, merge
 * suggestions, scrolling and one whole-page picture. In the fixture, attach() gives the model its
 * records and open() builds the view, then runs the queued work so the page receives them. After
 * that a test acts on a widget or the model, runs the executor, settles Qt's events and reads
 * labels or list items. Two tests do without the fixture: one checks the list's item model against
 * a freshly presented list, the other runs the people model on real threads, where answers come
 * back through Qt's event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "../Shell/GoldenImage.h"
#include "OrvelUI/People/Views/PeopleList.h"
#include "OrvelUI/People/Views/PeopleView.h"
#include "OrvelUI/People/Views/PersonDetailView.h"
#include "OrvelUI/People/Views/PersonEditors.h"
#include "OrvelUI/People/Views/SuggestionList.h"
#include "OrvelUI/Shell/Views/QtExecutor.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/PeopleFixtures.h"

namespace orvel::testing {
namespace {

const Instant now = at("2026-12-16T09:30:00Z");

// Deferred deletes are sent by hand because processEvents() leaves them queued; a replaced widget
// would otherwise still answer to findChild().
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A missing label gives a marker such as <missing detailName> instead of a null pointer, so the
// comparison fails and names the label rather than crashing the run.
QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

Company company(const char* id, const char* name) {
    return Company{Office(id), name, "", "", Sensitivity::confidential, std::nullopt, false};
}

Person in(Person p, std::vector<Office> stated) {
    return p.affiliating(StatedAffiliation::make(std::move(stated), at("2026-12-01T09:00:00Z")));
}

// A message from them on the person's own channel. The contact and the noting get the same office,
// sensitivity and time, so the two cannot disagree.
Person contacted(Person p, const char* id, const char* context, const char* when, Office office) {
    return p.noting(PersonContact{id, p.channel, PersonContact::Direction::fromThem, context, at(when), office,
                                  Sensitivity::internal},
                    office, Sensitivity::internal, at(when));
}

// The executor, clock and journal are declared before the model that is built with them. Views
// from open() hold on to the model and mode, so they have to die first; as locals of a test body
// they do.
struct PeopleViewFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(now);
    std::vector<OrvelEvent> journal;
    PeopleModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, executor, clock};
    CompanyModeModel mode{clock};
    std::shared_ptr<InMemoryPeople> people;
    const OfficeDirectory offices{{company("acme", "Acme"), company("beta", "Beta Labs")}, {}, {}};

    // Does not run the executor, so work queued here waits for open() or for a test's own
    // runAll().
    void attach(std::vector<Person> records) {
        people = std::make_shared<InMemoryPeople>(std::move(records));
        model.attach(people, std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryProposals>());
        model.setOffices(offices);
    }
    // The view is sized but not shown. Tests that need row geometry or mouse events call show()
    // themselves.
    std::unique_ptr<views::PeopleView> open() {
        auto view = std::make_unique<views::PeopleView>(model, mode, clock, Calendar("UTC", "en_US"));
        view->resize(1100, 900);
        executor->runAll();
        settle();
        return view;
    }
    // Flattens the list to one string a line: a person is the bare name, the held-back heading is
    // [held], and another heading is its title in brackets. The cast needs the view to hold the
    // list model directly, with no proxy between.
    std::vector<std::string> listed(views::PeopleView& view) {
        std::vector<std::string> out;
        auto* items = static_cast<views::PeopleListModel*>(view.list()->model());
        for (const auto& item : items->items())
            out.push_back(item.row ? item.row->name
                                   : item.kind == PeopleListItem::Kind::heldHeading ? "[held]" : "[" + item.title + "]");
        return out;
    }
    // Sends the view's clicked signal itself, so the row need not be on screen. It takes the first
    // row with that name; a person in a folded held-back group has no row and is reported as a
    // failure, after which the test goes on.
    void click(views::PeopleView& view, const std::string& name) {
        auto* items = static_cast<views::PeopleListModel*>(view.list()->model());
        for (int i = 0; i < items->rowCount(); ++i)
            if (items->items()[static_cast<std::size_t>(i)].row &&
                items->items()[static_cast<std::size_t>(i)].row->name == name) {
                Q_EMIT view.list()->clicked(items->index(i));
                settle();
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
};

TEST_F(PeopleViewFixture, BeforeTheVaultOpensOnlyTheCautionCardAndTheReport) {
    auto view = open();
    EXPECT_EQ(labelText(*view, "peopleVaultNotOpen"), "Orvel cannot look yet.");
    // The view was never shown, so isVisible() would be false for each child. isVisibleTo() asks
    // whether the child would appear if the view did.
    EXPECT_FALSE(view->findChild<QLineEdit*>("peopleSearch")->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QWidget*>("lastRead"));
}

TEST_F(PeopleViewFixture, ListAndDetailInsideACompany) {
    attach({in(fixturePerson("w", "Wil Works"), {Office("acme")}),
            in(fixturePerson("b", "Ben <b>Beta</b>"), {Office("beta")}), fixturePerson("n", "Nia Nowhere")});
    mode.enter(company("acme", "Acme"), now);
    auto view = open();
    // Three people are attached and one belongs to the other company, so 3 - 1 = 2 are counted.
    // Someone with no stated company is not held back.
    EXPECT_EQ(labelText(*view, "peopleEyebrow"), "2 PEOPLE");
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"[Not said]", "Wil Works", "Nia Nowhere"}));
    EXPECT_EQ(labelText(*view, "heldBackSentence"), "Holding back one person, from Beta Labs.");
    auto* toggle = view->findChild<QPushButton*>("heldBackToggle");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    settle();
    EXPECT_EQ(listed(*view),
              (std::vector<std::string>{"[Not said]", "Wil Works", "Nia Nowhere", "[held]", "Ben <b>Beta</b>"}));

    auto* detail = view->detail();
    EXPECT_EQ(labelText(*detail, "detailPlaceholder"), "Pick someone.");
    // The row exists only because the toggle above unfolded the held-back group.
    click(*view, "Ben <b>Beta</b>");
    EXPECT_EQ(labelText(*detail, "detailName"), "Ben <b>Beta</b>");
    // A QLabel left on its default format would render the tags in this name as bold text. Plain
    // text is required of each label in the page, since a name can turn up in many of them.
    for (auto* label : view->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText(*detail, "affiliationPlacement"), "You said they belong to Beta Labs.");

    // setText() sends textChanged but not textEdited, so the search has to follow the former for
    // this to narrow the list.
    view->findChild<QLineEdit*>("peopleSearch")->setText(QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(labelText(*view, "peopleEmpty"), "Nobody matches that.");
    EXPECT_FALSE(view->detail()->isVisibleTo(view.get()));
    view->findChild<QLineEdit*>("peopleSearch")->clear();
    settle();
    EXPECT_EQ(labelText(*detail, "detailName"), "Ben <b>Beta</b>");  // the selection survives
}

TEST_F(PeopleViewFixture, AGroupsSentenceWrapsInsteadOfBeingCut) {
    attach({in(fixturePerson("w", "Wil Works"), {Office("acme")}), in(fixturePerson("b", "Ben Beta"), {Office("beta")})});
    // The office is the same acme the people belong to; only the name is longer, to push the
    // heading sentences past one line.
    mode.enter(company("acme", "Acme Rockets, Ropes and Remarkably Long Names"), now);
    auto view = open();
    // Row rectangles and the viewport width mean something only once the view has been laid out.
    view->show();
    // Unfolds the held-back group before the headings are measured.
    view->findChild<QPushButton*>("heldBackToggle")->click();
    settle();
    auto* list = view->list();
    auto* items = static_cast<views::PeopleListModel*>(list->model());
    const int width = list->viewport()->width();
    // These must be the fonts the headings are drawn with; if the drawing changes, the sums below
    // have to change with it.
    const QFontMetrics title(views::font(views::text::callout, QFont::DemiBold));
    const QFontMetrics rule(views::font(views::text::caption2, QFont::DemiBold));
    const QFontMetrics sentence(views::font(views::text::caption2));
    // The height the text takes when wrapped at the list's width. The 10'000 only leaves room
    // downwards, so it does not limit the result.
    auto wrapped = [&](const std::string& text) {
        return sentence.boundingRect(QRect(0, 0, width, 10'000), Qt::TextWordWrap, QString::fromStdString(text)).height();
    };
    int headings = 0;
    for (int i = 0; i < items->rowCount(); ++i) {
        const auto& item = items->items()[static_cast<std::size_t>(i)];
        const int height = list->visualRect(items->index(i)).height();
        if (item.kind == PeopleListItem::Kind::bandHeading) {
            ++headings;
            // A sentence that fits on one line would pass the next check without any wrapping, so
            // that case stops the test.
            ASSERT_GT(wrapped(item.note), sentence.height()) << "the fixture's sentence fits on one line";
            // Space above, title, gap, then the wrapped sentence. With a title 16 high and a
            // sentence 24 high over two lines, the row needs at least 10 + 16 + 2 + 24 = 52.
            EXPECT_GE(height, 10 + title.height() + 2 + wrapped(item.note)) << item.note;
        } else if (item.kind == PeopleListItem::Kind::heldHeading) {
            ++headings;
            ASSERT_GT(wrapped(item.heldHeading->caption), sentence.height());
            EXPECT_GE(height, 12 + rule.height() + 4 + wrapped(item.heldHeading->caption)) << item.heldHeading->caption;
        }
    }
    // One band heading and one held-back heading. Without this count a list with no headings would
    // pass the loop unchecked.
    EXPECT_EQ(headings, 2);
}

TEST_F(PeopleViewFixture, EditorsKeepInputAcrossAReloadOfTheSamePerson) {
    attach({fixturePerson("a", "Ana Lima"), fixturePerson("b", "Bo Berg")});
    auto view = open();
    click(*view, "Ana Lima");
    // The pointer is kept so that the reload below can be shown to leave this very widget in
    // place, not an equal copy.
    auto* editor = view->detail()->standingEditor();
    ASSERT_NE(editor, nullptr);
    auto* relationship = editor->findChild<QLineEdit*>("standingRelationship");
    auto* save = editor->findChild<QPushButton*>("standingSave");
    EXPECT_FALSE(save->isEnabled());
    relationship->setText(QStringLiteral("landlord"));
    EXPECT_TRUE(save->isEnabled());
    auto* acme = view->detail()->affiliationEditor()->findChild<QCheckBox*>("affiliationChoice:acme");
    ASSERT_NE(acme, nullptr);
    // Left unsaved on purpose: the reload has to keep a ticked box as well as typed text.
    acme->setChecked(true);

    // Goes straight to the store, so the model learns of the new person only through load().
    people->save(fixturePerson("c", "Cy Dunn"));
    model.load(now);
    executor->runAll();
    settle();
    EXPECT_EQ(view->detail()->standingEditor(), editor);
    EXPECT_EQ(relationship->text(), "landlord");
    EXPECT_TRUE(view->detail()->affiliationEditor()->chosen().contains(Office("acme")));

    save->click();
    executor->runAll();
    settle();
    // Exactly one entry: neither the ticked box nor the reload may record anything, only the saved
    // statement.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "You said Ana Lima is landlord.");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(editor->findChild<QPushButton*>("standingClear")->isVisibleTo(editor));

    click(*view, "Bo Berg");
    // Only the old editor's address is compared. The widget may already be deleted by now, so
    // editor, relationship and save must not be dereferenced past the click on Bo.
    EXPECT_NE(view->detail()->standingEditor(), editor);
    EXPECT_EQ(view->detail()->standingEditor()->findChild<QLineEdit*>("standingRelationship")->text(), "");
    EXPECT_TRUE(view->detail()->affiliationEditor()->chosen().empty());
}

// A pick marks its row without presenting the list again; the lines are
// what presenting them afresh gives.
TEST_F(PeopleViewFixture, PickingSomeoneMarksTheirRowAsAFreshListWould) {
    // One person has a stated standing and two have none, so picks are tried on both kinds of row.
    auto weighed = fixturePerson("c", "Cy Dunn")
                       .stating(StatedStanding::make(std::string("landlord"), Significance::substantial, now));
    attach({fixturePerson("a", "Ana Lima"), fixturePerson("b", "Bo Berg"), weighed});
    auto view = open();
    auto* items = static_cast<views::PeopleListModel*>(view->list()->model());
    // Presents the list from the model's state at the time of the call, so it has to be called
    // after the pick it is compared with.
    auto fresh = [&] { return presentPeopleList(model.state(), mode.lens(), offices, false).items(); };
    // Gathers every marked row, not just the first, so a pick that forgets to unmark the previous
    // person shows up as two names.
    auto marked = [&] {
        std::vector<std::string> out;
        for (const auto& item : items->items())
            if (item.row && item.row->isSelected) out.push_back(item.row->name);
        return out;
    };
    for (const char* name : {"Ana Lima", "Cy Dunn", "Bo Berg"}) {
        click(*view, name);
        EXPECT_EQ(marked(), std::vector<std::string>{name});
        EXPECT_EQ(items->items(), fresh()) << name;
    }
    // Clears the pick through the model rather than the view, so the list has to follow a change
    // it did not start.
    model.select(std::nullopt);
    settle();
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(items->items(), fresh());
}

// The item model makes rows as the view asks for them; after each new list
// (a narrower search, a wider one, a reload that renames someone in place,
// a pick) every line it gives is the line presented afresh, and each line
// that now reads differently was announced as changed, so the view draws
// it again; a reload that changed nobody announces nothing.
TEST(PeopleListModel, EachNewListReadsAsPresentedAndAnnouncesTheLinesThatChanged) {
    const OfficeDirectory offices;
    // Builds a connected state by hand, with no executor or store. It takes the records by value,
    // so the caller's list can be edited and used again for the next reload.
    auto stateOf = [&](std::vector<Person> records) {
        PeopleState s;
        s.isConnected = true;
        s.directory = PeopleModel::build(std::move(records), {}, std::vector<NextAction>{}, {}).directory;
        s.offices = offices;
        return s;
    };
    // Two of the four share the name Lima, so the search drops people from the middle and later
    // lines come to show someone else.
    std::vector<Person> records{fixturePerson("a", "Ana Lima"), fixturePerson("b", "Bo Berg"),
                                fixturePerson("c", "Cy Dunn"), fixturePerson("d", "Dana Lima")};
    auto state = stateOf(records);
    views::PeopleListModel items;
    std::vector<int> announced;  // lines said to have changed since the last list
    QObject::connect(&items, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        for (int i = a.row(); i <= b.row(); ++i) announced.push_back(i);
    });
    std::vector<PeopleListItem> drawn;  // what the view last drew
    auto show = [&](const char* step) {
        // Emptied before setList(), because the signals arrive while that call runs.
        announced.clear();
        items.setList(presentPeopleList(state, std::nullopt, offices, false));
        const auto fresh = presentPeopleList(state, std::nullopt, offices, false).items();
        // Equal counts keep the index into fresh in range below. A failed assertion leaves only
        // this lambda; the later steps still run.
        ASSERT_EQ(items.rowCount(), static_cast<int>(fresh.size())) << step;
        for (int i = 0; i < items.rowCount(); ++i) {
            // Reads the line through its index, the way drawing does, rather than from the list
            // that was set.
            const auto* item = views::PeopleListDelegate::item(items.index(i));
            ASSERT_NE(item, nullptr) << step;
            EXPECT_EQ(*item, fresh[static_cast<std::size_t>(i)]) << step << ", line " << i;
            // Lines past the end of the last drawn list are new rows, not changed ones, so no
            // change signal is asked of them.
            const bool kept = static_cast<std::size_t>(i) < drawn.size();
            if (kept && !(drawn[static_cast<std::size_t>(i)] == *item))
                EXPECT_NE(std::find(announced.begin(), announced.end(), i), announced.end())
                    << step << ": line " << i << " changed unannounced";
        }
        // Becomes the baseline for the next step, so the order of the show() calls is part of the
        // test.
        drawn = fresh;
    };
    show("everyone");
    state.search = "lima";
    show("a search");
    state.search = "";
    show("the search cleared");
    // Same id and same place in the list, with only the name different, so the row count stays as
    // it was.
    records[1] = fixturePerson("b", "Bo Bergman");
    auto reloaded = stateOf(records);
    reloaded.search = state.search;
    state = reloaded;
    show("a reload renaming someone in place");
    state.selected = PersonID("c");
    show("a pick");
    // A reload that changed nobody draws nothing again.
    reloaded = stateOf(records);
    // Without carrying the pick over, Cy's row would lose its mark and count as a change, and the
    // check for silence would fail.
    reloaded.selected = state.selected;
    state = reloaded;
    show("a reload changing nothing");
    EXPECT_TRUE(announced.empty());
}

// Presses the "Same person" link on the suggestion's line; false when no
// line shows it.
bool pressSame(views::PeopleView& view, const std::string& id) {
    auto* list = view.suggestionList();
    auto* rows = static_cast<views::SuggestionListModel*>(list->model());
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (rows->rows()[static_cast<std::size_t>(i)].id != id) continue;
        // Brings the line into the viewport first; the link's position is taken from the row's
        // rectangle there.
        list->scrollTo(rows->index(i));
        const QPoint at = views::SuggestionListDelegate::linkRect(list->visualRect(rows->index(i))).center();
        // Press and release both go to the viewport, which is the widget that gets an item view's
        // mouse events. sendEvent() handles them before returning. The true below means the link
        // was pressed, not that the merge is done.
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &event);
        }
        return true;
    }
    return false;
}

TEST_F(PeopleViewFixture, SamePersonMergesTheSuggestion) {
    attach({fixturePerson("a", "Ana Lima"), fixturePerson("b", "Ana", "U1", PersonChannel::slack)});
    auto view = open();
    view->show();
    settle();
    // A copy, because the merge makes the model build a new directory, and the id and left side
    // are still needed afterwards.
    const auto suggestion = model.directory().suggestions.at(0);
    ASSERT_TRUE(pressSame(*view, suggestion.id()));
    executor->runAll();
    settle();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].audit->action, "person.merge");
    EXPECT_EQ(model.standings().size(), 1u);
    EXPECT_FALSE(pressSame(*view, suggestion.id()));
    EXPECT_FALSE(view->findChild<QWidget*>("peopleSuggestions")->isVisibleTo(view.get()));

    // The name is asked of the model, since the merged person could go by either record's name.
    click(*view, model.standings()[0].person.displayName());
    auto* separate = view->detail()->findChild<QPushButton*>(QStringLiteral("separate:") +
                                                             QString::fromStdString(suggestion.left.rawValue));
    ASSERT_NE(separate, nullptr);
    separate->click();
    executor->runAll();
    // Undoing the merge gives both records back, so the count goes from 1 to 2.
    EXPECT_EQ(model.standings().size(), 2u);
}

// Ten thousand people are one item view, not ten thousand widgets, and a
// reload that adds someone leaves the list where the owner scrolled it.
TEST_F(PeopleViewFixture, TenThousandPeopleAreOneItemViewThatKeepsItsPlace) {
    std::vector<Person> records;
    for (int i = 0; i < 10'000; ++i)
        records.push_back(fixturePerson("p" + std::to_string(i), "Ana Lima " + std::to_string(i)));
    attach(std::move(records));
    auto view = open();
    view->show();
    settle();
    auto* items = static_cast<views::PeopleListModel*>(view->list()->model());
    const auto rows = std::count_if(items->items().begin(), items->items().end(),
                                    [](const PeopleListItem& item) { return item.row.has_value(); });
    EXPECT_EQ(rows, 10'000);
    // The limit covers the whole page and has nothing to do with the number of people; one widget
    // a person would pass it many times over.
    EXPECT_LT(view->findChildren<QWidget*>().size(), 300);

    auto* scroll = view->list()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 100'000);
    // A scroll bar cuts a value down to its maximum, so the last check also needs the list to
    // scroll at least this far, about 20 a row over 10,000 rows.
    scroll->setValue(200'000);
    settle();
    people->save(fixturePerson("z", "Zed Okafor"));
    model.load(now);
    executor->runAll();
    settle();
    // 10,001 people and one heading line.
    EXPECT_EQ(items->rowCount(), 10'002);
    EXPECT_EQ(scroll->value(), 200'000);
}

TEST_F(PeopleViewFixture, Golden) {
    // The helpers return a changed person rather than altering the one passed in, so each result
    // has to be assigned.
    auto ana = contacted(in(fixturePerson("a", "Ana Lima", "ana@acme.example"), {Office("acme")}), "e1",
                         "Quarterly board pack", "2026-12-14T16:00:00Z", Office("acme"));
    ana = ana.stating(StatedStanding::make("co-founder", Significance::defining, at("2026-12-02T09:00:00Z")));
    auto bo = contacted(fixturePerson("b", "Bo Berg", "U2", PersonChannel::slack), "s1", "#ops",
                        "2026-12-15T10:00:00Z", Office::homeOffice());
    auto cy = fixturePerson("c", "Cy", "cy", PersonChannel::task);
    auto dee = contacted(fixturePerson("d", "Dee Ray", "dee@kivara.example"), "e2", "Dinner plans",
                         "2026-12-11T18:00:00Z", Office::kivara());
    dee = dee.stating(StatedStanding::make("sister", Significance::substantial, at("2026-12-02T09:00:00Z")));
    attach({ana, bo, cy, dee});
    // Gives the model canned answers for an indexing pass, for who is waiting and for the owner's
    // own addresses, so the page's report has fixed figures. Slack is listed as unreadable to
    // bring that case into the picture.
    model.attach([](Instant) {
                     return PeopleIndexer::Pass{.sightings = 12, .written = 4,
                                                .read = {"Calendar", "Email", "Tasks", "Contacts"},
                                                .unreadable = {"Slack"}, .knowsWhoYouAre = true,
                                                .joinedFromContacts = 1};
                 },
                 [](Instant) {
                     // Paired with a person by display name, so it must match Bo's exactly. The
                     // message is half an hour short of four days old at the fixed time.
                     return std::vector<PersonStanding::WaitingPair>{
                         {"Bo Berg", WaitingMessage{"s9", WaitingMessage::Medium::slack, "#ops", std::nullopt,
                                                    at("2026-12-12T10:00:00Z"), Sensitivity::general}}};
                 },
                 [] { return std::set<std::string>{"me@x.example"}; });
    model.reindex(now);
    executor->runAll();
    // Picked before the view exists, so the page has to open with Ana's detail already showing.
    model.select(PersonID("a"));
    auto view = open();
    view->resize(1100, 900);
    settle();
    expectMatchesGolden(*view, "people-page");
}

// The app's executor: passes and loads on pool threads, answers on the
// screen thread, many times over, with corrections and follow-ups between.
TEST(PeopleModelOnThreads, PassesLoadsAndCorrectionsSettleInOrder) {
    auto executor = std::make_shared<views::QtExecutor>(4);
    auto clock = std::make_shared<FixedClock>(now);
    // A plain vector with no lock, so events have to be recorded on this thread.
    std::vector<OrvelEvent> journal;
    PeopleModel model([&](const OrvelEvent& e) { journal.push_back(e); }, executor, clock);
    auto people = std::make_shared<InMemoryPeople>();
    model.attach(people, std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryProposals>());
    // Atomic because the pass that counts it runs on pool threads.
    std::atomic<int> passes = 0;
    model.attach(
        [&](Instant) {
            // The raised value is read in the same step, so each pass gets its own number and
            // saves its own person: p1, p2 and so on up to p20.
            const int n = ++passes;
            people->save(fixturePerson("p" + std::to_string(n), "Person Number" + std::to_string(n)));
            return PeopleIndexer::Pass{.sightings = 1, .written = 1, .read = {"Tasks"}};
        },
        {}, {});
    // Waiting for the pool is not enough: the answers reach the model through processEvents() and
    // can start more work, so the two alternate. The cap turns a model that never settles into a
    // failed assertion instead of a hang.
    auto settleAll = [&] {
        for (int i = 0; i < 2000 && (model.state().isIndexing || model.state().isLoading); ++i) {
            executor->waitForIdle();
            QApplication::processEvents();
        }
    };
    for (int round = 0; round < 20; ++round) {
        model.reindex(now);
        model.load(now);
        model.load(now);
        settleAll();
        ASSERT_FALSE(model.state().isIndexing);
        ASSERT_FALSE(model.state().isLoading);
        // Each round adds one person, so round 4 expects 5. An older load that landed last and won
        // would show only 4.
        ASSERT_EQ(model.standings().size(), static_cast<std::size_t>(round + 1));
    }
    // A reference, not a copy, so both statements are made before any event is processed that
    // could bring in a new directory.
    const auto& first = *model.directory().standing(PersonID("p1"));
    model.setStanding(first, "friend", Significance::substantial, now);
    model.setStanding(first, "friend", Significance::substantial, now);  // before the first has reloaded
    // settleAll() watches only indexing and loading, so the statements are awaited by their
    // journal entries first, and the reloads they cause are settled after.
    for (int i = 0; i < 2000 && journal.size() < 22; ++i) {
        executor->waitForIdle();
        QApplication::processEvents();
    }
    settleAll();
    EXPECT_EQ(journal.size(), 22u);  // 20 passes and the two statements
    EXPECT_EQ(model.directory().standing(PersonID("p1"))->person.standing()->relationship,
              std::optional<std::string>("friend"));
    // Pool work may still refer to the locals here, so it has to finish before they are destroyed.
    executor->waitForIdle();
}

}  // namespace
}  // namespace orvel::testing
