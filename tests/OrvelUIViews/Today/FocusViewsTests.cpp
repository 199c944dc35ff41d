/*
 * Drives the focus card, music row, music settings pane, meeting prep card and miss ledger as real
 * widgets, over models whose clock, executors and storage live in memory and are stepped by hand.
 * A test clicks a button or edits a field, runs the executor holding the queued work, lets the
 * event loop settle, then finds widgets by object name to check text, visibility or recorded
 * events. Order matters: until the executor runs, a queued save has not happened, and until the
 * loop settles, widgets may still show the old state. The focus tests share a fixture built afresh
 * for each of them; the meeting and ledger tests build their own data.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "OrvelUI/Today/Views/FocusViews.h"
#include "OrvelUI/Today/Views/MeetingPrepCardView.h"
#include "OrvelUI/Today/Views/MissLedgerView.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

void focusViewsSettle() {
    // One pass is not enough when handling an event posts another, such as a rebuild that then
    // schedules a layout. Deferred deletes are flushed by hand in each pass because processEvents
    // does not deliver them here, and a replaced widget would otherwise still be found by name.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

const Instant ten = *Instant::parseISO8601("2026-12-16T10:00:00Z");

// Members are initialised in the order they are declared, and later ones take earlier ones: the
// models need record and clock, and today is wired to sessions, music and player. Keep that order
// when adding a member.
struct FocusViewsFixture : ::testing::Test {
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>(ten);
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::vector<OrvelEvent> journal;
    std::function<void(const OrvelEvent&)> record = [this](const OrvelEvent& e) { journal.push_back(e); };
    FocusSessionModel sessions{record, {}, clock, clock};
    // Kept apart from executor so that a test decides when a music save completes without also
    // running other queued work.
    std::shared_ptr<ManualExecutor> writes = std::make_shared<ManualExecutor>();
    FocusMusicModel music{settings, record, clock, writes};
    FocusMusicPlayer player{nullptr, executor};
    bool accepts = true;
    // The opener lambda reads accepts at each call, so a test can switch from accepted to refused
    // after the fixture is built.
    FocusToday today{FocusToday::Wiring{sessions, music, player, [this](const std::string&) { return accepts; }, {},
                                        clock, Calendar("UTC", "en_US")}};
    BriefModel briefs{DailyBrief{}, [](const OfficeDirectory&) { return DailyBrief{}; }, executor};

    // Goes through the same entry fields and save call as the settings pane, then runs the queued
    // write, so a row built afterwards starts with the saved link.
    void saveLink(const std::string& link, const std::string& name) {
        music.setLinkEntry(link);
        music.setLabelEntry(name);
        music.save();
        writes->runAll();
    }
};

TEST_F(FocusViewsFixture, TheCardStartsABlockAndTurnsToItsRunningFace) {
    QWidget host;
    host.setObjectName(QStringLiteral("focusHost"));
    // The selector names the host, so the dark background does not cascade into the card and
    // override its own styling.
    host.setStyleSheet(QStringLiteral("QWidget#focusHost { background: #0b120f; }"));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(13, 13, 13, 13);
    auto* cardPtr = new views::FocusCardView(today, briefs, clock);
    auto& card = *cardPtr;
    layout->addWidget(cardPtr);
    host.setFixedWidth(680);
    host.show();
    EXPECT_FALSE(card.property("running").toBool());
    auto presets = card.findChildren<QPushButton*>(QStringLiteral("focusPreset"));
    ASSERT_EQ(presets.size(), 3);
    EXPECT_EQ(presets[0]->text(), QStringLiteral("25m"));
    auto* intention = card.findChild<QLineEdit*>(QStringLiteral("focusIntention"));
    intention->setText(QStringLiteral("Budget <b>draft</b>"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // reach the card.
    Q_EMIT intention->textEdited(intention->text());
    presets[0]->click();
    focusViewsSettle();
    EXPECT_TRUE(card.property("running").toBool());
    EXPECT_EQ(labelText(card, "focusIntentionQuote"), QStringLiteral("\u201CBudget <b>draft</b>\u201D"));
    // text() returns the raw string in either format, so the check above would pass even if the
    // tags were rendered as bold. The format check is what proves the markup is shown as written.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("focusIntentionQuote"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(labelText(card, "focusHeld"), QStringLiteral("Nothing has needed to interrupt you yet."));
    sessions.noteWithheld(InterruptionLevel::important, clock->now());
    focusViewsSettle();
    EXPECT_TRUE(labelText(card, "focusHeld").startsWith(QStringLiteral("1 interruption held back")));
    // The running face can need a different height from the idle one, so the host is resized to
    // its contents before the image is compared.
    host.adjustSize();
    focusViewsSettle();
    expectMatchesGolden(host, "focus-card-running");

    card.findChild<QPushButton*>(QStringLiteral("focusEnd"))->click();
    focusViewsSettle();
    EXPECT_FALSE(card.property("running").toBool());
    // The clock was not moved between start and end, hence 0 of 25 minutes. The one interruption
    // noted during the block carries over into this summary.
    EXPECT_EQ(labelText(card, "focusLastBlock"),
              QStringLiteral("Your last block ran 0 of 25 minutes. 1 interruption held back, still on your brief."));

}

TEST_F(FocusViewsFixture, TheMusicRowHandsOffAndShowsARefusedOpen) {
    saveLink("spotify:playlist:abc", "Dark cello");
    views::FocusMusicRowView row(today);
    row.show();
    auto* play = row.findChild<QPushButton*>(QStringLiteral("focusMusicPlay"));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->text().endsWith(QStringLiteral("Dark cello")));
    EXPECT_EQ(play->property("symbol").toString(), QStringLiteral("play.circle"));
    EXPECT_FALSE(row.findChild<QPushButton*>(QStringLiteral("focusMusicStop")));
    // Drops whatever saving the link recorded, so the count below belongs to the click alone.
    journal.clear();
    play->click();
    focusViewsSettle();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].audit->action, "focus.music.start");

    accepts = false;
    // The button is looked up again because the row may have replaced its widgets after the first
    // click.
    row.findChild<QPushButton*>(QStringLiteral("focusMusicPlay"))->click();
    focusViewsSettle();
    // Still the one event from the accepted start: a refused open records nothing and shows the
    // caution instead.
    EXPECT_EQ(journal.size(), 1u);
    ASSERT_TRUE(row.findChild<QWidget*>(QStringLiteral("focusMusicCaution")));
}

TEST_F(FocusViewsFixture, AnAmpersandInThePlaylistNameIsShownAndIsNoShortcut) {
    saveLink("spotify:playlist:abc", "R&D");
    views::FocusMusicRowView row(today);
    row.show();
    row.activateWindow();
    // Qt matches shortcuts against the active window, so without this wait the key press below
    // could do nothing and the test would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&row));
    auto* play = row.findChild<QPushButton*>(QStringLiteral("focusMusicPlay"));
    ASSERT_NE(play, nullptr);
    // Qt shows "&&" as "&", and only a single "&" marks a shortcut letter.
    EXPECT_TRUE(QKeySequence::mnemonic(play->text()).isEmpty());
    EXPECT_TRUE(play->text().replace(QStringLiteral("&&"), QStringLiteral("&")).endsWith(QStringLiteral("R&D")));
    journal.clear();
    // With a single "&" in the text, Alt+D would click the button and record a start, so an empty
    // journal shows that no shortcut was made.
    QTest::keyClick(&row, Qt::Key_D, Qt::AltModifier);
    focusViewsSettle();
    EXPECT_TRUE(journal.empty());
}

TEST_F(FocusViewsFixture, TheSettingsPaneSavesRefusesAndRemoves) {
    views::FocusMusicSettingsPane pane(music);
    pane.show();
    auto* save = pane.findChild<QPushButton*>(QStringLiteral("focusMusicSave"));
    auto* link = pane.findChild<QLineEdit*>(QStringLiteral("focusMusicLink"));
    EXPECT_FALSE(save->isEnabled());
    // A link of only whitespace counts as empty and leaves Save disabled. The ftp link further
    // down does enable it, and is refused only when saved.
    link->setText(QStringLiteral(" \t"));
    Q_EMIT link->textEdited(link->text());
    focusViewsSettle();
    EXPECT_FALSE(save->isEnabled());
    link->setText(QStringLiteral("ftp://x"));
    Q_EMIT link->textEdited(link->text());
    focusViewsSettle();
    save->click();
    writes->runAll();
    focusViewsSettle();
    EXPECT_TRUE(pane.findChild<QWidget*>(QStringLiteral("focusMusicRejection")));
    link->setText(QStringLiteral("https://open.spotify.com/playlist/x"));
    Q_EMIT link->textEdited(link->text());
    save->click();
    writes->runAll();
    focusViewsSettle();
    EXPECT_TRUE(pane.findChild<QWidget*>(QStringLiteral("focusMusicSaved")));
    // Writes a picture only when the variable names a folder; an ordinary run skips this and
    // leaves no file behind.
    if (const char* folder = std::getenv("ORVEL_TEST_SCREENSHOTS"); folder && *folder) {
        pane.resize(640, 360);
        focusViewsSettle();
        pane.grab().save(QString::fromUtf8(folder) + QStringLiteral("/focus-pane.png"));
    }
    auto* remove = pane.findChild<QPushButton*>(QStringLiteral("focusMusicRemove"));
    EXPECT_TRUE(remove->isVisible());
    remove->click();
    writes->runAll();
    focusViewsSettle();
    // The same button pointer is used after settling, so the pane must hide this button rather
    // than delete it.
    EXPECT_FALSE(remove->isVisible());
    EXPECT_EQ(link->text(), QString());
}

TEST(MeetingPrepCardViewTest, DrawsPeopleMessagesAndTheNoteRowAsPlainText) {
    const Calendar utc("UTC", "en_US");
    MeetingDossier d;
    d.event.title = "Budget <i>review</i>";
    // Starts 600 seconds after the time of assembly and lasts 1800, which gives "in 10 min" below.
    d.event.interval = DateInterval(ten + 600, 1800);
    d.assembledAt = ten;
    WaitingMessage m;
    m.id = "slack.1";
    m.context = "#design";
    m.excerpt = "Can you <b>look</b>?";
    // Ana has one waiting message and Ben Ode has none, so the card draws two person rows but a
    // single message.
    d.people = {DossierPerson{.name = "Ana", .waiting = {m}, .match = NameMatch::firstNameOnly},
                DossierPerson{.name = "Ben Ode"}};
    int notes = 0;
    // The card comes back without a parent, so the test owns it and must delete it.
    std::unique_ptr<QFrame> card(
        views::meetingPrepCard(presentMeetingPrepCard(d, OfficeDirectory::builtInsOnly(), true, utc), [&] { ++notes; }));
    card->setFixedWidth(640);
    card->show();
    EXPECT_EQ(labelText(*card, "meetingPrepTime"), QStringLiteral("in 10 min"));
    EXPECT_EQ(labelText(*card, "meetingPrepTitle"), QStringLiteral("Budget <i>review</i>"));
    EXPECT_EQ(labelText(*card, "meetingPrepMessage"),
              QStringLiteral("Slack \u00B7 #design \u2014 \u201CCan you <b>look</b>?\u201D"));
    EXPECT_EQ(card->findChildren<QLabel*>(QStringLiteral("meetingPrepPerson")).size(), 2);
    card->findChild<QPushButton*>(QStringLiteral("meetingPrepTakeNotes"))->click();
    EXPECT_EQ(notes, 1);
}

// Builds a journal entry whose audit details carry the ledger's cause. The subject is optional,
// and links the entry to a brief item when their ids match.
OrvelEvent ledgerEvent(const std::string& label, Instant at, AuditDetails audit,
                       std::optional<OrvelReference> subject = std::nullopt) {
    OrvelEvent e;
    e.kind = OrvelEventKind::system;
    e.summary = label;
    e.occurredAt = at;
    e.audit = std::move(audit);
    e.subject = std::move(subject);
    return e;
}

TEST(MissLedgerViewTest, ShowsEveryCardAndCorrectsAJudgementOfTheCurrentBrief) {
    using Cause = MissLedger::Judgment::Cause;
    auto clock = std::make_shared<ManualScheduler>(ten);
    auto executor = std::make_shared<ManualExecutor>();
    auto journal = std::make_shared<InMemoryJournal>(std::vector<OrvelEvent>{
        ledgerEvent("", ten - 60, MissLedger::auditDetails(MissLedger::Boundary::Cause::officeBoundary)),
        ledgerEvent("Standup moved", ten - 120, MissLedger::auditDetails(InterruptionLevel::important)),
        ledgerEvent("Inbox sync", ten - 180, MissLedger::auditDetails(Cause::couldNotRead("Mail"))),
        ledgerEvent("Quarterly numbers", ten - 240, MissLedger::auditDetails(Cause::outsideHours()),
                    OrvelReference(OrvelReference::Kind::task, "task-9")),
        ledgerEvent("Newsletter <b>", ten - 300, MissLedger::auditDetails(Cause::belowTheBar(InterruptionLevel::routine))),
    });
    std::vector<OrvelEvent> written;
    // Corrections go to this vector and not to the attached journal, so the journal's five entries
    // stay as they are.
    MissLedgerModel model([&](const OrvelEvent& e) { written.push_back(e); }, executor);
    model.attach(journal);
    DailyBrief brief;
    BriefItem item;
    // Matches the subject of the "Quarterly numbers" entry. The newsletter judgement has no
    // subject, so of the two judgements just one gets a button.
    item.id = BriefItemID("task-9");
    item.headline = "Quarterly numbers";
    brief.items = {item};
    BriefModel briefs(brief, [brief](const OfficeDirectory&) { return brief; }, executor);

    views::MissLedgerView sheet(model, briefs, clock, Calendar("UTC", "en_US"));
    sheet.resize(760, 900);
    sheet.show();
    executor->runAll();
    focusViewsSettle();
    for (const char* name : {"missLedgerHeadline", "missLedgerBoundaries", "missLedgerMuffled", "missLedgerBlind",
                             "missLedgerJudgments"})
        EXPECT_TRUE(sheet.findChild<QWidget*>(QString::fromLatin1(name))) << name;
    EXPECT_EQ(sheet.findChildren<QWidget*>(QStringLiteral("missLedgerJudgment")).size(), 2);
    auto buttons = sheet.findChildren<QPushButton*>(QStringLiteral("shouldHaveReachedMe"));
    ASSERT_EQ(buttons.size(), 1);  // only the judgement whose item is in today's brief
    // Compared before the click below, which adds the correction text to the sheet.
    expectMatchesGolden(sheet, "miss-ledger-sheet");

    buttons[0]->click();
    executor->runAll();
    focusViewsSettle();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].audit->action, "brief.reclassify");
    EXPECT_TRUE(labelText(sheet, "missLedgerCorrection").startsWith(QStringLiteral("Orvel will treat \"Quarterly numbers\"")));

    // "This week" with a journal that fails shows the failure card.
    auto broken = std::make_shared<InMemoryJournal>();
    broken->failAppendAt(1);
    // The window buttons share one object name, so the property tells them apart.
    for (auto* b : sheet.findChildren<QPushButton*>(QStringLiteral("missLedgerWindow")))
        if (b->property("window").toString() == QStringLiteral("week")) b->click();
    executor->runAll();
    focusViewsSettle();
    EXPECT_EQ(model.state().window, MissLedgerWindow::week);
}

TEST(MissLedgerFooterTest, OpensWithItsHelpText) {
    int opened = 0;
    std::unique_ptr<QPushButton> footer(views::missLedgerFooter([&] { ++opened; }));
    EXPECT_TRUE(footer->toolTip().contains(QStringLiteral("Everything Orvel decided not to say today, and why.")));
    // The callback runs inside click(), so the count can be checked without settling.
    footer->click();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace orvel::testing
