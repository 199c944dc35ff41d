/*
 * Drives the note editor, the notes screen and the quick-capture sheet with Qt key, mouse and
 * cursor input, then checks the model, the store and how much of the document is laid out. A typed
 * change goes from the QTextDocument through the editor into model.state().editing, and reaches
 * the store when queued work runs or the model is flushed. The executor and the clock are manual,
 * so after a model action a test calls executor->runAll() and then settle() before it looks at
 * widgets. A base fixture holds store, model and clock; a derived one adds a live editor and
 * compares its note with a full reading of the document.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <random>

#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelUI/Notes/Views/NoteDocument.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"
#include "OrvelUI/Notes/Views/NoteLayout.h"
#include "OrvelUI/Notes/Views/NoteList.h"
#include "OrvelUI/Notes/Views/NotesView.h"
#include "OrvelUI/Notes/Views/QuickCaptureView.h"
#include "OrvelUI/Shell/Views/Theme.h"
#include "OrvelUIViews/Shell/GoldenImage.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryNotes.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

using Kind = NoteFormatting::Kind;
using Style = NoteFormatting::Style;

// The one instant shared by the manual clock, the new notes and the meeting, so nothing here
// depends on the day the tests run.
const Instant now = at("2026-12-16T09:30:00Z");

// processEvents() does not by itself delete objects handed to deleteLater(), so each round sends
// those events too. Work posted in one round runs in the next, and the fixed count of four returns
// even if something keeps posting. The ManualExecutor's queue is separate: call runAll() first
// when the model has work waiting.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Forwards to an in-memory store and can be told to refuse saves. Tests that set up or inspect
// data go to inner directly, which skips the refusal.
class SavingNotes final : public NoteRepository {
public:
    std::vector<Note> notes(bool a) override { return inner.notes(a); }
    std::optional<Note> note(const NoteID& id) override { return inner.note(id); }
    void save(const Note& n) override {
        // Thrown before inner is touched, so a refused save leaves the stored notes as they were.
        if (fail) throw std::runtime_error("disk full");
        inner.save(n);
    }
    void archive(const NoteID& id, Instant t) override { inner.archive(id, t); }
    InMemoryNotes inner;
    bool fail = false;
};

// Member order matters: the model is built from executor and clock, so they are declared before
// it.
struct NotesViewFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>(now);
    std::shared_ptr<SavingNotes> store = std::make_shared<SavingNotes>();
    // The same ManualScheduler fills both of the last two parameters, so advancing it moves
    // everything the model takes from either one together.
    NotesModel model{[](const OrvelEvent&) {}, executor, clock, clock};
    Calendar calendar{"UTC", "en_US"};

    // Stores a note and opens it in the model. The note is saved before attach() so that the model
    // finds it when it loads, and each model call is followed by runAll() because its work waits
    // in the queue. The returned copy is the note as first stored; later edits show up in
    // model.state().editing, not in it.
    Note open(std::string body, std::optional<NoteFormatting> formatting) {
        auto note = NotesModel::makeNew(now, std::nullopt);
        note.setRichText(std::move(body), std::move(formatting));
        note.title = Note::derivedTitle(note.body, 60);
        store->inner.save(note);
        model.attach(store);
        executor->runAll();
        model.open(note);
        executor->runAll();
        return note;
    }
};

// Takes each body through attributed text, into a document, and back, expecting nothing to change.
// Formatting offsets count characters as a reader sees them, not bytes: in the first case "Family
// " fills 0 to 6, the three-person emoji is the single character 7, and "dinner" starts at 9. The
// other cases cover \r\n line ends, a trailing newline, an empty note, and overlapping marks on
// letters with and without a combining accent.
TEST(NoteDocumentTest, BodiesAndFormattingRoundTripThroughTheDocument) {
    const std::vector<std::pair<std::string, std::optional<NoteFormatting>>> cases{
        {"Family \U0001F469\u200D\U0001F469\u200D\U0001F467 dinner\nflag \U0001F1EC\U0001F1E7 ok",
         NoteFormatting{{{7, 1, Style::bold}, {9, 6, Style::italic}}, {{1, Kind::bullet}}}},
        {"Windows line\r\nnext\r\n\r\nlast", NoteFormatting{{{0, 7, Style::bold}}, {{0, Kind::heading}}}},
        {"Plan\none\ntwo\nthree\n", NoteFormatting{{}, {{0, Kind::heading}, {1, Kind::numbered}, {2, Kind::numbered},
                                                      {3, Kind::bullet}}}},
        {"", std::nullopt},
        {"e\u0301t\u00E9 caf\u00E9", NoteFormatting{{{0, 2, Style::bold}, {1, 3, Style::italic}}, {}}},
    };
    for (const auto& [body, formatting] : cases) {
        const auto text = NoteRichText::attributed(body, formatting);
        views::NoteTextDocument document;
        views::notedoc::load(document, text);
        const auto back = views::notedoc::read(document);
        EXPECT_EQ(back, text) << body;
        const auto parsed = NoteRichText::parse(back);
        EXPECT_EQ(parsed.body, body);
        // The expected value is clamped to the body first, because parse() gives formatting in
        // that form; a note without formatting must come back as nullopt, not as an empty value.
        EXPECT_EQ(parsed.formatting, formatting ? formatting->clamped(body) : std::nullopt) << body;
        // A QTextDocument counts a closing block separator, so its last cursor position is
        // characterCount() - 1. The end of the text must map there even when list markers add
        // positions the body does not have.
        EXPECT_EQ(views::notedoc::positionOf(text, text.length()), document.characterCount() - 1) << body;
    }
}

// Checks that loading sets the right fonts without passing for an edit. In the body "bold" starts
// at 7, after "Agenda" and its newline, and "italic" starts at 16.
TEST_F(NotesViewFixture, AFormattedNoteOpensInItsFontsWithoutAnEdit) {
    open("Agenda\nbold and italic\nitem",
         NoteFormatting{{{7, 4, Style::bold}, {16, 6, Style::italic}}, {{0, Kind::heading}, {2, Kind::bullet}}});
    views::NoteEditor editor(model, calendar);
    settle();
    // Filling the document changes it too; if that were forwarded as typing, merely opening a note
    // would set off an autosave.
    EXPECT_EQ(editor.forwardedEdits(), 0);
    EXPECT_EQ(model.state().autosave.kind, NotesAutosave::Case::idle);
    auto* document = editor.textEdit()->document();
    auto fontAt = [&](int position) {
        QTextCursor c(document);
        // QTextCursor::charFormat() describes the character before the cursor, so the cursor goes
        // one past the character asked about.
        c.setPosition(position + 1);
        return c.charFormat().font();
    };
    EXPECT_DOUBLE_EQ(fontAt(0).pointSizeF(), views::text::title3);
    EXPECT_EQ(fontAt(0).weight(), QFont::DemiBold);
    EXPECT_EQ(fontAt(7).weight(), QFont::Bold);
    EXPECT_FALSE(fontAt(7).italic());
    EXPECT_TRUE(fontAt(17).italic());
    EXPECT_DOUBLE_EQ(fontAt(17).pointSizeF(), views::text::body);
    // List markers are real text in the document, a bullet and a tab, though the body holds just
    // "item".
    EXPECT_EQ(document->findBlockByNumber(2).text(), QString::fromUtf8("\u2022\titem"));
}

// Follows typed text the whole way: keys, document, note, pending autosave, store.
TEST_F(NotesViewFixture, TypingBoldTextAndANumberedListReadsBackIntoTheNote) {
    open("", std::nullopt);
    views::NoteEditor editor(model, calendar);
    editor.show();
    settle();
    auto* edit = editor.textEdit();
    edit->setFocus();
    // With nothing selected, Ctrl+B changes how the next typed characters look; the second press,
    // before Return, ends the bold at offset 6.
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(edit, "Agenda");
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    // The layout delivers Ctrl+Shift+7 as "&" with Shift held.
    QTest::keyClick(edit, Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(edit, "First");
    // Return inside a numbered line carries the list on, which is why "Second" gets its own marker
    // without another shortcut.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "Second");
    settle();
    const auto& note = *model.state().editing;
    EXPECT_EQ(note.body, "Agenda\nFirst\nSecond");
    EXPECT_EQ(note.formatting, (NoteFormatting{{{0, 6, Style::bold}}, {{1, Kind::numbered}, {2, Kind::numbered}}}));
    EXPECT_EQ(edit->document()->findBlockByNumber(2).text(), QStringLiteral("2.\tSecond"));
    EXPECT_EQ(model.state().autosave.kind, NotesAutosave::Case::pending);
    // Moving the clock makes the pending autosave due, but the write itself still waits in the
    // executor until runAll().
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(note.id)->formatting, note.formatting);
}

TEST_F(NotesViewFixture, ListTogglesAreAllOrNoneOverTheLinesTouched) {
    open("one\ntwo\nthree", NoteFormatting{{}, {{0, Kind::bullet}, {2, Kind::bullet}}});
    views::NoteEditor editor(model, calendar);
    settle();
    auto* edit = editor.textEdit();
    QTextCursor all(edit->document());
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit->setTextCursor(all);
    editor.toggleBlock(Kind::bullet);
    EXPECT_EQ(model.state().editing->formatting,
              (NoteFormatting{{}, {{0, Kind::bullet}, {1, Kind::bullet}, {2, Kind::bullet}}}));
    editor.toggleBlock(Kind::bullet);
    // With its last mark or line kind gone, a note has no formatting at all, rather than an empty
    // NoteFormatting; the body is untouched by either toggle.
    EXPECT_FALSE(model.state().editing->formatting);
    EXPECT_EQ(model.state().editing->body, "one\ntwo\nthree");

    // Bold over a half-bold selection makes all of it bold; again, none.
    edit->selectAll();
    editor.toggleInline(InlinePresentationIntent::stronglyEmphasized);
    // Marks stop at line ends.
    EXPECT_EQ(model.state().editing->formatting,
              (NoteFormatting{{{0, 3, Style::bold}, {4, 3, Style::bold}, {8, 5, Style::bold}}, {}}));
    editor.toggleInline(InlinePresentationIntent::stronglyEmphasized);
    EXPECT_FALSE(model.state().editing->formatting);
}

// The editor keeps its text current from the lines each change touched;
// after every edit, the note must be what reading the whole document and
// parsing it gives.
struct NoteEditsFixture : NotesViewFixture {
    // Being a member of the derived fixture, the editor is destroyed before the model and calendar
    // it was built with.
    std::unique_ptr<views::NoteEditor> editor;
    // Borrowed from the text edit. Opening another note can replace the document, so fetch this
    // again after such an open and before using at(), lineAt() or expectWholeRead().
    QTextDocument* document = nullptr;

    // Opens the note, shows an editor on it and waits until the note is loaded. The document
    // pointer is taken last, once loading and settle() are done, so that it is the one the user
    // would edit. The deadline keeps a load that does not finish from hanging the run.
    void start(std::string body, std::optional<NoteFormatting> formatting) {
        open(std::move(body), std::move(formatting));
        editor = std::make_unique<views::NoteEditor>(model, calendar);
        editor->show();
        editor->textEdit()->setFocus();
        // A long note is made ready off the screen thread.
        QDeadlineTimer deadline(60000);
        while (!editor->isLoaded() && !deadline.hasExpired()) QTest::qWait(1);
        settle();
        document = editor->textEdit()->document();
    }
    // Reads the whole document afresh and compares the result with the note the editor has kept up
    // to date from partial changes. The model must have a note open, since editing is
    // dereferenced; step names the edit in a failure message.
    void expectWholeRead(const std::string& step) {
        const auto whole = NoteRichText::parse(views::notedoc::read(*document));
        const auto& note = *model.state().editing;
        EXPECT_EQ(note.body, whole.body) << step;
        EXPECT_EQ(note.formatting, whole.formatting ? whole.formatting->clamped(whole.body) : std::nullopt) << step;
    }
    // Makes a cursor of its own, apart from the editor's caret, so edits through it reach the
    // document without key handling. With no anchor there is no selection; at(8, 3) selects 3 to 8
    // with the moving end at 8. Both ends are clamped to the document, so a position computed for
    // a longer text still works. Inside the fixture this hides the at() that builds now.
    QTextCursor at(int position, int anchor = -1) {
        const int end = document->characterCount() - 1;
        QTextCursor c(document);
        c.setPosition(std::clamp(anchor < 0 ? position : anchor, 0, end));
        c.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
        return c;
    }
    // Puts the editor's own cursor there, as a click would.
    void place(int position, int anchor = -1) { editor->textEdit()->setTextCursor(at(position, anchor)); }
    // Gives the cursor position where a line starts, or the last line's start if there are fewer
    // lines. Positions count UTF-16 units and include the list marker: in a bullet line, +2 is the
    // first letter after the bullet and tab.
    int lineAt(int line) { return document->findBlockByNumber(std::min(line, document->blockCount() - 1)).position(); }
};

// Runs scripted edits one after another on the same document, comparing the note with a whole
// reading after each. The steps build on what earlier ones leave behind, so adding, removing or
// moving one changes what the later line numbers and undo steps refer to.
TEST_F(NoteEditsFixture, EveryEditReadsBackAsTheWholeDocumentDoes) {
    start("Agenda\nfirst line with caf\u00E9\nsecond \U0001F469\u200D\U0001F469\u200D\U0001F467 family\nthird\r\nfourth\n\nlast",
          NoteFormatting{{{0, 6, Style::bold}, {12, 9, Style::italic}}, {{0, Kind::heading}, {2, Kind::bullet}, {3, Kind::bullet}}});
    auto* edit = editor->textEdit();
    // These formats are applied through plain cursors, so the document also changes in ways that
    // do not pass through the editor's own toggle commands.
    const auto bold = views::notedoc::charFormat({InlinePresentationIntent::stronglyEmphasized, std::nullopt});
    const auto italic = views::notedoc::charFormat({InlinePresentationIntent::emphasized, std::nullopt});
    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"type in a line", [&] { place(lineAt(1) + 5); QTest::keyClicks(edit, "ab c"); }},
        {"type at a list item's start", [&] { at(lineAt(2) + 2).insertText(QStringLiteral("x")); }},
        {"Enter mid-line", [&] { place(lineAt(1) + 3); QTest::keyClick(edit, Qt::Key_Return); }},
        {"Enter in a list item", [&] { place(lineAt(3) + 6); QTest::keyClick(edit, Qt::Key_Return); }},
        {"Backspace joins lines", [&] { place(lineAt(2)); QTest::keyClick(edit, Qt::Key_Backspace); }},
        {"delete across lines", [&] { at(lineAt(3) + 2, lineAt(1) + 4).removeSelectedText(); }},
        {"bold over a range", [&] { at(lineAt(1) + 6, 2).mergeCharFormat(bold); }},
        {"italic set over lines", [&] { at(lineAt(2) + 3, lineAt(0) + 1).setCharFormat(italic); }},
        {"Bold command", [&] { place(lineAt(1) + 4, lineAt(0)); editor->toggleInline(InlinePresentationIntent::stronglyEmphasized); }},
        {"make a list line", [&] { place(lineAt(4) + 1); editor->toggleBlock(Kind::numbered); }},
        {"make a heading", [&] { place(lineAt(3)); editor->toggleBlock(Kind::heading); }},
        {"a combining accent joins the letter before", [&] { at(lineAt(1) + 2).insertText(QString::fromUtf8("e\u0301")); }},
        {"a lone accent after it", [&] { at(lineAt(1) + 4).insertText(QString::fromUtf8("\u0301")); }},
        {"an accent at a line's start", [&] { at(lineAt(2)).insertText(QString::fromUtf8("\u0308")); }},
        {"an emoji built piece by piece", [&] {
             // The first emoji takes two UTF-16 units, +1 and +2, so the joiner goes in at +3 and
             // the second emoji at +4. Three separate inserts end up as one character, so an edit
             // can change how text typed before it is counted.
             at(lineAt(3) + 1).insertText(QString::fromUtf8("\U0001F469"));
             at(lineAt(3) + 3).insertText(QString::fromUtf8("\u200D"));
             at(lineAt(3) + 4).insertText(QString::fromUtf8("\U0001F467"));
         }},
        {"a flag", [&] { at(lineAt(0) + 2).insertText(QString::fromUtf8("\U0001F1EC\U0001F1E7")); }},
        {"delete an emoji", [&] { auto c = at(lineAt(3) + 1); c.deleteChar(); }},
        {"undo", [&] { document->undo(); }},
        {"undo again", [&] { document->undo(); }},
        {"redo", [&] { document->redo(); }},
        {"paste lines", [&] {
             QMimeData data;
             // Mixes three line breaks in one paste: \n, \r\n and U+2029, the paragraph separator.
             // The line-by-line path and the whole reading must treat them alike.
             data.setText(QString::fromUtf8("pasted one\npasted \u00E9 two\r\nthree\u2029four"));
             place(lineAt(2) + 3);
             edit->insertFromMimeData(&data);
         }},
        {"paste over a selection", [&] {
             QMimeData data;
             data.setText(QStringLiteral("x\ny"));
             place(lineAt(5) + 2, lineAt(1) + 1);
             edit->insertFromMimeData(&data);
         }},
        {"undo the pastes", [&] { document->undo(); document->undo(); }},
        {"redo one", [&] { document->redo(); }},
        {"type at the end", [&] { place(document->characterCount() - 1); QTest::keyClicks(edit, "end"); QTest::keyClick(edit, Qt::Key_Return); QTest::keyClicks(edit, "z"); }},
        {"delete the last lines", [&] { at(document->characterCount() - 1, lineAt(document->blockCount() - 3) + 1).removeSelectedText(); }},
        {"delete everything", [&] { place(document->characterCount() - 1, 0); QTest::keyClick(edit, Qt::Key_Delete); }},
        {"type into nothing", [&] { QTest::keyClicks(edit, "again"); }},
        {"undo to the start", [&] { while (document->isUndoAvailable()) document->undo(); }},
    };
    // Comparing after each step, not just at the end, makes the first edit that goes wrong the
    // first one named.
    for (const auto& [name, step] : steps) {
        step();
        settle();
        expectWholeRead(name);
    }
    // Shows that the steps did arrive as edits, so the matches above are not those of a document
    // nobody changed.
    EXPECT_GT(editor->forwardedEdits(), 20);
    // Typing went line by line: no step read the whole document.
    EXPECT_EQ(editor->wholeReads(), 0);

    // Another note replaces the document.
    auto other = NotesModel::makeNew(now, std::nullopt);
    other.setRichText("Other\nnote", NoteFormatting{{}, {{1, Kind::bullet}}});
    model.open(other);
    executor->runAll();
    settle();
    // The open above put another document in place, so the old pointer must not be used from here
    // on.
    document = editor->textEdit()->document();
    EXPECT_EQ(model.state().editing->body, "Other\nnote");
    at(lineAt(1) + 6).insertText(QStringLiteral("s"));  // after the marker and "note"
    settle();
    expectWholeRead("typing in the other note");
    EXPECT_EQ(model.state().editing->body, "Other\nnotes");
}

// Opening builds the document apart and keeps the note as loaded: the
// document must read back as the note, the kept text must be the document's,
// and the open is nothing to undo, also when it replaces another note.
TEST_F(NoteEditsFixture, ANoteOpensAsItIsAndUndoKeepsIt) {
    // Offsets in the formatting below count \r\n as one character: "Plan " is 0 to 4, the emoji 5,
    // the line break 6, so "bold" begins at 7. By the same count "italic" is at 16 and "two" at
    // 27.
    const std::string body = "Plan \U0001F469\u200D\U0001F469\u200D\U0001F467\r\nbold and italic\r\none\ntwo\nfirst\nsecond\n";
    const NoteFormatting formatting{{{7, 4, Style::bold}, {16, 6, Style::italic}, {27, 3, Style::bold}},
                                    {{0, Kind::heading}, {2, Kind::bullet}, {3, Kind::bullet}, {4, Kind::numbered}, {5, Kind::numbered}}};
    start(body, formatting);
    const auto note = NoteRichText::attributed(body, formatting.clamped(body));
    auto* edit = editor->textEdit();
    EXPECT_EQ(views::notedoc::read(*document), note);
    EXPECT_TRUE(document->toPlainText().contains(QString::fromUtf8("\u2022\t"))) << document->toPlainText().toStdString();
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("1.\t"))) << document->toPlainText().toStdString();
    EXPECT_FALSE(document->isUndoAvailable());
    // If filling the document had been recorded as an edit, this undo would take the note's own
    // text away.
    edit->undo();
    settle();
    EXPECT_EQ(views::notedoc::read(*document), note);
    EXPECT_EQ(editor->forwardedEdits(), 0);
    EXPECT_EQ(model.state().editing->body, body);
    // What is kept is what the document holds: an edit reads back line by line.
    place(lineAt(3) + 4);
    QTest::keyClicks(edit, "s");
    settle();
    expectWholeRead("typing after the open");
    EXPECT_EQ(editor->wholeReads(), 0);

    auto other = NotesModel::makeNew(now, std::nullopt);
    // Has the same body but different formatting, so anything left over from the first note shows
    // in the comparison even though the text would match.
    other.setRichText(body, NoteFormatting{{}, {{1, Kind::heading}}});
    model.open(other);
    executor->runAll();
    settle();
    document = edit->document();
    const auto otherNote = NoteRichText::attributed(body, NoteFormatting{{}, {{1, Kind::heading}}});
    EXPECT_EQ(views::notedoc::read(*document), otherNote);
    // Undo must not reach back past the open and bring in the previous note or the "s" typed into
    // it.
    edit->undo();
    settle();
    EXPECT_EQ(views::notedoc::read(*document), otherNote);
    EXPECT_EQ(model.state().editing->body, body);
    EXPECT_EQ(editor->wholeReads(), 0);
}

// A long note of colour emoji lines, then "last": laying all of it out
// takes seconds of the screen (each picture's image is decoded to measure
// it).
std::string longEmojiNote() {
    // Several of these are one picture made of several code points: a joined pair, a skin tone, a
    // flag and a heart with a variation selector.
    static const char* pictures[] = {"\U0001F600", "\U0001F389", "\U0001F469\u200D\U0001F4BB", "\U0001F44D\U0001F3FD",
                                     "\U0001F1EF\U0001F1F5", "\u2764\uFE0F", "\U0001F30D", "\U0001F525"};
    std::string body;
    for (int i = 0; i < 3000; ++i) {
        for (int p = 0; p < 10; ++p) body += pictures[(i + p * 3) % 8];
        body += "\n";
    }
    return body + "last";
}

// Counts blocks with at least one laid-out line, not the visual lines they wrap into. Asking a
// QTextLayout for its lineCount() does not lay it out, so measuring does not disturb what is
// measured.
int linesLaidOut(const QTextDocument& document) {
    int laidOut = 0;
    for (auto block = document.begin(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0) ++laidOut;
    return laidOut;
}

// A long note opens with only the lines around what it shows laid out (and
// its last page, where a jump would land); the scroll bar still reaches the
// last line, a new width lays the lines shown out again, and typing far
// down reads back.
TEST_F(NoteEditsFixture, ALongNoteLaysOutOnlyTheLinesAroundWhatItShows) {
    // Each line has thirty extra words so that it is long enough to wrap, which makes the later
    // change of width matter.
    std::string body;
    for (int i = 0; i < 4000; ++i) {
        body += "line " + std::to_string(i);
        for (int w = 0; w < 30; ++w) body += " words";
        body += "\n";
    }
    start(body, std::nullopt);
    auto* edit = editor->textEdit();
    // Waits for the layout work to finish, then checks its extent. The last block and the block at
    // the top left of the viewport must be ready, while the total stays small.
    const auto laidOutAhead = [&](const std::string& when) {
        QDeadlineTimer deadline(60000);
        while (edit->laysOutAhead() && !deadline.hasExpired()) QTest::qWait(1);
        settle();
        EXPECT_FALSE(edit->laysOutAhead()) << when;
        // The body makes 4001 blocks, counting the empty one after the final newline, so fewer
        // than 400 may be laid out.
        EXPECT_LT(linesLaidOut(*document), document->blockCount() / 10) << when;
        EXPECT_TRUE(views::NoteLayout::laidOut(document->lastBlock())) << when;
        EXPECT_TRUE(views::NoteLayout::laidOut(edit->cursorForPosition(QPoint(4, 4)).block())) << when;
    };
    laidOutAhead("after the open");
    // The scroll range has to allow for lines that have not been laid out yet, or the end could
    // not be reached.
    EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
    // Scrolled to the bottom, the last line shows.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    laidOutAhead("scrolled to the bottom");
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect(end).center()));
    // A new width makes the existing line wrapping stale, so the visible lines have to be laid out
    // again, still without doing the whole note.
    editor->resize(editor->width() + 300, editor->height());
    laidOutAhead("after the view got wider");
    place(lineAt(3700));
    QTest::keyClicks(edit, "typed ");
    laidOutAhead("after typing");
    expectWholeRead("typing far down");
    EXPECT_NE(model.state().editing->body.find("\ntyped line 3700 words"), std::string::npos);
}

// A large paste lands at once and is laid out only around the caret, which
// ends in view; what the model holds and what undo and redo do follow it.
TEST_F(NoteEditsFixture, ALargePasteLaysOutOnlyAroundTheCaretAndIsOtherwiseAPaste) {
    // "bold" is at 13: seven characters for "Agenda" and its newline, six for "first ". Pasting at
    // line offset 8 therefore splits it into "bo" and "ld".
    const std::string body = "Agenda\nfirst bold line\nlast";
    const NoteFormatting formatting{{{13, 4, Style::bold}}, {{0, Kind::heading}}};
    QString pasted;
    for (int i = 0; i < 6000; ++i) pasted += QStringLiteral("pasted %1 caf\u00E9 words words words\n").arg(i);
    // Copies the body and formatting, so a state kept before undo can still be compared after the
    // model has moved on.
    const auto held = [&] { return std::make_pair(model.state().editing->body, model.state().editing->formatting); };
    start(body, formatting);
    auto* edit = editor->textEdit();
    place(lineAt(1) + 8);  // inside the bold word
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Checked straight after the key, before waiting for any further layout: the paste itself must
    // not lay out the 6003 blocks it leaves.
    EXPECT_LT(linesLaidOut(*document), document->blockCount() / 10) << "laid out whole";
    QDeadlineTimer deadline(60000);
    while (edit->laysOutAhead() && !deadline.hasExpired()) QTest::qWait(1);
    settle();
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center()));
    expectWholeRead("paste");
    const auto pastedNote = held();
    EXPECT_NE(pastedNote.first.find("first bopasted 0 caf\u00E9"), std::string::npos);
    // The pasted text ends in a newline, so the rest of the split word, "ld line", starts a line
    // of its own.
    EXPECT_NE(pastedNote.first.find("pasted 5999 caf\u00E9 words words words\nld line\nlast"), std::string::npos);
    // A single undo must remove all 6000 pasted lines and join the two halves of the bold word
    // into one run again.
    document->undo();
    settle();
    EXPECT_EQ(held(), std::make_pair(body, std::optional<NoteFormatting>(formatting)));
    document->redo();
    settle();
    EXPECT_EQ(held(), pastedNote);
    expectWholeRead("paste redone");
}

// Ctrl+End in a long note shows its end without laying out the lines
// before it, and the keys typed right after it (a paste among them) are
// the note's text at once, at the end: whatever comes next (Done, the app's
// stop writing the open note, the model opening another note) finds them
// in, and nothing waits for the rest of the note to be laid out. The lines
// around the end are laid out just after, and the caret is in view.
TEST_F(NoteEditsFixture, KeysTypedRightAfterCtrlEndAreTheNotesTextAtOnce) {
    const auto body = longEmojiNote();
    auto other = NotesModel::makeNew(now, std::nullopt);
    other.setRichText("another note", std::nullopt);
    other.title = Note::derivedTitle(other.body, 60);
    store->inner.save(other);
    // Keeps the last 13 bytes, exactly the length of "\nlastxycopied", so a failure does not print
    // the whole note. The min() covers a shorter body.
    const auto tail = [](const std::string& s) { return s.substr(s.size() - std::min<std::size_t>(s.size(), 13)); };
    // Each round starts with a fresh note and editor, types the same keys and then differs in what
    // comes next.
    for (const std::string next : {"nothing", "Done", "the app stopping", "another note opened"}) {
        start(body, std::nullopt);
        // Remembered now because editing is emptied by Done and holds another note after an open.
        const auto first = model.state().editing->id;
        auto* edit = editor->textEdit();
        const int lines = document->blockCount();
        ASSERT_LT(linesLaidOut(*document), lines / 4) << "laid out whole before the jump";
        QApplication::clipboard()->setText(QStringLiteral("copied"));
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, "xy");
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Neither runAll() nor settle() comes between the keys and this check: the words must
        // already be in the model.
        ASSERT_TRUE(model.state().editing);
        EXPECT_EQ(tail(model.state().editing->body), "\nlastxycopied") << next;
        EXPECT_LT(linesLaidOut(*document), lines / 4) << "laid out whole by the jump";
        if (next == "Done") {
            QTest::keyClick(edit, Qt::Key_Escape);
            // Esc closes the note at once, while the write is still queued; the store is therefore
            // read after runAll().
            EXPECT_FALSE(model.state().editing) << next;
            executor->runAll();
            EXPECT_EQ(tail(store->inner.note(first)->body), "\nlastxycopied") << next;
        } else if (next == "the app stopping") {
            // No runAll() follows, because a stopping app gets no later turn: the store must hold
            // the words when this call returns.
            model.flushBeforeQuit();
            EXPECT_EQ(tail(store->inner.note(first)->body), "\nlastxycopied") << next;
        } else if (next == "another note opened") {
            model.open(other);
            executor->runAll();
            settle();
            ASSERT_EQ(model.state().editing->id, other.id);
            EXPECT_EQ(model.state().editing->body, "another note");
            // The first note was not saved by hand, so opening another one has to write it.
            EXPECT_EQ(tail(store->inner.note(first)->body), "\nlastxycopied") << next;
        }
        // After another open, document still refers to the first note's document, so it is left
        // unread in that round.
        if (next != "another note opened")
            EXPECT_LT(linesLaidOut(*document), lines / 4) << "laid out whole after the jump; then " << next;
        if (next == "nothing") {
            QDeadlineTimer deadline(60000);
            while (edit->verticalScrollBar()->value() == 0 && !deadline.hasExpired()) QTest::qWait(5);
            // The loop above ends as soon as the view has left the top. These extra waits, at
            // least 250 ms together, give the remaining layout near the caret time to finish
            // before its place is checked.
            for (int i = 0; i < 50; ++i) QTest::qWait(5);
            settle();
            EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center()));
            expectWholeRead(next);
        }
        // The next start() changes the model before it builds a new editor, so the old one is
        // destroyed first and does not react to that.
        editor.reset();
        settle();
    }
}

// Makes 400 random edits on one document, with the note compared after each. It reaches orders and
// places the scripted steps do not.
TEST_F(NoteEditsFixture, RandomEditsReadBackAsTheWholeDocumentDoes) {
    start("one\ntwo caf\u00E9\n\U0001F469\u200D\U0001F467 three\nfour\r\nfive",
          NoteFormatting{{{0, 3, Style::bold}}, {{1, Kind::bullet}, {2, Kind::numbered}}});
    auto* edit = editor->textEdit();
    // Some pieces are incomplete by themselves: an accent, a joiner and half a flag. Placed beside
    // other text they merge with it, which changes character boundaries outside the inserted
    // range.
    const std::vector<QString> pieces{QStringLiteral("a"), QString::fromUtf8("\u00E9"), QString::fromUtf8("\u0301"),
                                      QStringLiteral("\n"), QString::fromUtf8("\U0001F469"), QString::fromUtf8("\u200D"),
                                      QStringLiteral("x\ny z\n"), QStringLiteral("\t"), QString::fromUtf8("\U0001F1EC")};
    // The fixed seed lets a failing edit number be reached again. The distribution's results may
    // differ between standard libraries, so the same number can mean another edit elsewhere.
    std::mt19937 random(48);
    // Gives 0 to n - 1, so n must be at least 1; characterCount() meets that even for an empty
    // document.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // A place between characters, as the cursor moves.
    auto somewhere = [&] {
        // Walks from the start by whole characters, so it does not land inside an emoji or between
        // a letter and its accent. A walk longer than the text stops at its end.
        QTextCursor c(document);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, pick(document->characterCount()));
        return c.position();
    };
    for (int i = 0; i < 400; ++i) {
        // b may come before a; at() and place() accept a selection in either direction.
        const int a = somewhere(), b = somewhere();
        std::string what;
        switch (pick(10)) {
            case 0: case 1:
                what = "insert";
                at(a).insertText(pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))]);
                break;
            case 2:
                what = "remove";
                at(a, b).removeSelectedText();
                break;
            case 3:
                what = "format";
                // Values 0 to 3 give each combination of the two lowest intent bits, with 0
                // setting no mark.
                at(a, b).mergeCharFormat(views::notedoc::charFormat(
                    {static_cast<std::uint32_t>(pick(4)), std::nullopt}));
                break;
            case 4:
                what = "Return";
                place(a);
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case 5:
                what = "Backspace";
                place(a);
                QTest::keyClick(edit, Qt::Key_Backspace);
                break;
            case 6:
                what = "list";
                place(a, b);
                editor->toggleBlock(pick(2) ? Kind::bullet : Kind::numbered);
                break;
            case 7: {
                // Several changes in one step, reported as one.
                what = "compound";
                QTextCursor c(document);
                c.beginEditBlock();
                c.setPosition(a);
                c.insertText(pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))]);
                c.setPosition(std::min(b, document->characterCount() - 1));
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, pick(4));
                c.removeSelectedText();
                // The removal may have made the text shorter than a, and QTextCursor ignores a
                // position outside the document, hence the new limit.
                c.setPosition(std::min(a, document->characterCount() - 1));
                c.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor);
                c.mergeCharFormat(views::notedoc::charFormat({2, std::nullopt}));
                c.endEditBlock();
                break;
            }
            case 8:
                what = "undo";
                document->undo();
                break;
            default:
                what = "redo";
                document->redo();
                break;
        }
        // There is no settle() before this check, unlike in the scripted test: the note must be
        // current as soon as the change returns.
        expectWholeRead("edit " + std::to_string(i) + ": " + what);
        // Later edits build on this state, so going on after a mismatch would just repeat it under
        // other names.
        if (HasFailure()) break;
    }
    EXPECT_EQ(editor->wholeReads(), 0);
}

// Offers the same paste as HTML and as plain text. The plain text must win, with its tags kept as
// ordinary characters.
TEST_F(NotesViewFixture, PastedMarkupIsTextAndLoadsNothing) {
    open("", std::nullopt);
    views::NoteEditor editor(model, calendar);
    settle();
    QMimeData data;
    data.setHtml(QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/p.png\">"));
    data.setText(QStringLiteral("<img src=\"http://127.0.0.1:9/p.png\">"));
    editor.textEdit()->insertFromMimeData(&data);
    settle();
    EXPECT_EQ(model.state().editing->body, "<img src=\"http://127.0.0.1:9/p.png\">");
    EXPECT_FALSE(model.state().editing->formatting);
    // A QTextDocument stands this character in for an embedded image, so its absence shows that
    // none was inserted.
    EXPECT_FALSE(editor.textEdit()->document()->toPlainText().contains(QChar::ObjectReplacementCharacter));
}

// Uses a view much taller than the card, so a card stretched by its layout would exceed its own
// size hint.
TEST_F(NotesViewFixture, TheCardSayingWhyThereAreNoRowsIsAsTallAsItsWords) {
    model.attach(store);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, clock, calendar);
    view.resize(900, 900);
    view.show();
    executor->runAll();
    settle();
    // Looks the card up each time, since it may be a different widget after a search. The ASSERT
    // leaves just this lambda, so the calling test continues.
    auto expectFitted = [&](const char* title) {
        auto* card = view.findChild<QWidget*>(QStringLiteral("notesEmpty"));
        ASSERT_TRUE(card) << title;
        EXPECT_TRUE(card->findChild<QLabel*>()->text().contains(QString::fromUtf8(title)));
        EXPECT_LE(card->height(), card->sizeHint().height()) << title;
        EXPECT_GT(card->width(), card->height());
    };
    expectFitted("No notes yet");
    // Now a note exists and the search excludes it, so the list is empty for another reason and
    // the card needs other words.
    auto note = NotesModel::makeNew(now, std::nullopt);
    note.setRichText("Ring the vet", std::nullopt);
    store->inner.save(note);
    model.attach(store);
    executor->runAll();
    model.setSearch("zzz");
    executor->runAll();
    settle();
    expectFitted("Nothing matches that.");
}

// Walks through the screen's states: empty card, editor, list with one row, then the editor again
// by navigation.
TEST_F(NotesViewFixture, TheScreenSwitchesBetweenListAndEditor) {
    model.attach(store);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, clock, calendar);
    view.resize(900, 700);
    view.show();
    executor->runAll();
    settle();
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("notesEmpty")));
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("notesEmptyDetail"))->text(),
              QStringLiteral("Ctrl+N starts one. Nothing here asks for a title or a category first."));
    view.findChild<QPushButton*>(QStringLiteral("notesNew"))->click();
    executor->runAll();
    settle();
    // An assertion that stops the test, since the lines below use the editor through this pointer.
    ASSERT_TRUE(view.editor());
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("notesNew"))->isVisible());
    QTest::keyClicks(view.editor()->textEdit(), "Ring the vet");
    view.findChild<QPushButton*>(QStringLiteral("noteDone"))->click();
    executor->runAll();
    settle();
    EXPECT_FALSE(view.editor());
    // Done has to have stored the note; its id is then compared with the row's, so the list shows
    // this very note.
    const auto rows = store->inner.notes(false);
    ASSERT_EQ(rows.size(), 1u);
    auto* list = view.list();
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(views::NoteListModel::row(list->model()->index(0, 0))->id, rows[0].id);
    EXPECT_TRUE(list->isVisibleTo(&view));

    // A navigation to the note opens it and clears the focus.
    navigator.go(OrvelSection::notes, OrvelFocus::note(rows[0].id));
    executor->runAll();
    settle();
    ASSERT_TRUE(view.editor());
    EXPECT_FALSE(navigator.focus());
}

// The owner clicks a note's row right after Done, before the screen has
// drawn the list again (the app was busy, and the click waited behind the
// Esc): the click opens the note where its caret was, and the words typed
// next go on from there.
TEST_F(NotesViewFixture, AClickOnARowRightAfterDoneOpensItsNote) {
    const auto note = open("Big note\nboard deck", std::nullopt);
    // Puts the note away so that the view starts on the list, where the row can be measured.
    model.discardEditing();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, clock, calendar);
    view.resize(900, 700);
    view.show();
    settle();
    auto* list = view.list();
    // Measured while the list is on screen, in the view's coordinates. The clicks below reuse this
    // point without asking the list again.
    const auto rowAt = list->viewport()->mapTo(&view, list->visualRect(list->model()->index(0, 0)).center());
    model.open(note);
    executor->runAll();
    settle();
    // Round 0 moves the caret to the end; the later rounds do not, so their words land in the
    // right place just if reopening restores the caret.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(view.editor()) << round;
        auto* edit = view.editor()->textEdit();
        edit->setFocus();
        // Opened again, the note goes on where the caret was at Done.
        if (round == 0) QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, " round" + QString::number(round));
        // Esc, then the click, with nothing drawn or laid out between them.
        QTest::keyClick(edit, Qt::Key_Escape);
        ASSERT_FALSE(view.editor()) << round;
        // Where the row stood when the list was last shown, as the window
        // system hands the click over: to the window, at a point in it.
        QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, rowAt);
        // Checked before any settle() or runAll(), so the click itself must open the editor.
        ASSERT_TRUE(view.editor()) << "the click on the row opened nothing, round " << round;
        settle();
    }
    executor->runAll();
    // The words of the rounds follow one another without a gap or swap, which shows that the caret
    // came back each time.
    EXPECT_EQ(model.state().editing->body, "Big note\nboard deck round0 round1 round2");
}

// A long note is made ready off the screen thread: the editor shows at
// once, and the keys typed before the note shows (a paste among them) are
// held and land in it in order; Done, or the app's stop, before then makes
// it at once with the keys in.
TEST_F(NotesViewFixture, KeysTypedWhileALongNoteIsMadeReadyLandInIt) {
    std::string body;
    for (int i = 0; i < 6000; ++i) body += "line " + std::to_string(i) + " words words words words words words words\n";
    const auto note = open(body + "last", std::nullopt);
    // Types the same keys into a note that is still loading, then ends the wait in three ways: by
    // letting it load, by Done, or by the flush at quit.
    for (const std::string then : {"it shows", "Done", "the app stopping"}) {
        model.open(note.id);
        executor->runAll();
        views::NoteEditor editor(model, calendar);
        editor.show();
        auto* edit = editor.textEdit();
        edit->setFocus();
        // No events have run since the editor was built, so a note already loaded here would mean
        // that the constructor did the work itself.
        ASSERT_FALSE(editor.isLoaded()) << "made on the screen thread";
        QApplication::clipboard()->setText(QStringLiteral("copied "));
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(edit, "c");
        // Changes the clipboard while the paste is still held. The note must get "copied ", the
        // content when the key was pressed, not "later".
        QApplication::clipboard()->setText(QStringLiteral("later"));
        const std::string typed = "abcopied c";
        if (then == "it shows") {
            QDeadlineTimer deadline(60000);
            while (!editor.isLoaded() && !deadline.hasExpired()) QTest::qWait(1);
            settle();
            ASSERT_TRUE(model.state().editing);
            EXPECT_EQ(model.state().editing->body.substr(0, typed.size() + 6), typed + "line 0") << then;
            EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center()));
            // The 4 is the length of "last", which was added to body when the note was opened.
            EXPECT_EQ(model.state().editing->body.size(), typed.size() + body.size() + 4) << then;
            model.saveEditing();
        } else if (then == "Done") {
            editor.findChild<QPushButton*>(QStringLiteral("noteDone"))->click();
            EXPECT_FALSE(model.state().editing) << then;
        } else {
            // The flush must have stored the held keys by now; discarding the open note afterwards
            // must not lose them.
            model.flushBeforeQuit();
            model.discardEditing();
        }
        executor->runAll();
        const auto kept = store->inner.note(note.id);
        ASSERT_TRUE(kept);
        // Compared inside EXPECT_TRUE so that a failure prints a short extract and a size, not two
        // bodies of several hundred thousand bytes.
        EXPECT_TRUE(kept->body == typed + body + "last")
            << then << ": the note begins \"" << kept->body.substr(0, 20) << "\", " << kept->body.size() << " bytes";
        // Undone: the note as it was, for the next round.
        store->inner.save(note);
        // The note was put back in the store behind the model's back, so the model has to read it
        // again before the next round.
        model.reload();
        executor->runAll();
        settle();
    }
}

// A long note closed with its caret at the end and opened again goes on at
// its end, in view, though it is made ready off the screen thread.
TEST_F(NotesViewFixture, ALongNoteOpenedAgainGoesOnAtItsEnd) {
    std::string body;
    for (int i = 0; i < 6000; ++i) body += "line " + std::to_string(i) + " words words words words words words words\n";
    const auto note = open(body + "last", std::nullopt);
    model.discardEditing();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, clock, calendar);
    view.resize(900, 700);
    view.show();
    // Waits for an editor to exist and its note to be loaded, and returns whether both happened,
    // so that callers can stop on a timeout.
    const auto loaded = [&] {
        QDeadlineTimer deadline(60000);
        while ((!view.editor() || !view.editor()->isLoaded()) && !deadline.hasExpired()) QTest::qWait(1);
        settle();
        return view.editor() && view.editor()->isLoaded();
    };
    model.open(note.id);
    executor->runAll();
    ASSERT_TRUE(loaded());
    QTest::keyClick(view.editor()->textEdit(), Qt::Key_End, Qt::ControlModifier);
    view.editor()->findChild<QPushButton*>(QStringLiteral("noteDone"))->click();
    ASSERT_FALSE(view.editor());
    model.open(note.id);
    executor->runAll();
    ASSERT_TRUE(loaded());
    auto* edit = view.editor()->textEdit();
    // The restored caret must be at the last position of the complete document, even though the
    // text was not there yet when the editor appeared.
    EXPECT_EQ(edit->textCursor().position(), edit->document()->characterCount() - 1);
    QDeadlineTimer deadline(60000);
    while (edit->laysOutAhead() && !deadline.hasExpired()) QTest::qWait(1);
    settle();
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center()));
    QTest::keyClicks(edit, " more");
    const auto& kept = model.state().editing->body;
    // "last more" is 9 bytes, so this compares exactly the old ending and the newly typed word.
    EXPECT_EQ(kept.substr(kept.size() - 9), "last more");
}

// Presses Ctrl+N while the focus is on a button outside the notes page, so the shortcut must work
// without the page having the focus.
TEST_F(NotesViewFixture, CtrlNStartsANoteAsSoonAsThePageShowsWithTheFocusOnTheSidebar) {
    model.attach(store);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::notes);
    // The window as the owner has it: the sidebar that opened the page, and the page.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // Created without a parent; the layout makes window the parent of the button and the view, and
    // window deletes them.
    auto* sidebar = new QPushButton(QStringLiteral("Notes"));
    row->addWidget(sidebar);
    auto* view = new views::NotesView(model, navigator, clock, calendar);
    row->addWidget(view, 1);
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if the window does not become
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    executor->runAll();
    settle();
    sidebar->setFocus();
    ASSERT_TRUE(sidebar->hasFocus());
    QTest::keyClick(sidebar, Qt::Key_N, Qt::ControlModifier);
    executor->runAll();
    settle();
    EXPECT_TRUE(view->editor());
}

// Makes one save fail and then retries it. The sheet must stay open with its words after the
// failure, and close with a single callback after the success.
TEST_F(NotesViewFixture, TheCaptureSheetShowsARefusedSaveAndKeepsTheWords) {
    QuickCaptureModel capture([](const OrvelEvent&) {}, executor, clock);
    capture.attach(store);
    int saved = 0;
    views::QuickCaptureView sheet(capture, clock, [&] { ++saved; });
    sheet.show();
    settle();
    auto* keep = sheet.findChild<QPushButton*>(QStringLiteral("captureKeep"));
    // With no text there is nothing to keep, so the button starts disabled; typing enables it.
    EXPECT_FALSE(keep->isEnabled());
    QTest::keyClicks(sheet.findChild<QPlainTextEdit*>(QStringLiteral("captureText")), "Buy stamps");
    EXPECT_TRUE(keep->isEnabled());
    store->fail = true;
    QTest::keyClick(sheet.findChild<QPlainTextEdit*>(QStringLiteral("captureText")), Qt::Key_Return,
                    Qt::ControlModifier);
    EXPECT_FALSE(keep->isEnabled());  // one keystroke, one note
    // The refused save happens here, when the queue runs; until then the sheet cannot know the
    // outcome.
    executor->runAll();
    settle();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("captureFailure")));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("captureFailureRecovery"))->text(),
              QStringLiteral("Your words are still here. Copy them somewhere safe and try again."));
    EXPECT_EQ(sheet.findChild<QPlainTextEdit*>(QStringLiteral("captureText"))->toPlainText(), QStringLiteral("Buy stamps"));

    store->fail = false;
    keep->click();
    executor->runAll();
    settle();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(sheet.isVisible());
    // One note, not two: the failed attempt left nothing behind and the retry saved once.
    EXPECT_EQ(store->inner.notes(false).size(), 1u);
}

// Fills the picker after the editor has been shown and laid out, so its width must grow to fit
// text that was not there at first.
TEST_F(NotesViewFixture, TheMeetingPickerShowsItsWholeText) {
    // Today's meetings come after the editor shows, as they do in the app.
    model.attachMeetings([](Instant) {
        return std::vector<MeetingLink>{
            {CalendarEventID("e1"), "Quarterly board review", now, Office::chiefOfStaff()}};
    });
    open("Board prep", std::nullopt);
    views::NoteEditor editor(model, calendar);
    editor.resize(760, 560);
    editor.show();
    settle();
    model.loadMeetings(now);
    executor->runAll();
    settle();
    auto* picker = editor.findChild<QComboBox*>(QStringLiteral("noteMeeting"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    for (int index : {0, 1}) {
        picker->setCurrentIndex(index);
        settle();
        // Asks the style how wide a combo box must be for this text, so the frame and arrow count
        // as the platform draws them instead of by a fixed margin.
        QStyleOptionComboBox option;
        option.initFrom(picker);
        option.editable = false;
        option.frame = true;
        option.currentText = picker->currentText();
        const QFontMetrics metrics(picker->font());
        const int needed = picker->style()
                               ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                  QSize(metrics.horizontalAdvance(option.currentText), metrics.height()),
                                                  picker)
                               .width();
        EXPECT_GE(picker->sizeHint().width(), needed) << picker->currentText().toStdString();
        // Both the hint and the real width are checked, because a layout may give a widget less
        // than it asks for. The upper limit of 380 keeps a long title from widening the picker
        // freely.
        EXPECT_GE(picker->width(), needed) << picker->currentText().toStdString();
        EXPECT_LE(picker->width(), 380);
    }
}

// Compares the rendered editor with a stored picture. "Open" is at 11 to 14 and "second engineer"
// at 60 to 74, so the image has a heading, numbered lines, a bullet, a plain line, bold and
// italic.
TEST_F(NotesViewFixture, AFormattedNoteLooksAsItShould) {
    auto note = open("Board prep\nOpen with the numbers\nAsk about the lease\nHire a second engineer\nKeep it short.",
                     NoteFormatting{{{11, 4, Style::bold}, {60, 15, Style::italic}},
                                    {{0, Kind::heading}, {1, Kind::numbered}, {2, Kind::numbered}, {3, Kind::bullet}}});
    (void)note;
    views::NoteEditor editor(model, calendar);
    // The picture depends on this size: another one changes wrapping and layout, and the golden
    // image would have to change with it.
    editor.resize(760, 560);
    editor.show();
    settle();
    expectMatchesGolden(editor, "formatted-note");
}

}  // namespace
}  // namespace orvel::testing
