/*
 * Drives the real app window with simulated keys and clicks, then checks what reached the disk.
 * One test writes a formatted note, closes it, reopens it from its list row and keeps a second
 * note through the quick capture sheet. Steps wait on a condition while the event loop runs,
 * because the app answers on later turns. Last, the app is stopped and the vault folder is opened
 * directly, so the final checks rest on what was stored, not on what the widgets hold.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QShortcut>

#include "OrvelHost/App/OrvelApp.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Vault/VaultOpener.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Notes/Views/QuickCaptureView.h"
#include "OrvelUI/Shell/Views/RootWindow.h"
#include "Support/TemporaryDirectory.h"

namespace orvel::testing {
namespace {

// Tests the condition before running any events, so one that already holds returns at once. The
// condition runs many times and must be harmless to repeat. After 30 seconds it gives up and
// leaves the caller to assert.
bool notesWaitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 30'000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more, since the last batch of events may have made it true just as the time ran
    // out.
    return condition();
}

void keepNotesScreenshot(QWidget& widget, const char* name) {
    if (const char* keep = std::getenv("ORVEL_KEEP_SCREENSHOTS"); keep && *keep) {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        widget.grab().save(QString::fromUtf8(keep) + QStringLiteral("/") + QString::fromUtf8(name));
    }
}

TEST(NotesApp, ANoteIsWrittenClosedAndReopenedWithItsFormattingAndACaptureIsKeptFromItsShortcut) {
    TemporaryDirectory temp;
    auto settings = std::make_shared<FileSettingsStore>(temp / "config" / "settings.json");
    const auto clock = SystemClock::shared();
    OrvelApp app(OrvelApp::Options{VaultLocation(temp / "vault"), settings, clock, Calendar("UTC", "en_US")});
    app.start();
    bool settled = false;
    app.whenVaultSettles([&] { settled = true; });
    ASSERT_TRUE(notesWaitFor([&] { return settled; }));

    app.window().resize(1180, 800);
    ASSERT_TRUE(notesWaitFor([&] { return app.window().isVisible(); }));
    app.window().activateWindow();
    // Qt matches shortcuts in the active window, so the simulated keys below need it active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
    app.show("notes");
    // Looked up afresh on each call and null until the view exists, so a wait can poll it.
    auto view = [&] { return dynamic_cast<views::NotesView*>(app.window().findChild<QWidget*>(QStringLiteral("notesView"))); };
    // The empty state shows there are no notes yet, so the single row expected later is the one
    // written here.
    ASSERT_TRUE(notesWaitFor([&] { return view() && view()->findChild<QWidget*>(QStringLiteral("notesEmpty")); }));
    auto* search = view()->findChild<QWidget*>(QStringLiteral("notesSearch"));
    search->setFocus();
    QTest::keyClick(search, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(notesWaitFor([&] { return view()->editor() != nullptr; }));
    auto* edit = view()->editor()->textEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(edit, "Lease");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "Ask for ");
    // With nothing selected, bold applies to the text typed next, so only "five years" carries it.
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(edit, "five years");
    keepNotesScreenshot(app.window(), "notes-editor-app.png");
    view()->findChild<QPushButton*>(QStringLiteral("noteDone"))->click();
    ASSERT_TRUE(notesWaitFor([&] { return view()->editor() == nullptr; }));

    // Reopened from its row: the heading and the bold run come back.
    auto* list = view()->list();
    ASSERT_TRUE(notesWaitFor([&] { return list->isVisible() && list->model()->rowCount() == 1; }));
    keepNotesScreenshot(app.window(), "notes-list-app.png");
    // Item views take mouse events on their viewport, and visualRect answers in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(notesWaitFor([&] { return view()->editor() != nullptr; }));
    auto* document = view()->editor()->textEdit()->document();
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Lease\nAsk for five years"));
    QTextCursor at(document);
    // A cursor with no selection reports the format of the character before it: position 1 reads
    // the L of "Lease", position 16 the i of "five".
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().font().weight(), QFont::DemiBold);
    at.setPosition(16);
    EXPECT_EQ(at.charFormat().font().weight(), QFont::Bold);
    EXPECT_EQ(view()->editor()->forwardedEdits(), 0);
    keepNotesScreenshot(app.window(), "notes-reopened-app.png");

    // Quick capture from its shortcut, kept with Ctrl+Return.
    auto* capture = app.window().findChild<QAction*>(QStringLiteral("captureAction"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    QTest::keyClick(view()->editor()->textEdit(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    auto sheet = [&] { return app.window().findChild<views::QuickCaptureView*>(QStringLiteral("quickCapture")); };
    ASSERT_TRUE(notesWaitFor([&] { return sheet() && sheet()->isVisible(); }));
    auto* text = sheet()->findChild<QPlainTextEdit*>(QStringLiteral("captureText"));
    QTest::keyClicks(text, "Renew the parking permit");
    keepNotesScreenshot(*sheet(), "capture-sheet-app.png");
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(notesWaitFor([&] { return !sheet()->isVisible(); }));
    app.stop();

    auto vault = openVault(VaultLocation(temp / "vault"), *clock);
    const auto notes = vault.store->notes()->notes(false);
    ASSERT_EQ(notes.size(), 2u);
    bool captured = false, formatted = false;
    // Neither note is assumed to come first, so each flag is gathered over the whole list.
    for (const auto& n : notes) {
        captured = captured || (n.body == "Renew the parking permit" && n.title == "Renew the parking permit");
        // "Lease" and its line break take offsets 0 to 5 and "Ask for " 6 to 13, so the bold run
        // starts at 14 and is 10 long.
        formatted = formatted || (n.body == "Lease\nAsk for five years" && n.formatting &&
                                  n.formatting->kind(0) == NoteFormatting::Kind::heading &&
                                  n.formatting->marks == std::vector<NoteFormatting::Mark>{{14, 10, NoteFormatting::Style::bold}});
    }
    EXPECT_TRUE(captured);
    EXPECT_TRUE(formatted);
}

}  // namespace
}  // namespace orvel::testing
