// The connector settings panes, the Vault pane's sync and export sections
// and the setup card, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <map>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <fstream>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelUI/Setup/Views/SetupPanes.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Runs three rounds because a handler run in one round may post further events or deletions, which
// the next round then delivers. It does not touch work queued on a ManualExecutor, so a test calls
// runAll() first and settle() after it, to let the widgets follow what that work changed.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // Called outside a running event loop, processEvents() leaves deleteLater() requests
        // pending. They are sent here by hand, to all objects, so that replaced rows are really
        // gone before a test looks for widgets by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Searches the whole tree below `w` and gives the first widget that has both the name and the
// type, or null when there is none. Where several rows share a name, such as "watchSwitch", the
// tests use findChildren instead.
template <class T = QWidget>
T* child(QWidget& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Finds `text` as a part of any label's text. isVisibleTo() asks whether the label would show if
// `w` did, so a label hidden inside the pane does not count, while `w` itself need not be on
// screen. The raw text is compared, markup included.
bool showsText(QWidget& w, const std::string& text) {
    for (auto* label : w.findChildren<QLabel*>())
        if (label->isVisibleTo(&w) && label->text().toStdString().find(text) != std::string::npos) return true;
    return false;
}

// Takes ownership of a pane without a parent, which must have a layout. The width is fixed before
// the height is asked for, since wrapped text can only say how tall it is at a known width. The
// second settle() lets the layout take up the final size.
std::unique_ptr<QWidget> shown(QWidget* pane, int width = 640) {
    std::unique_ptr<QWidget> owner(pane);
    pane->setFixedWidth(width);
    pane->show();
    settle();
    // Wrapped text takes the height it needs at this width.
    const int height = pane->layout()->hasHeightForWidth() ? pane->layout()->totalHeightForWidth(width)
                                                            : pane->sizeHint().height();
    // The height is fixed for the content of this moment. A test that changes the content and then
    // compares a picture has to compute and set the height again.
    pane->setFixedHeight(height);
    settle();
    return owner;
}

ScriptedReply json(const std::string& body) {
    return ScriptedReply::canned(200, {{"Content-Type", "application/json"}}, body);
}

// The members are built in the order they stand in, and the later ones use the earlier: the source
// needs the server's address, the secrets and the watches, and the model needs the source. They go
// in reverse, so the model is gone before the server it speaks to.
struct SlackFixture : ::testing::Test {
    LoopbackHttpServer server;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    SlackWatchStore watches{settings};
    std::shared_ptr<SlackSource> source = std::make_shared<SlackSource>(
        secrets, watches, std::make_shared<CurlHttpTransport>(), server.url("/api"), settings, clock);
    // The model shares the executor with the test, so its queued work stands still until runAll().
    // That is what lets a test look at the pane while a request is still under way.
    SlackSettingsModel model{source, secrets, watches, {}, {}, executor, clock};

    void SetUp() override {
        // The same handler is queued twenty times and picks its answer by the request's target, so
        // the test depends neither on the order of the requests nor on their exact number, as long
        // as twenty replies are enough.
        for (int i = 0; i < 20; ++i)
            server.enqueue(ScriptedReply::handler([](const RecordedRequest& r) {
                // The team name carries markup on purpose: the test later looks for the same
                // characters, tags and all, in a label.
                if (r.target.find("auth.test") != std::string::npos)
                    return json(R"({"ok":true,"user":"ann","user_id":"U1","team":"Acme <b>Works</b>","team_id":"T1"})");
                if (r.target.find("users.list") != std::string::npos) return json(R"({"ok":true,"members":[]})");
                // Any other request gets the conversations: two channels and one direct message.
                // These are the three that the pane's "none of your 3" and "1 of 3" count, and the
                // three switches.
                return json(R"({"ok":true,"channels":[{"id":"C1","name":"general"},{"id":"C2","name":"design"},)"
                            R"({"id":"D1","is_im":true,"user":"U9"}]})");
            }));
    }
};

// Walks one pane from the empty form through connecting to a watched conversation, and then to a
// watch that cannot be saved. Each step queues work, runs it and settles before the next check.
TEST_F(SlackFixture, ConnectFormThenConnectedWithAWatchedConversation) {
    auto pane = shown(views::slackSettingsPane(model, OfficeDirectory::builtInsOnly()));
    executor->runAll();
    settle();
    auto* connect = child<QPushButton>(*pane, "connectSlack");
    ASSERT_TRUE(connect);
    EXPECT_FALSE(connect->isEnabled());
    auto* token = child<QLineEdit>(*pane, "slackToken");
    token->setText(QStringLiteral("xoxp-1"));
    // Qt keeps textEdited for changes the user types, and setText() does not emit it. The test
    // emits it by hand so that the pane hears of the token as it would from the keyboard.
    Q_EMIT token->textEdited(token->text());
    EXPECT_TRUE(connect->isEnabled());
    connect->click();
    // Checked before runAll(), while the connecting is still queued. One line later the work has
    // run and this state has passed.
    EXPECT_TRUE(child(*pane, "slackWorking"));
    executor->runAll();
    settle();
    // shown() fixed the height for the connect form. The connected card has other content, so the
    // height is taken anew for the same width of 640.
    pane->setFixedHeight(pane->layout()->totalHeightForWidth(640));
    ASSERT_TRUE(child(*pane, "slackConnectedCard"));
    EXPECT_TRUE(showsText(*pane, "Acme <b>Works</b>"));  // the workspace's name as plain text
    EXPECT_TRUE(showsText(*pane, "Orvel is watching none of your 3. It reads nothing until you choose."));
    auto switches = pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch"));
    ASSERT_EQ(switches.size(), 3);
    // The rows may be built anew after this click, so the pointers in `switches` are not used
    // again. Every later check looks its switches up afresh.
    switches[1]->click();
    executor->runAll();
    settle();
    EXPECT_TRUE(showsText(*pane, "Orvel is watching 1 of 3. It reads nothing anywhere else."));
    // One conversation of the three is watched and there is exactly one picker, so a conversation
    // that is not watched offers no sensitivity to choose.
    EXPECT_EQ(pane->findChildren<QComboBox*>(QStringLiteral("sensitivityPicker")).size(), 1);
    // The watched row has gained a picker since the last measurement, so the height is set again
    // before the picture is compared.
    pane->setFixedHeight(pane->layout()->totalHeightForWidth(640));
    settle();
    expectMatchesGolden(*pane, "slack-connected");

    // A watch the settings refuse: the switch stays off, twice over, and the
    // refusal stands in that conversation's row.
    settings->failWrites = true;
    // Gives the first switch that is off, or null when all are on. The cast is needed because both
    // returns of a lambda without a declared return type must have the same type, and a bare
    // nullptr has its own.
    auto unwatched = [&] {
        for (auto* s : pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch")))
            if (!s->isChecked()) return s;
        return static_cast<QCheckBox*>(nullptr);
    };
    // Keeps the place in the list and not the pointer, because a refused watch may rebuild the row
    // and leave an old pointer dangling. The place still finds the same conversation as long as
    // the rows keep their order.
    const auto offBefore = pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch")).indexOf(unwatched());
    // The second attempt shows that the first refusal left the switch in step with the settings:
    // it can be clicked again, and again comes back off.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch"))[offBefore]->click();
        executor->runAll();
        settle();
        EXPECT_FALSE(pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch"))[offBefore]->isChecked()) << attempt;
    }
    EXPECT_TRUE(showsText(*pane, "Orvel is watching 1 of 3. It reads nothing anywhere else."));
    auto* refusal = child(*pane, "watchFailure");
    ASSERT_TRUE(refusal);
    // Sharing a parent with the clicked switch is what shows that the refusal stands in that
    // conversation's row and not in another. The check after it makes sure that the pane does not
    // report the failure a second time for the whole page.
    EXPECT_EQ(refusal->parentWidget(),
              pane->findChildren<QCheckBox*>(QStringLiteral("watchSwitch"))[offBefore]->parentWidget());
    EXPECT_FALSE(child(*pane, "slackFailure"));
    settings->failWrites = false;
}

// Takes the pane through its states in turn: no account, an account whose password is still being
// looked up, connected, a refused sender, and disconnected again.
TEST(SetupPaneViewTest, EmailPaneStates) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto secrets = std::make_shared<InMemorySecretStore>();
    auto executor = std::make_shared<ManualExecutor>();
    EmailWatchStore store(settings);
    EmailSettingsModel model(std::make_shared<EmailSource>(secrets, store), store, secrets, {}, {}, executor,
                             std::make_shared<FixedClock>());
    auto pane = shown(views::emailSettingsPane(model));
    EXPECT_TRUE(child(*pane, "connectMail"));
    EXPECT_FALSE(child<QLineEdit>(*pane, "mailHost")->isEnabled());  // a catalogue provider's server
    EXPECT_FALSE(child(*pane, "mailPort"));
    EXPECT_TRUE(showsText(*pane, "No mailbox connected."));

    // The account, the senders and the password are put straight into the stores, past the model.
    // The model has to be told to load() before the pane can show them.
    store.setAccount(EmailAccount{"mail.example.org", 993, "ann"});
    store.setSenders({"bob@example.org", "cy@example.org"});
    secrets->store("pw", SecretKey::emailPassword());
    model.load();
    settle();
    // The password is looked up on the executor, so between load() and runAll() the pane knows the
    // account but not yet whether there is a password for it. This sentence belongs to that gap
    // alone.
    EXPECT_TRUE(showsText(*pane, "Connected; asking the keyring whether it holds the password…"));
    executor->runAll();
    settle();
    EXPECT_FALSE(child(*pane, "connectMail"));
    EXPECT_TRUE(child(*pane, "senderList"));
    EXPECT_TRUE(showsText(*pane, "Reading mail from 2 senders."));

    // A sender the settings refuse: the list stays as kept and the refusal
    // stands under the field it was typed in.
    settings->failWrites = true;
    child<QLineEdit>(*pane, "senderEntry")->setText(QStringLiteral("dee@example.org"));
    // setText() does not press Enter, so returnPressed is emitted by hand to hand the typed sender
    // over.
    Q_EMIT child<QLineEdit>(*pane, "senderEntry")->returnPressed();
    executor->runAll();
    settle();
    EXPECT_TRUE(showsText(*pane, "Reading mail from 2 senders."));
    // The refusal belongs to the field, so the failure for the whole pane must be absent and the
    // one beside the entry present. The sentence is compared only up to its opening bracket, which
    // leaves the reason given inside it open.
    EXPECT_FALSE(child(*pane, "emailFailure"));
    ASSERT_TRUE(child(*pane, "senderFailure"));
    EXPECT_TRUE(showsText(*child(*pane, "senderFailure"), "The sender dee@example.org was not kept: Orvel could not save "
                                                          "its settings ("));
    settings->failWrites = false;

    child<QPushButton>(*pane, "disconnectMail")->click();
    executor->runAll();
    settle();
    EXPECT_TRUE(child(*pane, "connectMail"));
    EXPECT_TRUE(child<QLineEdit>(*pane, "mailHost")->isEnabled());  // the stored host was not in the catalogue
}

// Starts with no folder chosen, grants access through the button, classifies the one calendar, and
// then has a second classification refused. The work of the model runs only when the test runs
// `writes`.
TEST(SetupPaneViewTest, CalendarPaneGrantsThroughTheFolderChoiceAndListsCalendars) {
    TemporaryDirectory folder;
    std::ofstream(folder / "work.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders chosen(settings, ChosenFolders::calendarKey);
    // The store is given a reader and not a list of folders. Nothing is chosen yet at this point;
    // the folder set later, inside the button's callback, is still found without building the
    // source again.
    auto source = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = chosen.reader()}),
        CalendarClassificationStore(settings), clock);
    auto writes = std::make_shared<ManualExecutor>();
    CalendarSettingsModel model(source, CalendarClassificationStore(settings), settings, {}, {}, clock, writes);
    // The callback stands in for the folder dialog. The folder has to be set before access is
    // asked for, since the request is what makes the model look at it. `chosen` and `model` are
    // captured by reference and, being declared before the pane, outlive it.
    auto pane = shown(views::calendarSettingsPane(model, OfficeDirectory::builtInsOnly(), [&] {
        chosen.set({folder.path()});  // what the folder dialog would keep
        model.requestAccess();
    }));
    ASSERT_TRUE(child(*pane, "calendarGrantCard"));
    EXPECT_FALSE(showsText(*pane, "System Settings"));
    child<QPushButton>(*pane, "grantCalendar")->click();
    writes->runAll();
    settle();
    EXPECT_FALSE(child(*pane, "calendarGrantCard"));
    EXPECT_TRUE(showsText(*pane, "1 calendar is unclassified"));
    auto* level = child<QComboBox>(*pane, "sensitivityPicker");
    ASSERT_TRUE(level);
    // A call to setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the
    // user. The test sets the index and then emits the signal with the same number, as a click in
    // the list would.
    level->setCurrentIndex(1);
    Q_EMIT level->activated(1);
    writes->runAll();
    settle();
    // The folder holds a single calendar, so classifying it leaves none unclassified and the
    // banner has to go.
    EXPECT_FALSE(child(*pane, "unclassifiedBanner"));
    EXPECT_TRUE(showsText(*pane, "May be sent to a cloud model you have enabled"));

    // A classification the settings refuse: the picker keeps the stored
    // level and the refusal stands in the calendar's own row.
    settings->failWrites = true;
    // Looked up again, because the classification just kept may have replaced the row and its
    // picker.
    level = child<QComboBox>(*pane, "sensitivityPicker");
    // The level now stored is read from the picker. The refused pick goes to index 3, away from
    // the 1 chosen above, so a picker that stayed on the refused choice would fail the comparison
    // with `kept`.
    const auto kept = level->currentIndex();
    level->setCurrentIndex(3);
    Q_EMIT level->activated(3);
    writes->runAll();
    settle();
    EXPECT_EQ(child<QComboBox>(*pane, "sensitivityPicker")->currentIndex(), kept);
    EXPECT_FALSE(child(*pane, "calendarFailure"));
    auto* refusal = child(*pane, "classificationFailure");
    ASSERT_TRUE(refusal);
    // The pane has one calendar and so one row, which makes the first "calendarRow" found the
    // right one to look in.
    EXPECT_TRUE(child(*pane, "calendarRow")->isAncestorOf(refusal));
    EXPECT_TRUE(showsText(*refusal, "The classification of \"Work\" was not kept"));
}

// The Calendars pane in a scrolling page as the settings window holds it,
// over a folder of several calendars, with the window active so the focus
// is real.
struct CalendarPlaceFixture : ::testing::Test {
    TemporaryDirectory folder;
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    ChosenFolders chosen{settings, ChosenFolders::calendarKey};
    std::shared_ptr<ManualExecutor> writes = std::make_shared<ManualExecutor>();
    std::unique_ptr<CalendarSettingsModel> model;
    // Declared after the model, so it goes first and takes the pane with it while the model the
    // pane was built over is still there.
    std::unique_ptr<QScrollArea> scroll;
    // Not owned here: adding it to the column makes it part of the scroll area's tree, which
    // deletes it. The pointer is good for as long as `scroll` is.
    QWidget* pane = nullptr;

    void SetUp() override {
        // Eight calendars make the page taller than the 600 of the window, so that there is
        // something to scroll and a row such as "Calendar 6" can stand away from both ends.
        for (int i = 1; i <= 8; ++i)
            std::ofstream(folder / ("c" + std::to_string(i) + ".ics"))
                << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Calendar " << i << "\r\nEND:VCALENDAR\r\n";
        // The folder is chosen before the model and the pane are built, so the pane opens with its
        // rows and needs no click on a grant button.
        chosen.set({folder.path()});
        auto source = std::make_shared<CalendarSource>(
            std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = chosen.reader()}),
            CalendarClassificationStore(settings), clock);
        // The two empty callbacks are written with their types because make_unique() forwards its
        // arguments and cannot tell a type from bare braces, as a direct constructor call can.
        model = std::make_unique<CalendarSettingsModel>(source, CalendarClassificationStore(settings), settings,
                                                        SettingsRecordEvent{}, SettingsOnChange{}, clock, writes);
        scroll = std::make_unique<QScrollArea>();
        // Lets the scroll area give the page the width of its viewport. Without it the page would
        // keep its own size, and the text would not wrap as it does in a window of this width.
        scroll->setWidgetResizable(true);
        // The settings page's shape: a column of at most 820 held at the top.
        auto* page = new QWidget;
        auto* pageRow = new QHBoxLayout(page);
        pageRow->setContentsMargins(22, 22, 22, 22);
        auto* holder = new QWidget;
        holder->setMaximumWidth(820);
        pageRow->addWidget(holder, 1, Qt::AlignTop);
        pageRow->addStretch(0);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        pane = views::calendarSettingsPane(*model, OfficeDirectory::builtInsOnly(), [] {});
        column->addWidget(pane);
        column->addStretch(1);
        scroll->setWidget(page);
        scroll->resize(760, 600);
        scroll->show();
        // Keyboard focus belongs to the active window, so without this QApplication::focusWidget()
        // could not name the picker a test has given the focus to.
        scroll->activateWindow();
        settle();
    }
    // The row of the calendar named `name`.
    QWidget* row(const QString& name) {
        // Compares the whole text of each label, so the name must be exactly the calendar's. Gives
        // null when no row has it, and levelPicker() passes that null on.
        for (auto* r : pane->findChildren<QWidget*>(QStringLiteral("calendarRow")))
            for (auto* label : r->findChildren<QLabel*>())
                if (label->text() == name) return r;
        return nullptr;
    }
    QComboBox* levelPicker(const QString& name) {
        auto* r = row(name);
        return r ? r->findChild<QComboBox*>(QStringLiteral("sensitivityPicker")) : nullptr;
    }
    // Picks `index` in the calendar's level picker as the owner does.
    void pick(const QString& name, int index) {
        // The picker is looked up at each pick, since the one before may have replaced it. The
        // calendar must have a row: the pointer is used without a check, which is why the test
        // asserts the picker first.
        auto* picker = levelPicker(name);
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
        writes->runAll();
        settle();
    }
};

// A pick in a row, kept or refused, leaves the pane where the owner is: the
// same scroll position and the focus on the same picker; a refused row keeps
// its pickers whole with the whole refusal below them.
TEST_F(CalendarPlaceFixture, APickKeptOrRefusedLeavesThePaneWhereTheOwnerIs) {
    const auto name = QStringLiteral("Calendar 6");
    ASSERT_TRUE(levelPicker(name));
    // The margin of 150 above and below keeps the picker well inside the window, so the row can
    // change its height without the picker being at the edge.
    scroll->ensureWidgetVisible(levelPicker(name), 0, 150);
    levelPicker(name)->setFocus();
    settle();
    // The position has to lie strictly between the two ends. At 0 or at the maximum, a pane that
    // jumped to that end after a pick would look the same as one that stayed.
    const int at = scroll->verticalScrollBar()->value();
    ASSERT_GT(at, 0);
    ASSERT_LT(at, scroll->verticalScrollBar()->maximum());
    ASSERT_EQ(QApplication::focusWidget(), levelPicker(name));

    // The first pass keeps level 2. The second asks for 0 while writes fail, which differs from
    // the stored 2 and is therefore a real change that is refused.
    for (const bool refused : {false, true}) {
        settings->failWrites = refused;
        pick(name, refused ? 0 : 2);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), at) << refused;
        // The picker is found afresh by the calendar's name. If the pick replaced the row, the
        // focus must have moved to the new picker for this to hold.
        EXPECT_EQ(QApplication::focusWidget(), levelPicker(name)) << refused;
    }
    auto* refusal = child(*pane, "classificationFailure");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(row(name)->isAncestorOf(refusal));
    // A refusal adds height to the row. A picker lower than its size hint would mean that the row
    // made the room by squeezing its pickers.
    for (auto* picker : row(name)->findChildren<QComboBox*>())
        EXPECT_GE(picker->height(), picker->sizeHint().height()) << picker->objectName().toStdString();
    auto* text = refusal->findChild<QLabel*>(QStringLiteral("symbolLineText"));
    // Asks how tall the wrapped text must be at the width it really got; a label lower than that
    // would cut off its last lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GE(refusal->geometry().bottom(), text->geometry().bottom());
    EXPECT_LE(refusal->geometry().bottom(), row(name)->contentsRect().bottom());
}

// Sets up the longest path before the pane exists: the calendar is read and then classified, so
// the pane is first laid out with the level already on its chip.
TEST(SetupPaneViewTest, CalendarPaneChipsReadWholeWhateverTheirLevel) {
    TemporaryDirectory folder;
    std::ofstream(folder / "board.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Board\r\nEND:VCALENDAR\r\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders chosen(settings, ChosenFolders::calendarKey);
    chosen.set({folder.path()});
    auto source = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = chosen.reader()}),
        CalendarClassificationStore(settings), clock);
    auto writes = std::make_shared<ManualExecutor>();
    CalendarSettingsModel model(source, CalendarClassificationStore(settings), settings, {}, {}, clock, writes);
    // Access is asked for and the queued work run before classify(), so the calendar "Board" has
    // been read by the time it is given a level.
    model.requestAccess();
    writes->runAll();
    model.classify("Board", Office::chiefOfStaff(), Sensitivity::confidential);
    writes->runAll();
    auto pane = shown(views::calendarSettingsPane(model, OfficeDirectory::builtInsOnly(), [] {}));
    int confidential = 0;
    for (auto* chip : pane->findChildren<QLabel*>(QStringLiteral("chip"))) {
        // Hidden chips are skipped, as they have no laid-out width worth comparing and must not be
        // counted.
        if (!chip->isVisibleTo(pane.get())) continue;
        // The comparison gives a bool, which adds 1 for each chip that reads CONFIDENTIAL and 0
        // for the others. One calendar is classified, so the sum has to be 1.
        confidential += chip->text() == QStringLiteral("CONFIDENTIAL");
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
    }
    EXPECT_EQ(confidential, 1);
    expectMatchesGolden(*pane, "calendars-confidential");
}

TEST(SetupPaneViewTest, ContactsPaneListsTheFilesItCouldNotRead) {
    TemporaryDirectory folder;
    std::ofstream(folder / "a.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:b@y.org\r\nEND:VCARD\r\n";
    std::ofstream(folder / "b.vcf") << "BEGIN:VCARD\nFN:Bo\nbroken\nEND:VCARD\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders contactFolders(settings, ChosenFolders::contactsKey);
    contactFolders.set({folder.path()});
    ContactsSettingsModel contacts(
        std::make_shared<ContactsSource>(
            std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = contactFolders.reader()}), clock),
        {}, {}, clock);
    auto pane = shown(views::contactsSettingsPane(contacts, [] {}));
    ASSERT_TRUE(child(*pane, "skippedFiles"));
    // A file read in part and a file not read at all are told in different sentences. The damaged
    // card must bring up the first and not the second.
    EXPECT_TRUE(showsText(*pane, "Orvel read 1 contacts file only in part; what is said below was passed over in it."));
    EXPECT_FALSE(showsText(*pane, "Orvel could not read 1 contacts file. Mend or remove it; the rest were read."));
    const auto files = pane->findChildren<QLabel*>(QStringLiteral("skippedFile"));
    ASSERT_EQ(files.size(), 1);
    // The label holds zero-width spaces (U+200B), which do not show but would break the comparison
    // with the plain path. text() returns a copy, so removing them leaves the label as it is.
    EXPECT_EQ(files[0]->text().remove(QChar(0x200B)).toStdString(),
              (folder / "b.vcf").string() + ": 1 damaged line passed over: line 3 (Bo).");
}

// Neither of these two models is given an executor, so a click needs only settle() before the pane
// is checked, with no runAll() between.
TEST(SetupPaneViewTest, ContactsAndPhotoPanesFromUndecidedToCounted) {
    TemporaryDirectory folder;
    std::ofstream(folder / "a.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:b@y.org\r\nEND:VCARD\r\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders contactFolders(settings, ChosenFolders::contactsKey), photoFolders(settings, ChosenFolders::photosKey);
    ContactsSettingsModel contacts(
        std::make_shared<ContactsSource>(
            std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = contactFolders.reader()}), clock),
        {}, {}, clock);
    auto pane = shown(views::contactsSettingsPane(contacts, [&] {
        contactFolders.set({folder.path()});
        contacts.requestAccess();
    }));
    EXPECT_TRUE(showsText(*pane, "Contacts access"));
    EXPECT_FALSE(showsText(*pane, "System Settings"));
    child<QPushButton>(*pane, "grantContacts")->click();
    settle();
    ASSERT_TRUE(child(*pane, "contactsCounts"));
    // Ann's card has two EMAIL lines, which makes her the contact this count is about.
    EXPECT_TRUE(showsText(*pane, "WITH TWO ADDRESSES"));

    PhotoSettingsModel photos(
        std::make_shared<PhotoSource>(
            std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{.folders = photoFolders.reader()}), clock),
        {}, clock, Calendar());
    bool chooses = false;  // what the folder dialog answers
    // While `chooses` is false nothing is set and access is asked for all the same, as after a
    // cancelled dialog. With no folder chosen the source stays undecided, so the grant button must
    // still be there.
    auto photoPane = shown(views::photoSettingsPane(photos, [&] {
        if (chooses) photoFolders.set({folder.path()});
        photos.requestAccess();
    }));
    EXPECT_TRUE(showsText(*photoPane, "Read-only, and Orvel never opens an image."));
    EXPECT_TRUE(showsText(*photoPane, "Photos are the best record most people have"));
    EXPECT_EQ(child<QPushButton>(*photoPane, "grantPhotos")->text(), QStringLiteral("Grant photo access"));
    child<QPushButton>(*photoPane, "grantPhotos")->click();  // cancelled: still undecided, asked again later
    settle();
    EXPECT_TRUE(child(*photoPane, "grantPhotos"));
    chooses = true;
    child<QPushButton>(*photoPane, "grantPhotos")->click();
    settle();
    // The folder holds only a contact card and no picture. The counts are shown even so: what
    // decides is that a folder is chosen, not that anything was found in it.
    ASSERT_TRUE(child(*photoPane, "photoCounts"));
    EXPECT_TRUE(showsText(*photoPane, "WITH A PLACE"));
}

// The contacts and photo sources over the folders chosen in the settings.
std::shared_ptr<ContactsSource> contactsFrom(const ChosenFolders& chosen, const std::shared_ptr<FixedClock>& clock) {
    return std::make_shared<ContactsSource>(
        std::make_shared<VCardFolderStore>(VCardFolderStore::Options{.folders = chosen.reader()}), clock);
}

std::shared_ptr<PhotoSource> photosFrom(const ChosenFolders& chosen, const std::shared_ptr<FixedClock>& clock) {
    return std::make_shared<PhotoSource>(
        std::make_shared<PhotoFolderLibrary>(PhotoFolderLibrary::Options{.folders = chosen.reader()}), clock);
}

// Each folder pane, once read, offers another folder and stopping; stopping
// shows the source as never given access, with its grant button.
TEST(SetupPaneViewTest, FolderPanesChangeAndForgetTheirFolder) {
    // The two folders hold the same contact card but differently named calendars, "Work" and
    // "Club". Only the calendar pane can show by its content that the other folder was read; for
    // the contacts and photos the check on chosen.folders() tells it.
    TemporaryDirectory folder, other;
    const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:b@y.org\r\nEND:VCARD\r\n";
    std::ofstream(folder / "a.vcf") << card;
    std::ofstream(other / "a.vcf") << card;
    std::ofstream(folder / "w.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    std::ofstream(other / "c.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Club\r\nEND:VCALENDAR\r\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    auto writes = std::make_shared<ManualExecutor>();
    ChosenFolders calendars(settings, ChosenFolders::calendarKey), contacts(settings, ChosenFolders::contactsKey),
        photos(settings, ChosenFolders::photosKey);
    // The loop runs over copies made for the list. That is enough, because a choice is kept in the
    // shared settings and not in the ChosenFolders object, so the readers given out by the
    // originals see it too.
    for (const auto& chosen : {calendars, contacts, photos}) chosen.set({folder.path()});
    // The host's changes, kept at once.
    auto choiceOver = [&](ChosenFolders chosen) {
        // The two callbacks are changing the folder and stopping. Each writes first and calls
        // landed() only then, so the model reads the new choice. They hold copies of `chosen` and
        // of the path, because they run long after this lambda has returned.
        return FolderChoice{[chosen, to = other.path()](FolderChoice::Landed landed, FolderChoice::NotKept) {
                                chosen.set({to});
                                landed();
                            },
                            [chosen](FolderChoice::Landed landed, FolderChoice::NotKept) {
                                chosen.forget();
                                landed();
                            }};
    };
    CalendarSettingsModel calendarModel(
        std::make_shared<CalendarSource>(
            std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = calendars.reader()}),
            CalendarClassificationStore(settings), clock),
        CalendarClassificationStore(settings), settings, {}, {}, clock, writes);
    ContactsSettingsModel contactsModel(contactsFrom(contacts, clock), {}, {}, clock);
    PhotoSettingsModel photoModel(photosFrom(photos, clock), {}, clock, Calendar());
    calendarModel.setFolderChoice(choiceOver(calendars));
    contactsModel.setFolderChoice(choiceOver(contacts));
    photoModel.setFolderChoice(choiceOver(photos));
    // One row of the test's table: a pane with its grant button and the text that shows the other
    // folder was read. `chosen` reads the same settings as the source behind the pane.
    struct Pane {
        std::unique_ptr<QWidget> widget;
        const char* grant;
        std::string grantTitle;
        std::string readFromOther;  // shown once the other folder is read
        ChosenFolders chosen;
    };
    // Declared after the models, so the panes are deleted before the models they were built over.
    std::vector<Pane> panes;
    panes.push_back({shown(views::calendarSettingsPane(calendarModel, OfficeDirectory::builtInsOnly(), [] {})),
                     "grantCalendar", "Grant calendar access", "Club", calendars});
    panes.push_back({shown(views::contactsSettingsPane(contactsModel, [] {})), "grantContacts",
                     "Grant contacts access", "WITH TWO ADDRESSES", contacts});
    panes.push_back({shown(views::photoSettingsPane(photoModel, [] {})), "grantPhotos", "Grant photo access",
                     "WITH A PLACE", photos});
    // The names are bound to the fields by reference, so the widget stays owned by the vector.
    // `pane` is the unique_ptr itself and is dereferenced for the lookups.
    for (auto& [pane, grant, grantTitle, readFromOther, chosen] : panes) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_FALSE(child(*pane, grant));
        auto* another = child<QPushButton>(*pane, "chooseAnotherFolder");
        ASSERT_TRUE(another);
        EXPECT_EQ(another->text(), QStringLiteral("Choose another folder…"));
        EXPECT_EQ(child<QPushButton>(*pane, "stopReadingFolder")->text(), QStringLiteral("Stop reading this folder"));
        another->click();
        // Needed for the calendar model, the only one of the three given `writes`. For the other
        // two panes there is nothing queued to run.
        writes->runAll();
        settle();
        EXPECT_TRUE(showsText(*pane, readFromOther));
        // The list must be exactly the one new folder: choosing another replaces the first and
        // does not add to it.
        EXPECT_EQ(chosen.folders(), std::vector<std::filesystem::path>{other.path()});
        child<QPushButton>(*pane, "stopReadingFolder")->click();
        writes->runAll();
        settle();
        // The grant button was absent at the start of the loop and has to be back after stopping,
        // while the two buttons for a chosen folder go and the settings hold no folder any more.
        ASSERT_TRUE(child<QPushButton>(*pane, grant));
        EXPECT_EQ(child<QPushButton>(*pane, grant)->text().toStdString(), grantTitle);
        EXPECT_FALSE(child(*pane, "chooseAnotherFolder"));
        EXPECT_FALSE(child(*pane, "stopReadingFolder"));
        EXPECT_TRUE(chosen.folders().empty());
    }
}

// A label shown with exactly `text`.
bool showsLabel(QWidget& w, const std::string& text) {
    // Compares the whole text, where showsText() is content with a part. A label that says the
    // expected sentence and then something more does not pass here.
    for (auto* label : w.findChildren<QLabel*>())
        if (label->isVisibleTo(&w) && label->text().toStdString() == text) return true;
    return false;
}

// Each folder pane, read once and then its chosen folder deleted while Orvel
// runs: what the pane says under its title is what is true of the folder now,
// in the words of the list of folders passed over below it, never that the
// source is connected or that its events show in the brief.
TEST(SetupPaneViewTest, AFolderThatIsGoneIsNotCalledConnected) {
    // The chosen folder is a directory inside the temporary one, so the test can delete it and
    // leave the temporary directory itself to its owner.
    TemporaryDirectory temp;
    const auto folder = temp / "chosen";
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "a.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nEMAIL:b@y.org\r\nEND:VCARD\r\n";
    std::ofstream(folder / "w.ics") << "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Work\r\nEND:VCALENDAR\r\n";
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    ChosenFolders calendars(settings, ChosenFolders::calendarKey), contacts(settings, ChosenFolders::contactsKey),
        photos(settings, ChosenFolders::photosKey);
    for (const auto& chosen : {calendars, contacts, photos}) chosen.set({folder});
    auto calendarSource = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{.folders = calendars.reader()}),
        CalendarClassificationStore(settings), clock);
    CalendarSettingsModel calendarModel(calendarSource, CalendarClassificationStore(settings), settings, {}, {}, clock,
                                        std::make_shared<ManualExecutor>());
    ContactsSettingsModel contactsModel(contactsFrom(contacts, clock), {}, {}, clock);
    PhotoSettingsModel photoModel(photosFrom(photos, clock), {}, clock, Calendar());
    auto calendarPane = shown(views::calendarSettingsPane(calendarModel, OfficeDirectory::builtInsOnly(), [] {}));
    auto contactsPane = shown(views::contactsSettingsPane(contactsModel, [] {}));
    auto photoPane = shown(views::photoSettingsPane(photoModel, [] {}));
    // Read, the folder is connected.
    EXPECT_TRUE(showsText(*calendarPane, "Their events show in the brief"));
    EXPECT_TRUE(showsLabel(*contactsPane, "Connected. Addresses only, and only to tell two records apart."));
    EXPECT_TRUE(showsLabel(*photoPane, "Connected. Counted by hour, never opened."));

    std::filesystem::remove_all(folder);
    try {
        // The result is dropped: what matters is that the source meets the missing folder. A
        // reading that throws is caught, since here it is one way of learning that the folder is
        // gone.
        calendarSource->events(clock->now(), clock->now() + 86400, clock->now());  // as the brief reads it
    } catch (const std::exception&) {
    }
    // The calendar model takes up what the source met in the reading above, while the contacts and
    // photo models read again themselves through load().
    calendarModel.followReading();
    contactsModel.load();
    photoModel.load();
    settle();
    const std::string unread = "Orvel cannot read the folder you chose.";
    const std::string gone = folder.string() + ": It is gone.";
    for (auto* pane : {calendarPane.get(), contactsPane.get(), photoPane.get()}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        EXPECT_TRUE(showsText(*pane, unread + " Choose another folder or stop reading it."));
        const auto files = pane->findChildren<QLabel*>(QStringLiteral("skippedFile"));
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0]->text().remove(QChar(0x200B)).toStdString(), gone);
        // Even a part of a label may not say "Connected", so an added warning beside the old
        // sentence would not be enough.
        EXPECT_FALSE(showsText(*pane, "Connected"));
    }
    EXPECT_FALSE(showsText(*calendarPane, "Their events show in the brief"));
    // The calendar read before the folder went is still counted as unclassified. The line under
    // the title therefore has to say both things at once: that the folder cannot be read and that
    // the calendar wants classifying.
    EXPECT_TRUE(showsText(*calendarPane, "1 calendar is unclassified"));
    EXPECT_TRUE(showsLabel(*calendarPane, unread + " Classify them so Orvel knows which office they belong to and "
                                                   "what may leave."));
    EXPECT_TRUE(showsLabel(*contactsPane, unread));
    EXPECT_TRUE(showsLabel(*photoPane, unread));
}

// Stands in for the file dialogs and the file manager. It answers inside the call itself: no file
// to read, and one fixed destination. Nothing is written there, as the export function of the test
// only returns a sentence.
struct NoPicking final : FilePicking {
    void chooseFileToRead(const Request&, Answer a) override { a(std::nullopt); }
    void chooseDestination(const Request&, Answer a) override { a(std::filesystem::path("/tmp/x/Orvel Vault.json")); }
    // What reveal() answers. The test keeps the object through its own pointer and turns this off
    // later, when the model already holds it.
    bool opens = true;
    bool reveal(const std::filesystem::path&) override { return opens; }
};

TEST(SetupPaneViewTest, VaultSyncSaysThereIsNoneAndExportShowsProgress) {
    auto settings = std::make_shared<InMemorySettingsStore>();
    auto clock = std::make_shared<FixedClock>();
    SyncSettingsModel sync(settings, {}, clock, std::make_shared<ManualExecutor>());
    // The reason is given to the model together with the state, and the pane then shows it in
    // place of a switch: the section must have no checkbox at all.
    sync.noteActive(false, std::string(SyncSettingsModel::noSyncReason));
    auto syncPane = shown(views::vaultSyncSection(sync));
    EXPECT_TRUE(showsText(*syncPane, "This build has no sync between devices."));
    EXPECT_TRUE(syncPane->findChildren<QCheckBox*>().isEmpty());
    EXPECT_FALSE(showsText(*syncPane, "ciphertext"));

    auto executor = std::make_shared<ManualExecutor>();
    auto picking = std::make_shared<NoPicking>();
    VaultExportModel exporting([](const std::filesystem::path&) { return std::string("Wrote 3 records."); }, {},
                               picking, executor, Calendar());
    auto exportPane = shown(views::vaultExportSection(exporting, [clock] { return clock->now(); }));
    child<QPushButton>(*exportPane, "exportVault")->click();
    settle();
    // The destination was answered at once, but the writing is queued on the executor. Until
    // runAll() the section shows that it is at work, and only afterwards the path and the button
    // to reveal it.
    EXPECT_TRUE(child(*exportPane, "exportWriting"));
    executor->runAll();
    settle();
    EXPECT_TRUE(child(*exportPane, "revealExport"));
    EXPECT_EQ(child<QLabel>(*exportPane, "exportPath")->text(), QStringLiteral("/tmp/x/Orvel Vault.json"));
    EXPECT_FALSE(exportPane->findChild<QLabel*>(QStringLiteral("exportRevealProblem")));

    // No file manager opens: said beside the button, the folder selectable.
    picking->opens = false;
    child<QPushButton>(*exportPane, "revealExport")->click();
    settle();
    auto* problem = exportPane->findChild<QLabel*>(QStringLiteral("exportRevealProblem"));
    ASSERT_TRUE(problem);
    // The folder is the destination without its file name: "/tmp/x/Orvel Vault.json" gives
    // "/tmp/x".
    EXPECT_EQ(problem->text(), QStringLiteral("Orvel could not open a file manager. The folder is: /tmp/x"));
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(SetupCardViewTest, ShowsTheOpenStepsAndItsLinksNavigate) {
    // The scheduler also serves as the card's clock: the shared pointer built for `.clock` points
    // at the same object and shares its ownership. Time and timers therefore move together, and
    // only when the test moves them.
    auto scheduler = std::make_shared<ManualScheduler>(Instant::fromSeconds(1'797'000'000));
    SetupReading::Inputs in;
    in.calendar.availability = CapabilityAvailability::available();
    in.companies.add(Company{.office = Office("acme"), .name = "Acme"});
    OrvelNavigator navigator(OrvelSection::chiefOfStaff);
    SetupCardModel card({.inputs = [&] { return std::optional(in); },
                         .refreshStores = {},
                         .scheduler = scheduler,
                         .clock = std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                         .calendar = Calendar("UTC", "en_US")});
    // Built before it has a parent, as Today's column builds it.
    auto* built = views::setupCardView(card, &navigator);
    auto column = std::make_unique<QWidget>();
    (new QVBoxLayout(column.get()))->addWidget(built);
    column->setFixedWidth(720);
    column->show();
    settle();
    EXPECT_TRUE(built->isVisible());
    // Taken out of the column first, because deleting the column would delete its children with
    // it. Losing its parent also hides a widget, and shown() then shows it again as a window of
    // its own.
    built->setParent(nullptr);
    column.reset();
    auto view = shown(built, 720);
    // The card has been shown twice by now, once in the column and once alone, and must still have
    // a single timer waiting.
    EXPECT_EQ(scheduler->pendingTimers(), 1u);
    EXPECT_EQ(child<QLabel>(*view, "setupCoverage")->text(), QStringLiteral("1 of 4 answered. 2 Orvel could not read."));
    expectMatchesGolden(*view, "setup-card");
    child<QPushButton>(*view, "setupLink:people")->click();
    EXPECT_EQ(navigator.section(), OrvelSection::people);
    // Deleting the view has to take its timer back; the check after it would find one still
    // pending if it were left behind.
    view.reset();
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
}

// A reading that changes one step builds that step's row alone.
TEST(SetupCardViewTest, AReadingThatChangesOneStepBuildsThatRowAlone) {
    auto scheduler = std::make_shared<ManualScheduler>(Instant::fromSeconds(1'797'000'000));
    SetupReading::Inputs in;
    in.calendar.availability = CapabilityAvailability::available();
    in.companies.add(Company{.office = Office("acme"), .name = "Acme"});
    OrvelNavigator navigator(OrvelSection::chiefOfStaff);
    // `in` is captured by reference and copied at each reading, so changing it and calling
    // reread() is all the test needs to give the card new input.
    SetupCardModel card({.inputs = [&] { return std::optional(in); },
                         .refreshStores = {},
                         .scheduler = scheduler,
                         .clock = std::shared_ptr<const Clock>(scheduler, scheduler.get()),
                         .calendar = Calendar("UTC", "en_US")});
    auto view = shown(views::setupCardView(card, &navigator), 720);
    // A QPointer turns null when its widget is deleted, so the map taken before the change can
    // tell later which buttons are gone. Only visible links are taken, one for each object name.
    auto links = [&] {
        std::map<QString, QPointer<QPushButton>> out;
        for (auto* link : view->findChildren<QPushButton*>())
            if (link->objectName().startsWith(QStringLiteral("setupLink:")) && link->isVisible())
                out[link->objectName()] = link;
        return out;
    };
    const auto before = links();
    ASSERT_GE(before.size(), 4u);

    // Takes Acme out and leaves only the built-in offices, which is the one input that differs
    // between the two readings.
    in.companies = OfficeDirectory::builtInsOnly();
    card.reread();
    // Replaced rows may be waiting to be deleted. settle() carries that out, without which their
    // links would not yet be null and would look like links that were kept.
    settle();
    EXPECT_EQ(child<QLabel>(*view, "setupCoverage")->text(), QString::fromStdString(card.state().coverage));
    const auto after = links();
    ASSERT_EQ(after.size(), before.size());
    int rebuilt = 0;
    // A link that turned null belonged to a row built anew. Any other must be the very same button
    // as before and not a new one of the same name. The names themselves must all still be there.
    for (const auto& [name, link] : before) {
        ASSERT_TRUE(after.contains(name)) << name.toStdString();
        if (link.isNull()) ++rebuilt;
        else EXPECT_EQ(after.at(name), link) << name.toStdString();
    }
    EXPECT_EQ(rebuilt, 1);
}

}  // namespace
}  // namespace orvel::testing
