/*
 * Drives the shell's Qt widgets through the event loop and checks the texts, states and pictures
 * they show. A test builds the models a view reads (navigator, company mode, vault services, voice
 * session), then changes a model or clicks a widget, and finds the children by object name to see
 * what followed. Views put some of their work off to later turns, so a change is usually followed
 * by settle() before anything is read. Time comes from one constant moment, which keeps relative
 * times and golden images the same on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QShortcut>
#include <QTabBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>
#include <QTimer>

#include "GoldenImage.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelUI/Shell/VoiceBarPresenter.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/HeldBackNoteView.h"
#include "OrvelUI/Shell/Views/MarkWidget.h"
#include "OrvelUI/Shell/Views/MenuBarPanel.h"
#include "OrvelUI/Shell/Views/QtFilePicking.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "OrvelUI/Shell/Views/SettingsView.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUI/Shell/Views/VoiceBarView.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

using S = OrvelSection;

// Returns a marker holding the name when no such label exists, for example "<missing bandTitle>",
// so a failed comparison says which label was absent instead of crashing on null. Only QLabel
// children are searched, and the first match wins.
QString labelText(QWidget& root, const QString& name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
}

// A tooltip as the owner reads it.
QString shownToolTip(const QString& tip) {
    // Setting the text as HTML and reading it back plain drops real tags and turns entities back
    // into characters: "&lt;b&gt;" comes out as "<b>", while a raw "<b>" vanishes. That lets the
    // tests tell an escaped name from an unescaped one.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Runs three rounds because work done in one turn can queue more for the next. Deferred deletes
// are sent by hand since processEvents leaves them waiting when no event loop is running; without
// that line a widget given to deleteLater would still be found by the next look-up.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The clocks, the brief and the company entries below start from this moment, so exact texts such
// as "since 9:00" and "in 12 min" depend on it. Changing it means changing those texts and the
// golden images.
const Instant fixedNow = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// ---- the voice session the bar is drawn over ---------------------------------

class FakeVoice final : public VoiceConversation, public Observable<VoiceConversation::State> {
public:
    const State& conversation() const override { return state(); }
    Subscription observe(std::function<void(const State&)> l) override { return subscribe(std::move(l)); }
    // Replaces the whole state, so a field the test did not fill goes back to its default. Going
    // from a listening state to a refused one this way also drops the transcript.
    void set(State s) { setState(std::move(s)); }

    // The names of the actions in the order they arrived; the tests compare the whole list or just
    // its last entry.
    std::vector<std::string> calls;
    // The actions only record that they were called. Pressing stop, for instance, leaves the
    // microphone listening until the test hands in another state with set().
    void toggle() override { calls.push_back("toggle"); }
    void stop() override { calls.push_back("stop"); }
    void cancel() override { calls.push_back("cancel"); }
    void respond() override { calls.push_back("respond"); }
    void stopSpeaking() override { calls.push_back("stopSpeaking"); }
    void clearTranscript() override { calls.push_back("clearTranscript"); }
    void dismissError() override { calls.push_back("dismissError"); }
    // The one action that also changes the state, and only its mode, so a test can read the chosen
    // mode back through conversation().
    void setMode(ConversationMode m) override {
        calls.push_back("setMode");
        mutate([m](State& s) { s.mode = m; });
    }
};

// ---- the root window -----------------------------------------------------------

struct RootFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(fixedNow);
    OrvelNavigator navigator{S::chiefOfStaff};
    CompanyModeModel mode{clock};
    FakeVoice voice;
    // Declared last because it is built over the navigator, the mode and the voice session:
    // members are destroyed in reverse order, so those three outlive the window. The empty screen
    // factory makes sections show their placeholder, which is where the tests read
    // placeholderTitle.
    views::RootWindow window{navigator, mode, {}, new views::VoiceBarView(voice, nullptr, nullptr)};

    // The window is shown and settled before each test body, since a child's isVisible() is true
    // only when its window is shown too. The set size also keeps the golden picture's dimensions
    // steady.
    RootFixture() {
        window.resize(1000, 700);
        window.show();
        settle();
    }
    QAction* action(const char* name) { return window.findChild<QAction*>(QString::fromLatin1(name)); }
    // Row names are "section:" plus the raw value, such as "section:notes". fromUtf8 is given a
    // bare pointer and reads up to a null, so rawValue must return text that ends in one.
    QPushButton* row(S section) {
        return window.findChild<QPushButton*>(QStringLiteral("section:") + QString::fromUtf8(rawValue(section).data()));
    }
};

// Takes one step of history, from Chief of Staff to Notes and back, and checks that the buttons,
// their tooltips and the window title follow along.
TEST_F(RootFixture, SidebarTitlesAndHistoryButtons) {
    for (auto s : allSections()) {
        ASSERT_NE(row(s), nullptr) << rawValue(s);
        EXPECT_EQ(row(s)->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text().toStdString(), shortTitle(s));
    }
    EXPECT_EQ(window.windowTitle(), "Chief of Staff");
    EXPECT_EQ(labelText(window, QStringLiteral("headerSubtitle")), "Chief of Staff · v0.3");
    // Nothing has been visited yet, so both buttons are off and their tooltips are the bare words.
    // Once there is a place to go, the tooltip names it and adds the shortcut.
    EXPECT_FALSE(action("backAction")->isEnabled());
    EXPECT_FALSE(action("forwardAction")->isEnabled());
    EXPECT_EQ(shownToolTip(action("backAction")->toolTip()), "Back");
    EXPECT_EQ(shownToolTip(action("forwardAction")->toolTip()), "Forward");

    row(S::notes)->click();
    settle();
    EXPECT_EQ(navigator.section(), S::notes);
    EXPECT_EQ(window.windowTitle(), "Notes");
    EXPECT_EQ(shownToolTip(action("backAction")->toolTip()), "Back to Chief of Staff (Ctrl+[)");
    EXPECT_EQ(labelText(window, QStringLiteral("placeholderTitle")), "Notes");
    action("backAction")->trigger();
    settle();
    EXPECT_EQ(shownToolTip(action("forwardAction")->toolTip()), "Forward to Notes (Ctrl+])");
    EXPECT_TRUE(action("forwardAction")->isEnabled());

    row(S::chiefOfStaff)->click();  // the row already on show keeps the forward history
    settle();
    EXPECT_TRUE(navigator.canGoForward());

    // Moves the model instead of clicking a row, so the checks below cover the window following
    // the navigator from outside, including which row is checked.
    navigator.go(S::kivara);
    settle();
    EXPECT_EQ(labelText(window, QStringLiteral("placeholderArriving")),
              "After the memory surface exists. This one is worth doing slowly.");
    EXPECT_TRUE(row(S::kivara)->isChecked());
}

// Going to another section keeps every row and restyles the two whose
// selection changed; the rest keep the style sheet they were made with.
TEST_F(RootFixture, GoingToASectionRestylesOnlyTheRowsWhoseSelectionChanged) {
    // A QPointer turns null when its row is deleted, so comparing it with a fresh look-up tells a
    // kept row from a rebuilt one, even if the new row landed at the old address.
    std::vector<QPointer<QPushButton>> rows;
    std::vector<QString> sheets;
    for (auto s : allSections()) {
        rows.emplace_back(row(s));
        sheets.push_back(row(s)->styleSheet());
    }
    // Both sheets are taken before the move. Afterwards Notes must wear the sheet Chief of Staff
    // had and the reverse, which holds only while a sheet depends on selection and on nothing
    // particular to the row.
    const auto notesSheet = row(S::notes)->styleSheet();
    const auto chiefSheet = row(S::chiefOfStaff)->styleSheet();
    navigator.go(S::notes);
    settle();
    const auto sections = allSections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // An assertion, not an expectation: if the row was rebuilt, rows[i] may be null and the
        // next lines would dereference it.
        ASSERT_EQ(row(sections[i]), rows[i].data()) << "built again: " << rawValue(sections[i]);
        EXPECT_EQ(rows[i]->isChecked(), sections[i] == S::notes) << rawValue(sections[i]);
        if (sections[i] != S::notes && sections[i] != S::chiefOfStaff)
            EXPECT_EQ(rows[i]->styleSheet(), sheets[i]) << rawValue(sections[i]);
    }
    // The two swapped looks, down to their texts' colours.
    EXPECT_EQ(row(S::notes)->styleSheet(), chiefSheet);
    EXPECT_EQ(row(S::chiefOfStaff)->styleSheet(), notesSheet);
    EXPECT_EQ(row(S::notes)->findChild<QLabel*>(QStringLiteral("sectionTitle"))->styleSheet(),
              QStringLiteral("color: %1; background: transparent;").arg(views::css(PaletteToken::goldBright)));
    EXPECT_EQ(row(S::chiefOfStaff)->findChild<QLabel*>(QStringLiteral("sectionTitle"))->styleSheet(),
              QStringLiteral("color: %1; background: transparent;").arg(views::css(PaletteToken::textSecondary)));
}

// A screen left behind is deleted where it stands: taking it out of the
// window first makes Qt work out its style again for every widget in it,
// which on a long list took the better part of a minute.
// The first screen waits for the window's first frame, then goes in by
// itself; a window never shown, or asked for its screen, gets it at once.
TEST(RootWindowFirstScreenTest, TheFirstScreenGoesInAfterTheFirstFrame) {
    auto clock = std::make_shared<FixedClock>(fixedNow);
    OrvelNavigator navigator{S::notes};
    CompanyModeModel mode{clock};
    // Counts calls to the screen factory across the three windows of this test: 1 after the first,
    // 2 after the hidden one, 3 after the one asked for its screen.
    int built = 0;
    QWidget* building = nullptr;
    // Starts at -1 so that a factory that never ran cannot be mistaken for one that ran while the
    // sidebar had no rows.
    int rowsWhenScreenBuilt = -1;
    auto sectionRows = [](QWidget* window) {
        int n = 0;
        for (auto* b : window->findChildren<QPushButton*>())
            n += b->objectName().startsWith(QStringLiteral("section:"));
        return n;
    };
    // Returning null leaves the window to show its placeholder, so the test needs no screen of its
    // own. While the first window is under test, the factory also notes how many section rows were
    // in by then.
    auto screens = [&](S) -> QWidget* {
        ++built;
        if (building) rowsWhenScreenBuilt = sectionRows(building);
        return nullptr;
    };
    {
        // The sidebar's section list goes in after the first frame too,
        // ahead of the screen.
        views::RootWindow window{navigator, mode, screens, nullptr, nullptr, true};
        building = &window;
        // The voice bar comes on a turn of its own after the screen.
        int bars = 0;
        // Holds the value of built at the moment the bar is made: 0 would mean the bar came before
        // the screen, 1 that it came after.
        int screensWhenBarMade = -1;
        window.setVoiceBarAfterFirstScreen([&] {
            ++bars;
            screensWhenBarMade = built;
            auto* bar = new QLabel(QStringLiteral("voice"));
            bar->setObjectName(QStringLiteral("voiceBar"));
            return bar;
        });
        EXPECT_EQ(built, 0) << "built while the window was made";
        window.resize(1000, 700);
        window.show();
        // No events have been processed since show(), so this proves that show() itself builds
        // neither the screen nor the bar nor the section list.
        EXPECT_EQ(built, 0);
        EXPECT_EQ(bars, 0);
        EXPECT_EQ(sectionRows(&window), 0) << "the section list was in the first frame";
        EXPECT_EQ(labelText(window, QStringLiteral("headerSubtitle")), "Chief of Staff · v0.3") << "shown without its header";
        settle();  // the frame, the section list, the screen and the voice bar: a turn each
        // Two settles make six rounds of the event loop, enough for four pieces of work that each
        // wait for a turn of their own. Another step put off in the same way would need this
        // looked at again.
        settle();
        EXPECT_EQ(built, 1);
        EXPECT_EQ(rowsWhenScreenBuilt, static_cast<int>(allSections().size()));
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("section:notes"))->isChecked());
        EXPECT_EQ(labelText(window, QStringLiteral("placeholderTitle")), "Notes");
        EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("pendingScreen")));
        EXPECT_EQ(bars, 1);
        EXPECT_EQ(screensWhenBarMade, 1);
        auto* bar = window.findChild<QLabel*>(QStringLiteral("voiceBar"));
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        // Both positions are mapped to window coordinates first, because each widget's own y is
        // relative to its parent. The bar must not start above the screen.
        EXPECT_GE(bar->mapTo(&window, QPoint()).y(), window.currentScreen()->mapTo(&window, QPoint()).y());
        // Cleared before the window goes out of scope, since the factory runs again for the
        // windows below and would otherwise search a destroyed one.
        building = nullptr;
    }
    {
        // Never shown, so no first frame will come; turning the event loop must be enough to get
        // its screen built.
        views::RootWindow hidden{navigator, mode, screens, nullptr, nullptr, true};
        settle();
        EXPECT_EQ(built, 2);
        views::RootWindow asked{navigator, mode, screens, nullptr, nullptr, true};
        // There is no settle() between making this window and asking, so currentScreen() has to
        // build the screen within the call. The section rows must be in by then as well.
        ASSERT_NE(asked.currentScreen(), nullptr);
        EXPECT_EQ(asked.currentScreen()->property("section").toString(), QStringLiteral("notes"));
        EXPECT_EQ(built, 3);
        EXPECT_EQ(sectionRows(&asked), static_cast<int>(allSections().size()));
    }
}

// Shown over turns, the window is not shown by the turn that made it, and
// its first frame is the whole window: the section list, the screen and the
// voice bar go in on turns of their own while it is hidden, the bar not on
// the turn that has what the screen left for its next one.
TEST(RootWindowFirstScreenTest, ShownOverTurnsTheFirstFrameIsTheWholeWindow) {
    auto clock = std::make_shared<FixedClock>(fixedNow);
    OrvelNavigator navigator{S::notes};
    CompanyModeModel mode{clock};
    // Numbers the turns of the event loop. Each step stores the turn it happened in, so a strict
    // comparison between two stored numbers proves that they did not share a turn.
    int pass = 0;
    // -1 means the step has not happened yet.
    int listIn = -1, screenMadeIn = -1, screenFollowUpIn = -1, barMadeIn = -1;
    QWidget* window = nullptr;
    auto sectionRows = [&] {
        int n = 0;
        for (auto* b : window->findChildren<QPushButton*>()) n += b->objectName().startsWith(QStringLiteral("section:"));
        return n;
    };
    views::RootWindow root{navigator, mode,
                           [&](S) -> QWidget* {
                               screenMadeIn = pass;
                               auto* screen = new QLabel(QStringLiteral("screen"));
                               // Queues work for a later turn, as a real screen may do when it is
                               // made. With the screen as context object, the call is dropped if
                               // the screen is deleted first.
                               QTimer::singleShot(0, screen, [&] { screenFollowUpIn = pass; });
                               return screen;
                           },
                           nullptr, nullptr, true};
    window = &root;
    root.setVoiceBarAfterFirstScreen([&] {
        barMadeIn = pass;
        return new QLabel(QStringLiteral("voice"));
    });
    EXPECT_FALSE(root.findChild<QLabel*>(QStringLiteral("headerSubtitle"))) << "the sidebar filled as it was made";
    root.resize(1000, 700);
    root.showOverTurns();
    EXPECT_FALSE(root.isVisible()) << "shown by the turn that made it";
    // The limit of 30 turns makes a window that never appears fail the assertion below instead of
    // hanging the run.
    while (!root.isVisible() && pass < 30) {
        ++pass;
        QApplication::processEvents();
        // The section list has no callback to report from, so its turn is found by looking after
        // each one and keeping the first where rows exist.
        if (listIn < 0 && sectionRows() > 0) listIn = pass;
    }
    ASSERT_TRUE(root.isVisible());
    EXPECT_EQ(sectionRows(), static_cast<int>(allSections().size()));
    EXPECT_EQ(labelText(root, QStringLiteral("footerTitle")), "Development build");
    // If the list goes in on turn 1, the tightest order that passes is the screen on 2, its
    // follow-up on 3, the bar on 4 and the window visible on 5. At this point pass holds the turn
    // on which the window became visible.
    EXPECT_GT(screenMadeIn, listIn);
    EXPECT_GT(screenFollowUpIn, screenMadeIn);
    EXPECT_GT(barMadeIn, screenFollowUpIn) << "the voice bar shared a turn with the screen's own";
    EXPECT_LT(barMadeIn, pass) << "the voice bar missed the first frame";
    EXPECT_FALSE(root.findChild<QWidget*>(QStringLiteral("pendingScreen")));
    EXPECT_TRUE(root.findChild<QPushButton*>(QStringLiteral("section:notes"))->isChecked());
    EXPECT_EQ(root.currentScreen()->property("section").toString(), QStringLiteral("notes"));
}

TEST_F(RootFixture, ALeftScreenIsDeletedWithoutLeavingTheWindow) {
    // Watches for the moment a widget loses its parent. Qt sends ParentChange after the change, so
    // a null parentWidget() here means the screen was taken out of the window. Returning false
    // lets the event carry on as usual.
    struct Orphaning : QObject {
        bool orphaned = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::ParentChange && !static_cast<QWidget*>(watched)->parentWidget())
                orphaned = true;
            return false;
        }
    } watch;
    QPointer<QWidget> left = window.currentScreen();
    ASSERT_NE(left, nullptr);
    left->installEventFilter(&watch);

    navigator.go(S::notes);
    // settle() also delivers deferred deletes, so the screen must be gone afterwards whether it
    // was deleted at once or through deleteLater.
    settle();
    EXPECT_FALSE(watch.orphaned);
    EXPECT_TRUE(left.isNull());
    EXPECT_NE(window.currentScreen(), nullptr);
    EXPECT_EQ(labelText(window, QStringLiteral("placeholderTitle")), "Notes");
}

// Keys typed while the screen thread was busy arrive in one burst: Ctrl+F,
// then the word. The screen Ctrl+F opens is shown as it goes in, so the
// field it focuses on showing has the focus before the next key.
TEST(RootWindowScreens, KeysTypedRightAfterASectionOpensReachItsField) {
    // Takes the focus only when it is shown, so the field can receive typing only if the window
    // shows the screen as it puts it in.
    struct FieldScreen final : QWidget {
        QLineEdit* field = new QLineEdit(this);
        void showEvent(QShowEvent* event) override {
            QWidget::showEvent(event);
            field->setFocus();
        }
    };
    auto clock = std::make_shared<FixedClock>(fixedNow);
    OrvelNavigator navigator{S::notes};
    CompanyModeModel mode{clock};
    QPointer<QLineEdit> field;
    views::RootWindow window{navigator, mode,
                             [&](S section) -> QWidget* {
                                 if (section != S::search) return nullptr;
                                 auto* screen = new FieldScreen;
                                 field = screen->field;
                                 return screen;
                             },
                             nullptr};
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    // Focus and shortcuts need an active window, and activation comes from the window system some
    // time after the request. Without this wait the keys could arrive too early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    // There is deliberately no settle() between this shortcut and the letters. The field must
    // already exist when keyClick returns, and it must already have the focus for the first
    // letter.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field);
    for (const char c : std::string("quarterly")) {
        // The focus is looked up again for each letter, as real typing would find it. With nothing
        // focused the key goes to the window, and the field's text then shows which letters it
        // missed.
        auto* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, c);
    }
    EXPECT_EQ(field->text(), QStringLiteral("quarterly"));
}

TEST_F(RootFixture, CompanyBandNamesTheCompanyAndLeaves) {
    auto* band = window.findChild<QWidget*>(QStringLiteral("companyBand"));
    // The band exists from the start and is merely hidden, so the same pointer can be checked
    // again after a company is entered.
    EXPECT_FALSE(band->isVisible());
    navigator.go(S::people);
    mode.enter(Company{Office::cobbletonWorks(), "Cobbleton Works", "", "Chair", Sensitivity::confidential,
                       std::nullopt, false},
               fixedNow);
    settle();
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(labelText(window, QStringLiteral("bandTitle")), "Cobbleton Works");
    EXPECT_EQ(labelText(window, QStringLiteral("bandRole")), "Chair");
    // The gap before AM is U+202F, a narrow no-break space, so an ordinary space would not match.
    // The moment is 09:00 UTC and must read 9:00, so the text depends on formatting at no offset
    // from UTC.
    EXPECT_EQ(labelText(window, QStringLiteral("bandSince")), "since 9:00\u202FAM");
    EXPECT_TRUE(labelText(window, QStringLiteral("bandExplanation")).startsWith("Orvel is Cobbleton Works's chief"));
    EXPECT_EQ(labelText(window, QStringLiteral("headerSubtitle")), "Inside Cobbleton Works");
    EXPECT_EQ(window.windowTitle(), "Cobbleton Works · People");
    window.findChild<QPushButton*>(QStringLiteral("bandLeave"))->click();
    settle();
    EXPECT_FALSE(mode.isInside());
    EXPECT_EQ(window.windowTitle(), "People");

    // The shortcut leaves too; it is one no desktop keeps for itself.
    mode.enter(Company{Office::cobbletonWorks(), "Cobbleton Works", "", "Chair", Sensitivity::confidential,
                       std::nullopt, false},
               fixedNow);
    settle();
    auto* shortcut = window.findChild<QShortcut*>(QStringLiteral("leaveCompanyShortcut"));
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    // Emits the signal directly, so this tests what the shortcut does and not how the key reaches
    // it; the key itself is compared just above. No settle() is needed because isInside() reads
    // the model, not a widget.
    Q_EMIT shortcut->activated();
    EXPECT_FALSE(mode.isInside());
}

TEST_F(RootFixture, ACompanyNameWithMarkupReadsAsWritten) {
    mode.enter(Company{Office::cobbletonWorks(), "<b>Acme</b> & Co", "", "Chair", Sensitivity::confidential,
                       std::nullopt, false},
               fixedNow);
    settle();
    EXPECT_EQ(labelText(window, QStringLiteral("bandTitle")), "<b>Acme</b> & Co");
    // If the name had gone into the tooltip unescaped, <b> would be taken as a tag and the text
    // would read "Leave Acme & Co". Getting the brackets back proves that it was escaped.
    EXPECT_EQ(shownToolTip(window.findChild<QPushButton*>(QStringLiteral("bandLeave"))->toolTip()),
              "Leave <b>Acme</b> & Co and show all of Orvel again. (Ctrl+Shift+L)");
}

TEST_F(RootFixture, Golden) { expectMatchesGolden(window, "root-window"); }

// ---- settings and the Vault pane ---------------------------------------------

struct SettingsFixture : ::testing::Test {
    // The tests call runAll() on this after asking the services to refresh, and only then expect
    // the results in the pane.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(fixedNow);
    // Begins with the Vault still opening; attach() and vaultFailed() move it on from there. It is
    // built from the executor and the clock, so it has to stay declared after them.
    OrvelServices services{VaultState::opening(), nullptr, executor, clock};
    OrvelNavigator navigator{S::settings};
    Calendar utc{"UTC", "en_US"};
};

TEST_F(SettingsFixture, FollowsTheNavigatorsFocus) {
    QWidget window;
    // The window owns the view through Qt's parent link, so an assertion that returns early still
    // frees it. Once setParent(nullptr) cuts that link further down, the test has to delete it
    // itself.
    auto& settings = *new views::SettingsView(navigator, services, AuthorityPolicy::orvelDefaults(), utc, {}, &window);
    auto* tabs = settings.findChild<QTabBar*>(QStringLiteral("settingsPanes"));
    // The tab numbers used below (0, 2, 13 and 14) rest on this count and on the order of the
    // panes, so adding or moving a pane means updating them together.
    ASSERT_EQ(tabs->count(), 15);
    EXPECT_EQ(tabs->tabText(14), "Audit trail");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_NE(settings.findChild<QWidget*>(QStringLiteral("vaultPane")), nullptr);

    navigator.go(S::settings, OrvelFocus::settingsPane(SettingsPane::notifications));
    settle();
    EXPECT_EQ(tabs->currentIndex(), 2);
    // The view takes the focus once it has acted on it, so the same request is not carried out a
    // second time.
    EXPECT_FALSE(navigator.focus());
    EXPECT_EQ(labelText(settings, QStringLiteral("placeholderTitle")), "Notifications");

    // A focus on a journal event names no pane, yet it must lead to the audit trail, the pane that
    // settings opens for such events.
    navigator.go(S::settings, OrvelFocus::journalEvent(OrvelEvent{}));
    settle();
    EXPECT_EQ(settings.pane(), SettingsFramePane::audit);

    tabs->setCurrentIndex(13);
    settle();
    EXPECT_NE(settings.findChild<QWidget*>(QStringLiteral("authorityPane")), nullptr);

    settings.setParent(nullptr);  // taken off the window: a later focus is not its to take
    navigator.go(S::settings, OrvelFocus::settingsPane(SettingsPane::rules));
    EXPECT_TRUE(navigator.focus());
    delete &settings;
}

TEST_F(SettingsFixture, VaultPaneOpeningOpenAndFailed) {
    views::VaultPaneView pane(services, utc);
    // Searches inside vaultStatus first because "symbolLineText" is a shared name; the menu
    // panel's source line uses it too. Looking it up on each call also avoids keeping a label the
    // pane may have replaced.
    auto statusText = [&] {
        return pane.findChild<QWidget*>(QStringLiteral("vaultStatus"))
            ->findChild<QLabel*>(QStringLiteral("symbolLineText"))
            ->text();
    };
    EXPECT_EQ(statusText(), "Opening…");
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("vaultFact:Journal entries")), nullptr);

    auto journal = std::make_shared<InMemoryJournal>();
    journal->append(OrvelEvent{});
    services.attach(journal, VaultSummary{"Orvel Vault", "/home/owner/.local/share/orvel", 1, "v0.3", fixedNow});
    // The order matters: attach() has supplied the journal, this asks for its figures, runAll()
    // carries out the waiting work, and settle() gives the pane its turns to show the result.
    services.refreshIfNeeded();
    executor->runAll();
    settle();
    EXPECT_EQ(statusText(), "Open and recording");
    EXPECT_EQ(labelText(pane, QStringLiteral("vaultFact:Journal entries")), "1");
    EXPECT_EQ(labelText(pane, QStringLiteral("vaultLocation")), "/home/owner/.local/share/orvel");

    // A failure after a successful opening must replace the open state: the journal count
    // disappears and the cause is added in brackets after the summary, while the build facts
    // remain.
    services.vaultFailed(VaultError::storeUnavailable("file is not a database"));
    settle();
    EXPECT_EQ(statusText(), "The Vault did not open");
    EXPECT_EQ(labelText(pane, QStringLiteral("vaultFailureSummary")),
              "The Vault's record store did not open. (file is not a database)");
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("vaultFact:Journal entries")), nullptr);
    EXPECT_EQ(labelText(pane, QStringLiteral("buildFact:Encryption at rest")),
              "None: the Vault is a plain SQLite file in a folder only your account can open");

    // An explicit size keeps the picture from depending on the layout's own preferred size.
    pane.resize(720, 900);
    pane.show();
    settle();
    expectMatchesGolden(pane, "vault-pane-failed");
}

// Outside text holding markup is shown as written; only fixed texts go
// through the bold-runs markup, and they are escaped first.
TEST_F(SettingsFixture, OutsideTextIsNeverReadAsMarkup) {
    // The default markup knows only the double star, so *one* stays as typed. The emphasis markup
    // also turns single stars into italics and a newline into <br>. In both, tags from the input
    // are escaped, so only tags made from stars and newlines take effect.
    EXPECT_EQ(views::markupToHtml("a <b>tag</b> & **bold** *one*"),
              "a &lt;b&gt;tag&lt;/b&gt; &amp; <b>bold</b> *one*");
    EXPECT_EQ(views::markupToHtml("<i>x</i> & **bold** *one*\nnext", views::Markup::emphasis),
              "&lt;i&gt;x&lt;/i&gt; &amp; <b>bold</b> <i>one</i><br>next");

    views::VaultPaneView pane(services, utc);
    const std::string hostile = "<b>Vault</b> <a href='x'>link</a>";
    services.attach(std::make_shared<InMemoryJournal>(),
                    VaultSummary{hostile, "/home/<i>owner</i>/vault", 1, "v0.3", fixedNow});
    services.refreshIfNeeded();
    executor->runAll();
    settle();
    EXPECT_EQ(labelText(pane, QStringLiteral("vaultLocation")), "/home/<i>owner</i>/vault");
    services.vaultFailed(VaultError::storeUnavailable("<b>disk</b> gone"));
    settle();
    EXPECT_EQ(labelText(pane, QStringLiteral("vaultFailureSummary")),
              "The Vault's record store did not open. (<b>disk</b> gone)");
    for (auto* label : pane.findChildren<QLabel*>()) {
        // Only labels set to plain text are let off. A QLabel starts as AutoText, which switches
        // to rich text when the string looks like HTML, so those are searched as well. The three
        // words come from three different outside strings: the failure's cause, the folder path
        // and the vault name.
        if (label->textFormat() == Qt::PlainText) continue;
        EXPECT_FALSE(label->text().contains(QStringLiteral("disk"))) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("owner"))) << label->objectName().toStdString();
        EXPECT_FALSE(label->text().contains(QStringLiteral("href"))) << label->objectName().toStdString();
    }
}

// ---- the voice bar -------------------------------------------------------------

TEST(VoiceBarView, FollowsTheSessionAndForwardsActions) {
    FakeVoice voice;
    views::VoiceBarView bar(voice, nullptr, nullptr);
    // Looks the button up on each call because buttons come and go with the state: voiceStop does
    // not exist while idle and does while listening.
    auto button = [&](const char* name) { return bar.findChild<QPushButton*>(QString::fromLatin1(name)); };
    EXPECT_EQ(labelText(bar, QStringLiteral("voiceStatus")).isEmpty(), false);
    ASSERT_NE(button("voiceToggle"), nullptr);
    EXPECT_EQ(shownToolTip(button("voiceToggle")->toolTip()), "Start or stop listening (Shift+Ctrl+D)");
    EXPECT_EQ(button("voiceStop"), nullptr);
    button("voiceToggle")->click();
    EXPECT_EQ(voice.calls, std::vector<std::string>{"toggle"});

    VoiceConversation::State listening;
    listening.microphone = MicrophoneState::listening();
    listening.transcript.segments = {{"1", "Send the deck", true, Confidence::high()}};
    voice.set(listening);
    settle();
    ASSERT_NE(button("voiceStop"), nullptr);
    ASSERT_NE(button("voiceCancel"), nullptr);
    EXPECT_FALSE(bar.findChild<QWidget*>(QStringLiteral("voiceModes"))->isEnabled());
    EXPECT_EQ(labelText(bar, QStringLiteral("voiceTranscriptTitle")), "TRANSCRIPT · LIVE");
    button("voiceStop")->click();
    EXPECT_EQ(voice.calls.back(), "stop");

    VoiceConversation::State denied;
    denied.microphone = VoiceConversation::MicrophoneState::denied({PermissionDenial::Capability::microphone, true});
    voice.set(denied);
    settle();
    EXPECT_EQ(labelText(bar, QStringLiteral("voiceBannerTitle")), "Microphone access is off");
    button("voiceDismiss")->click();
    EXPECT_EQ(voice.calls.back(), "dismissError");
    // findChild gives the first button of this name. click() does nothing on a disabled button, so
    // this also needs the modes, disabled while listening, to be enabled again.
    bar.findChild<QPushButton*>(QStringLiteral("voiceMode"))->click();
    EXPECT_EQ(voice.conversation().mode, VoiceConversation::ConversationMode::thoughtPartner);
}

TEST(VoiceBarView, OpenSettingsOnARefusalOpensOrvelsVoicePane) {
    FakeVoice voice;
    OrvelNavigator navigator{S::chiefOfStaff};
    views::VoiceBarView bar(voice, nullptr, nullptr);
    VoiceConversation::State denied;
    denied.microphone = VoiceConversation::MicrophoneState::denied({PermissionDenial::Capability::microphone, true});
    voice.set(denied);
    settle();
    EXPECT_EQ(bar.findChild<QPushButton*>(QStringLiteral("voiceOpenSettings")), nullptr);  // nowhere to go yet
    // The look-up follows with no settle(), so setNavigator() must add the button within the call,
    // even though the refusal was shown before a navigator existed.
    bar.setNavigator(&navigator);
    auto* open = bar.findChild<QPushButton*>(QStringLiteral("voiceOpenSettings"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(navigator.section(), S::settings);
    // The focus is still there to read because no settings view exists in this test to take it.
    EXPECT_EQ(navigator.focus(), OrvelFocus::settingsPane(SettingsPane::voice));
}

TEST(VoiceBarView, EverySymbolTheBarCanShowHasAGlyphTheAppFontDraws) {
    const QRawFont font = QRawFont::fromFont(views::font(views::text::body));
    ASSERT_TRUE(font.isValid());
    // When a font is not installed Qt quietly uses another, and the glyph checks would then
    // describe the wrong one. Checking the family name rules that out.
    ASSERT_EQ(font.familyName(), QStringLiteral("DejaVu Sans"));
    auto draws = [&](const std::string& name) {
        const QString glyph = views::symbolGlyph(name);
        // Works on whole code points, so a symbol beyond U+FFFF is one character and not two
        // surrogates. The emptiness check below is needed because all_of is true for an empty
        // list, which would let a symbol without a glyph pass.
        const auto points = glyph.toUcs4();
        return views::hasSymbolGlyph(name) && !points.isEmpty() &&
               std::all_of(points.begin(), points.end(), [&](char32_t c) { return font.supportsCharacter(c); });
    };
    for (const auto& name : views::symbolNames()) EXPECT_TRUE(draws(name)) << name;

    // Every state the bar can be in, and every symbol each one names.
    using Mic = VoiceConversation::MicrophoneState;
    using Turn = VoiceConversation::TurnState;
    const std::vector<Mic> microphones = {
        Mic::idle(),      Mic::requestingPermission(), Mic::preparing(), Mic::listening(), Mic::finalizing(),
        Mic::denied({PermissionDenial::Capability::speechRecognition, false}),
        Mic::failed(OrvelFailure{.summary = "Broke."})};
    // Collects the symbol names from 7 microphone states, 6 turns, 2 modes, and 2 settings each
    // for expanded and text: 336 combinations. A set keeps one of each, so a failure is reported
    // once per symbol.
    std::set<std::string> shown;
    for (const auto& microphone : microphones)
        for (auto turn : {Turn::idle, Turn::listening, Turn::finalizing, Turn::thinking, Turn::speaking, Turn::interrupted})
            for (auto mode : {ConversationMode::command, ConversationMode::thoughtPartner})
                for (bool expanded : {false, true})
                    for (bool withText : {false, true}) {
                        VoiceConversation::State s;
                        s.microphone = microphone;
                        s.turn = turn;
                        s.mode = mode;
                        s.canRespond = true;
                        if (withText) s.transcript.segments = {{"1", "Hello", true, Confidence::high()}};
                        // Asks the presenter directly, without building any widget, which keeps
                        // several hundred combinations cheap. canRespond stays true so that
                        // buttons depending on it can turn up.
                        const auto bar = presentVoiceBar(s, expanded, {}, true);
                        shown.insert(bar.toggle.symbol);
                        shown.insert(bar.status.symbol);
                        for (const auto& b : bar.turnButtons) shown.insert(b.symbol);
                        for (const auto& b : bar.transcriptActions) shown.insert(b.symbol);
                        if (bar.transcriptToggle) shown.insert(bar.transcriptToggle->symbol);
                    }
    for (auto section : allSections()) shown.insert(std::string(systemImage(section)));
    // Controls without a symbol give an empty name, which has no glyph to look for. The check that
    // follows makes sure the sweep really gathered something, as the last loop would pass on an
    // empty set.
    shown.erase("");
    EXPECT_TRUE(shown.contains("hand.raised"));  // waiting for permission
    for (const auto& name : shown) EXPECT_TRUE(draws(name)) << name;
}

TEST(Theme, EveryScriptTheSourcesBringIsDrawnWithNoEmptyBox) {
    // A line in each script that names and subjects arrive in. Qt falls back
    // from the app font to another installed one glyph by glyph; a glyph no
    // font has comes out as index 0, the empty box.
    const std::vector<std::pair<const char*, QString>> lines{
        {"Latin", QStringLiteral("Zo\u00EB M\u00FCller \u2014 caf\u00E9 re\u00E7u")},
        {"Cyrillic", QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440")},
        {"Greek", QStringLiteral("\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1")},
        {"CJK", QStringLiteral("\u4F1A\u8B70\u306E\u8CC7\u6599\u3092\u9001\u308A\u307E\u3059")},
        {"Hangul", QStringLiteral("\uB2E4\uC74C \uC8FC \uD68C\uC758 \uC77C\uC815")},
        {"Arabic", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645")},
        {"emoji", QString::fromUcs4(U"\U0001F4CA \U0001F64F \U0001F389 \U0001F468\u200D\U0001F469\u200D\U0001F467")},
    };
    for (const auto& font : {views::font(views::text::body), views::font(views::text::callout, QFont::DemiBold)}) {
        for (const auto& [script, line] : lines) {
            // glyphRuns() has nothing to give until a line has been laid out. Each run carries the
            // font that was really used, so the failure message can name the fallback font and not
            // just the one asked for.
            QTextLayout layout(line, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            for (const auto& run : layout.glyphRuns()) {
                for (auto index : run.glyphIndexes()) {
                    ++glyphs;
                    EXPECT_NE(index, 0u) << script << " in " << run.rawFont().familyName().toStdString();
                }
            }
            // The check on each glyph passes when there are none, so at least one is required.
            EXPECT_GT(glyphs, 0) << script;
        }
    }
}

// ---- the menu-bar panel ---------------------------------------------------------

TEST(MenuBarPanel, CountsColoursAndRefresh) {
    auto scheduler = std::make_shared<ManualScheduler>(fixedNow);
    // Keeps the coordinator's completion callback, which lets the test decide when the refresh
    // ends. Between the click and the call to finish() the button must be disabled.
    std::function<void()> finish;
    RefreshCoordinator refresh(600, [&](std::function<void()> done) { finish = std::move(done); }, scheduler,
                               scheduler);
    OrvelNavigator navigator(S::notes);
    DailyBrief brief;
    brief.date = fixedNow;
    // The next meeting is 12 * 60 = 720 seconds after the scheduler's moment, which the panel
    // shows as "in 12 min"; the 45 focus minutes become "45m".
    brief.highlights = BriefHighlights{.meetingsLeft = 3, .peopleWaiting = 1, .dueToday = 0, .focusMinutes = 45,
                                       .nextTitle = "Board call", .nextAt = fixedNow + 12 * 60};
    brief.sourceHealth = {SourceHealth{.sourceName = "Calendar", .freshness = Freshness::unavailable("x")},
                          SourceHealth{.sourceName = "Slack", .freshness = Freshness::unavailable("y")}};
    bool opened = false;
    // The panel works from the local objects declared above and gets the brief as a pointer to a
    // local, so it is declared after them and destroyed first.
    views::MenuBarView panel({refresh, navigator, [&] { return &brief; }, [&] { opened = true; }, [] {}, scheduler,
                              Calendar("UTC", "en_US")});
    // Reads the name of the palette colour from a property of the count label, so no pixels need
    // comparing. One person waiting gives "caution", while nothing due gives the faint
    // "textTertiary".
    auto tone = [&](const char* label) {
        return panel.findChild<QLabel*>(QStringLiteral("count:") + QString::fromLatin1(label))
            ->property("tone")
            .toString();
    };
    EXPECT_EQ(labelText(panel, QStringLiteral("count:Left")), "3");
    EXPECT_EQ(tone("Left"), "goldBright");
    EXPECT_EQ(tone("Waiting"), "caution");
    EXPECT_EQ(tone("Due"), "textTertiary");
    EXPECT_EQ(labelText(panel, QStringLiteral("count:Focus")), "45m");
    EXPECT_EQ(labelText(panel, QStringLiteral("menuNextRelative")), "in 12 min");
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("menuSources"))
                  ->findChild<QLabel*>(QStringLiteral("symbolLineText"))
                  ->text(),
              "Calendar and Slack not current");

    panel.findChild<QPushButton*>(QStringLiteral("menuRefresh"))->click();
    settle();
    EXPECT_FALSE(panel.findChild<QPushButton*>(QStringLiteral("menuRefresh"))->isEnabled());
    finish();
    settle();
    EXPECT_TRUE(panel.findChild<QPushButton*>(QStringLiteral("menuRefresh"))->isEnabled());
    // The scheduler's time has not moved since the refresh finished, so the age reads "just now".
    EXPECT_EQ(labelText(panel, QStringLiteral("menuUpdated")), "Updated just now");

    // The button does two things: it calls the open callback and moves the navigator, which began
    // at Notes, to Chief of Staff.
    panel.findChild<QPushButton*>(QStringLiteral("menuOpen"))->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(navigator.section(), S::chiefOfStaff);

    panel.show();
    settle();
    expectMatchesGolden(panel, "menu-bar-panel");
}

TEST(HeldBackNoteView, PlainSentencesAndAToggleThatFlipsTheFlag) {
    bool showing = false;
    std::unique_ptr<QWidget> note;
    // Makes a new note from the current flag and deletes the old one. Pointers into the old note,
    // such as toggle below, are dead after the second build, which is why the button is looked up
    // again.
    auto build = [&] {
        note.reset(views::heldBackNote(presentHeldBackNote("Held back: 2 items from <b>Beta</b>.",
                                                           std::string("1 critical item shown anyway."), 2, showing),
                                       [&] { showing = !showing; }));
    };
    build();
    EXPECT_EQ(labelText(*note, "heldBackSentence"), "Held back: 2 items from <b>Beta</b>.");
    for (auto* label : note->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText(*note, "heldBackCrossed"), "1 critical item shown anyway.");
    auto* toggle = note->findChild<QPushButton*>("heldBackToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Show them");
    // The click only flips the flag through the callback; the wording changes when the note is
    // built again.
    toggle->click();
    EXPECT_TRUE(showing);
    build();
    EXPECT_EQ(note->findChild<QPushButton*>("heldBackToggle")->text(), "Hide them again");

    // With a count of 0 there is no toggle, even though the showing flag is true, and without a
    // second sentence its label is left out altogether.
    note.reset(views::heldBackNote(presentHeldBackNote("Nothing held back.", std::nullopt, 0, true), {}));
    EXPECT_EQ(note->findChild<QPushButton*>("heldBackToggle"), nullptr);
    EXPECT_EQ(note->findChild<QLabel*>("heldBackCrossed"), nullptr);
}

TEST(MarkView, GoldenAtSideOneHundred) {
    views::MarkWidget mark(100);
    // Setting WA_TranslucentBackground also sets WA_NoSystemBackground, so both are cleared before
    // the fill is turned on. The picture then has the mark on a solid colour and not on
    // transparent pixels.
    mark.setAttribute(Qt::WA_TranslucentBackground, false);
    mark.setAttribute(Qt::WA_NoSystemBackground, false);
    mark.setAutoFillBackground(true);
    expectMatchesGolden(mark, "mark-100");
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

TEST(FilePickingView, CancellingAnswersNothingAndFoldersCanBeChosen) {
    QWidget parent;
    parent.show();
    views::QtFilePicking picking(&parent);
    // One entry for each answer received; an empty optional means the dialog was cancelled.
    std::vector<std::optional<std::filesystem::path>> answers;
    // The last field of the request asks for a folder. With it true the dialog must accept
    // directories, and with it false one existing file.
    for (bool folder : {true, false}) {
        picking.chooseFileToRead({"Choose the OmniFocus database", "Pick the database", "Import", std::nullopt,
                                  std::nullopt, folder},
                                 [&](auto path) { answers.push_back(path); });
        settle();
        auto* dialog = parent.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->windowTitle(), "Choose the OmniFocus database");
        dialog->reject();
        // Lets the rejected dialog be deleted before the next round; otherwise findChild could
        // return the old dialog in place of the new one.
        settle();
    }
    picking.chooseDestination({"Export the Orvel Vault", "", "Export", std::filesystem::path("/nowhere"),
                               "Orvel Vault 2026-12-16", false},
                              [&](auto path) { answers.push_back(path); });
    settle();
    auto* save = parent.findChild<QFileDialog*>();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    save->reject();
    settle();
    // Three dialogs were cancelled, so exactly three empty answers are expected. A callback that
    // was skipped or called twice would change the length.
    EXPECT_EQ(answers, (std::vector<std::optional<std::filesystem::path>>(3, std::nullopt)));
}

}  // namespace
}  // namespace orvel::testing
