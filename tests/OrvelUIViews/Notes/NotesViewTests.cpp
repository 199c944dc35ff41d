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
#include <random>

#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelUI/Notes/Views/NoteDocument.h"
#include "OrvelUI/Notes/Views/NoteEditor.h"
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

const Instant now = at("2026-12-16T09:30:00Z");

void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class SavingNotes final : public NoteRepository {
public:
    std::vector<Note> notes(bool a) override { return inner.notes(a); }
    std::optional<Note> note(const NoteID& id) override { return inner.note(id); }
    void save(const Note& n) override {
        if (fail) throw std::runtime_error("disk full");
        inner.save(n);
    }
    void archive(const NoteID& id, Instant t) override { inner.archive(id, t); }
    InMemoryNotes inner;
    bool fail = false;
};

struct NotesViewFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>(now);
    std::shared_ptr<SavingNotes> store = std::make_shared<SavingNotes>();
    NotesModel model{[](const OrvelEvent&) {}, executor, clock, clock};
    Calendar calendar{"UTC", "en_US"};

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
        EXPECT_EQ(parsed.formatting, formatting ? formatting->clamped(body) : std::nullopt) << body;
        EXPECT_EQ(views::notedoc::positionOf(text, text.length()), document.characterCount() - 1) << body;
    }
}

TEST_F(NotesViewFixture, AFormattedNoteOpensInItsFontsWithoutAnEdit) {
    open("Agenda\nbold and italic\nitem",
         NoteFormatting{{{7, 4, Style::bold}, {16, 6, Style::italic}}, {{0, Kind::heading}, {2, Kind::bullet}}});
    views::NoteEditor editor(model, calendar);
    settle();
    EXPECT_EQ(editor.forwardedEdits(), 0);
    EXPECT_EQ(model.state().autosave.kind, NotesAutosave::Case::idle);
    auto* document = editor.textEdit()->document();
    auto fontAt = [&](int position) {
        QTextCursor c(document);
        c.setPosition(position + 1);
        return c.charFormat().font();
    };
    EXPECT_DOUBLE_EQ(fontAt(0).pointSizeF(), views::text::title3);
    EXPECT_EQ(fontAt(0).weight(), QFont::DemiBold);
    EXPECT_EQ(fontAt(7).weight(), QFont::Bold);
    EXPECT_FALSE(fontAt(7).italic());
    EXPECT_TRUE(fontAt(17).italic());
    EXPECT_DOUBLE_EQ(fontAt(17).pointSizeF(), views::text::body);
    EXPECT_EQ(document->findBlockByNumber(2).text(), QString::fromUtf8("\u2022\titem"));
}

TEST_F(NotesViewFixture, TypingBoldTextAndANumberedListReadsBackIntoTheNote) {
    open("", std::nullopt);
    views::NoteEditor editor(model, calendar);
    editor.show();
    settle();
    auto* edit = editor.textEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(edit, "Agenda");
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    // The layout delivers Ctrl+Shift+7 as "&" with Shift held.
    QTest::keyClick(edit, Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(edit, "First");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "Second");
    settle();
    const auto& note = *model.state().editing;
    EXPECT_EQ(note.body, "Agenda\nFirst\nSecond");
    EXPECT_EQ(note.formatting, (NoteFormatting{{{0, 6, Style::bold}}, {{1, Kind::numbered}, {2, Kind::numbered}}}));
    EXPECT_EQ(edit->document()->findBlockByNumber(2).text(), QStringLiteral("2.\tSecond"));
    EXPECT_EQ(model.state().autosave.kind, NotesAutosave::Case::pending);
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
    std::unique_ptr<views::NoteEditor> editor;
    QTextDocument* document = nullptr;

    void start(std::string body, std::optional<NoteFormatting> formatting) {
        open(std::move(body), std::move(formatting));
        editor = std::make_unique<views::NoteEditor>(model, calendar);
        editor->show();
        editor->textEdit()->setFocus();
        settle();
        document = editor->textEdit()->document();
    }
    void expectWholeRead(const std::string& step) {
        const auto whole = NoteRichText::parse(views::notedoc::read(*document));
        const auto& note = *model.state().editing;
        EXPECT_EQ(note.body, whole.body) << step;
        EXPECT_EQ(note.formatting, whole.formatting ? whole.formatting->clamped(whole.body) : std::nullopt) << step;
    }
    QTextCursor at(int position, int anchor = -1) {
        const int end = document->characterCount() - 1;
        QTextCursor c(document);
        c.setPosition(std::clamp(anchor < 0 ? position : anchor, 0, end));
        c.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
        return c;
    }
    // Puts the editor's own cursor there, as a click would.
    void place(int position, int anchor = -1) { editor->textEdit()->setTextCursor(at(position, anchor)); }
    int lineAt(int line) { return document->findBlockByNumber(std::min(line, document->blockCount() - 1)).position(); }
};

TEST_F(NoteEditsFixture, EveryEditReadsBackAsTheWholeDocumentDoes) {
    start("Agenda\nfirst line with caf\u00E9\nsecond \U0001F469\u200D\U0001F469\u200D\U0001F467 family\nthird\r\nfourth\n\nlast",
          NoteFormatting{{{0, 6, Style::bold}, {12, 9, Style::italic}}, {{0, Kind::heading}, {2, Kind::bullet}, {3, Kind::bullet}}});
    auto* edit = editor->textEdit();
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
    for (const auto& [name, step] : steps) {
        step();
        settle();
        expectWholeRead(name);
    }
    EXPECT_GT(editor->forwardedEdits(), 20);
    // Typing went line by line: no step read the whole document.
    EXPECT_EQ(editor->wholeReads(), 0);

    // Another note replaces the document.
    auto other = NotesModel::makeNew(now, std::nullopt);
    other.setRichText("Other\nnote", NoteFormatting{{}, {{1, Kind::bullet}}});
    model.open(other);
    executor->runAll();
    settle();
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
    other.setRichText(body, NoteFormatting{{}, {{1, Kind::heading}}});
    model.open(other);
    executor->runAll();
    settle();
    document = edit->document();
    const auto otherNote = NoteRichText::attributed(body, NoteFormatting{{}, {{1, Kind::heading}}});
    EXPECT_EQ(views::notedoc::read(*document), otherNote);
    edit->undo();
    settle();
    EXPECT_EQ(views::notedoc::read(*document), otherNote);
    EXPECT_EQ(model.state().editing->body, body);
    EXPECT_EQ(editor->wholeReads(), 0);
}

// A long note is laid out after it shows, a slice at a time while the
// screen is idle: the layout must still reach the last line, tell the
// scroll bar the whole height, and start over when the width changes.
TEST_F(NoteEditsFixture, ALongNoteIsLaidOutToItsEndAfterItShows) {
    std::string body;
    for (int i = 0; i < 800; ++i) {
        body += "line " + std::to_string(i);
        for (int w = 0; w < 30; ++w) body += " words";
        body += "\n";
    }
    start(body, std::nullopt);
    auto* edit = editor->textEdit();
    auto* layout = document->documentLayout();
    // Qt keeps a repeating timer on the layout while lines are left to lay
    // out. (Asking the layout for the document's size would lay out the rest.)
    const auto layingOut = [&] {
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(layout))
            if (timer.interval > 0) return true;
        return false;
    };
    const auto expectLaidOut = [&](const std::string& when) {
        for (int i = 0; i < 10000 && layingOut(); ++i) QTest::qWait(1);
        settle();
        EXPECT_FALSE(layingOut()) << when;
        const auto shown = edit->verticalScrollBar()->maximum() + edit->viewport()->height();
        const auto height = layout->documentSize().height();  // lays out anything left
        EXPECT_NEAR(shown, height, 2.0) << when;
        return height;
    };
    const auto narrow = expectLaidOut("after the open");
    editor->resize(editor->width() + 300, editor->height());
    settle();
    const auto wide = expectLaidOut("after the view got wider");
    EXPECT_LT(wide, narrow);
    // Typing while the lines are laid out still reads back.
    editor->resize(editor->width() - 100, editor->height());
    settle();
    place(lineAt(700));
    QTest::keyClicks(edit, "typed ");
    expectLaidOut("after typing");
    expectWholeRead("typing while laid out");
    EXPECT_NE(model.state().editing->body.find("\ntyped line 700 words"), std::string::npos);
}

// A large paste goes in with the layout held off and is laid out in slices
// after it, the caret brought into view once they reach it. What lands,
// what the model holds and what undo and redo do are the same as for the
// same paste laid out at once.
TEST_F(NoteEditsFixture, ALargePasteIsLaidOutAfterItLandsAndIsOtherwiseAPaste) {
    const std::string body = "Agenda\nfirst bold line\nlast";
    const NoteFormatting formatting{{{13, 4, Style::bold}}, {{0, Kind::heading}}};
    QString pasted;
    for (int i = 0; i < 600; ++i) pasted += QStringLiteral("pasted %1 caf\u00E9 words words words\n").arg(i);
    struct Outcome {
        std::string body;
        std::optional<NoteFormatting> formatting;
        bool operator==(const Outcome&) const = default;
    };
    const auto held = [&] { return model.state().editing ? Outcome{model.state().editing->body, model.state().editing->formatting} : Outcome{}; };
    const auto pasteWith = [&](qsizetype largePaste) {
        start(body, formatting);
        auto* edit = editor->textEdit();
        edit->largePaste = largePaste;
        place(lineAt(1) + 8);  // inside the bold word
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        const bool sliced = largePaste < pasted.size();
        // (Asking where the caret is would lay out the lines before it.)
        const auto shown = [&] { return edit->verticalScrollBar()->value() > 0; };
        if (sliced) {
            EXPECT_EQ(document->lastBlock().layout()->lineCount(), 0) << "laid out at once";
            EXPECT_FALSE(shown());
            // The Ctrl of a shortcut lays nothing out.
            QTest::keyPress(edit, Qt::Key_Control);
            EXPECT_EQ(document->lastBlock().layout()->lineCount(), 0) << "laid out by Ctrl";
            // Slices take a few milliseconds a tick, so on a loaded machine
            // (or under the sanitizers) this takes a while; wait on the clock.
            QDeadlineTimer deadline(60000);
            while (!shown() && !deadline.hasExpired()) QTest::qWait(1);
        }
        settle();
        EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center())) << "sliced: " << sliced;
        expectWholeRead(sliced ? "sliced paste" : "paste");
        std::vector<Outcome> outcomes{held()};
        document->undo();
        settle();
        outcomes.push_back(held());
        document->redo();
        settle();
        outcomes.push_back(held());
        expectWholeRead(sliced ? "sliced paste redone" : "paste redone");
        return outcomes;
    };
    const auto atOnce = pasteWith(pasted.size() + 1);
    const auto sliced = pasteWith(1000);
    ASSERT_EQ(atOnce.size(), 3u);
    EXPECT_NE(atOnce[0].body.find("first bopasted 0 caf\u00E9"), std::string::npos);
    EXPECT_NE(atOnce[0].body.find("pasted 599 caf\u00E9 words words words\nld line\nlast"), std::string::npos);
    EXPECT_EQ(atOnce[1], (Outcome{body, formatting}));
    EXPECT_EQ(atOnce[2], atOnce[0]);
    EXPECT_EQ(sliced, atOnce);
}

// 4,000 lines of words, then "last": more than the editor lays out when
// the note opens.
std::string linesNotLaidOutAtOnce() {
    std::string body;
    for (int i = 0; i < 4000; ++i) {
        body += "line " + std::to_string(i);
        for (int w = 0; w < 30; ++w) body += " words";
        body += "\n";
    }
    return body + "last";
}

// Ctrl+End in a note whose end is not laid out yet waits for the slices to
// get there (Qt would lay every line out at once: half a minute of the
// screen for 2 MB of colour emoji). The keys typed meanwhile land after the
// jump, in order; the focus going elsewhere (a button, the list) or the
// editor hidden (another section) takes them in at once, so whatever it
// leads to finds them.
TEST_F(NoteEditsFixture, CtrlEndWaitsForTheLayoutAndTheKeysTypedAfterItLandAtTheEnd) {
    const auto body = linesNotLaidOutAtOnce();
    for (const std::string ends : {"the layout", "the focus leaving", "the editor hidden"}) {
        start(body, std::nullopt);
        auto* edit = editor->textEdit();
        ASSERT_FALSE(views::notedoc::laidOutToEnd(*document)) << "laid out before the jump";
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        // A modifier alone (the Shift of a capital) is no shortcut, and
        // paging is the text's own: they wait with the rest.
        QTest::keyClicks(edit, "aB");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_PageDown);
        QTest::keyClicks(edit, "c");
        EXPECT_FALSE(views::notedoc::laidOutToEnd(*document)) << "laid out at once; the wait ended by " << ends;
        EXPECT_EQ(model.state().editing->body, body) << ends;
        if (ends == "the focus leaving") {
            edit->clearFocus();
        } else if (ends == "the editor hidden") {
            editor->hide();
        } else {
            QDeadlineTimer deadline(60000);
            while (model.state().editing->body == body && !deadline.hasExpired()) QTest::qWait(1);
            settle();
            EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect().center()));
        }
        EXPECT_EQ(model.state().editing->body, body + "ac") << ends;
        EXPECT_EQ(edit->textCursor().position(), document->characterCount() - 1) << ends;
        expectWholeRead(ends);
    }
}

// The keys typed after Ctrl+End belong to the note they were typed in,
// whatever comes before the wait ends with no act of the owner's in this
// window (the window not active, so the focus leaves for no reason of the
// editor's own): the model opening another note (the navigator: a
// notification, a link in another window), or the app's stop writing the
// open note (a signal, the session's end). The note, written or opened
// again, holds them; the other note holds none of them.
TEST_F(NoteEditsFixture, KeysHeldBehindAJumpAreKeptWhenTheModelMovesOnBeforeTheWaitEnds) {
    const auto body = linesNotLaidOutAtOnce();
    auto other = NotesModel::makeNew(now, std::nullopt);
    other.setRichText("another note", std::nullopt);
    other.title = Note::derivedTitle(other.body, 60);
    store->inner.save(other);
    const auto tail = [](const std::string& s) { return s.substr(s.size() - std::min<std::size_t>(s.size(), 7)); };
    for (const std::string moves : {"another note opened", "the app stopping", "Done from elsewhere"}) {
        start(body, std::nullopt);
        const auto first = model.state().editing->id;
        auto* edit = editor->textEdit();
        ASSERT_FALSE(views::notedoc::laidOutToEnd(*document));
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(edit, "xy");
        ASSERT_TRUE(edit->jumpWaits()) << moves;
        if (moves == "another note opened") {
            model.open(other);
            executor->runAll();
            settle();
            ASSERT_EQ(model.state().editing->id, other.id);
            EXPECT_EQ(model.state().editing->body, "another note") << moves;
            model.open(first);
            executor->runAll();
            settle();
            ASSERT_EQ(model.state().editing->id, first);
            EXPECT_EQ(tail(model.state().editing->body), "\nlastxy") << moves;
        } else if (moves == "Done from elsewhere") {
            // Done asked of the model itself (a voice command, say), not
            // through the editor's keys or its button.
            model.saveEditing();
            executor->runAll();
            EXPECT_EQ(tail(store->inner.note(first)->body), "\nlastxy") << moves;
        } else {
            // The stop's step for the note being edited.
            model.flushBeforeQuit();
            executor->runAll();
            EXPECT_EQ(tail(store->inner.note(first)->body), "\nlastxy") << moves;
        }
        editor.reset();
        settle();
    }
}

// A paste typed behind the jump pastes what the clipboard held when it was
// typed, though something else (another window the owner went to while the
// wait went on, a clipboard tool) puts other text there before it lands.
TEST_F(NoteEditsFixture, APasteHeldBehindAJumpPastesWhatTheClipboardHeldWhenItWasTyped) {
    const auto body = linesNotLaidOutAtOnce();
    start(body, std::nullopt);
    auto* edit = editor->textEdit();
    ASSERT_FALSE(views::notedoc::laidOutToEnd(*document));
    QApplication::clipboard()->setText(QStringLiteral("copied"));
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(edit->jumpWaits());
    QApplication::clipboard()->setText(QStringLiteral("later"));
    QDeadlineTimer deadline(60000);
    while (model.state().editing->body == body && !deadline.hasExpired()) QTest::qWait(1);
    const auto& now = model.state().editing->body;
    EXPECT_EQ(now.substr(now.size() - std::min<std::size_t>(now.size(), 11)), "\nlastcopied");
}

TEST_F(NoteEditsFixture, RandomEditsReadBackAsTheWholeDocumentDoes) {
    start("one\ntwo caf\u00E9\n\U0001F469\u200D\U0001F467 three\nfour\r\nfive",
          NoteFormatting{{{0, 3, Style::bold}}, {{1, Kind::bullet}, {2, Kind::numbered}}});
    auto* edit = editor->textEdit();
    const std::vector<QString> pieces{QStringLiteral("a"), QString::fromUtf8("\u00E9"), QString::fromUtf8("\u0301"),
                                      QStringLiteral("\n"), QString::fromUtf8("\U0001F469"), QString::fromUtf8("\u200D"),
                                      QStringLiteral("x\ny z\n"), QStringLiteral("\t"), QString::fromUtf8("\U0001F1EC")};
    std::mt19937 random(48);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // A place between characters, as the cursor moves.
    auto somewhere = [&] {
        QTextCursor c(document);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, pick(document->characterCount()));
        return c.position();
    };
    for (int i = 0; i < 400; ++i) {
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
        expectWholeRead("edit " + std::to_string(i) + ": " + what);
        if (HasFailure()) break;
    }
    EXPECT_EQ(editor->wholeReads(), 0);
}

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
    EXPECT_FALSE(editor.textEdit()->document()->toPlainText().contains(QChar::ObjectReplacementCharacter));
}

TEST_F(NotesViewFixture, TheCardSayingWhyThereAreNoRowsIsAsTallAsItsWords) {
    model.attach(store);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::notes);
    views::NotesView view(model, navigator, clock, calendar);
    view.resize(900, 900);
    view.show();
    executor->runAll();
    settle();
    auto expectFitted = [&](const char* title) {
        auto* card = view.findChild<QWidget*>(QStringLiteral("notesEmpty"));
        ASSERT_TRUE(card) << title;
        EXPECT_TRUE(card->findChild<QLabel*>()->text().contains(QString::fromUtf8(title)));
        EXPECT_LE(card->height(), card->sizeHint().height()) << title;
        EXPECT_GT(card->width(), card->height());
    };
    expectFitted("No notes yet");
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
    ASSERT_TRUE(view.editor());
    EXPECT_FALSE(view.findChild<QPushButton*>(QStringLiteral("notesNew"))->isVisible());
    QTest::keyClicks(view.editor()->textEdit(), "Ring the vet");
    view.findChild<QPushButton*>(QStringLiteral("noteDone"))->click();
    executor->runAll();
    settle();
    EXPECT_FALSE(view.editor());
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

TEST_F(NotesViewFixture, CtrlNStartsANoteAsSoonAsThePageShowsWithTheFocusOnTheSidebar) {
    model.attach(store);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::notes);
    // The window as the owner has it: the sidebar that opened the page, and the page.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Notes"));
    row->addWidget(sidebar);
    auto* view = new views::NotesView(model, navigator, clock, calendar);
    row->addWidget(view, 1);
    window.resize(1000, 700);
    window.show();
    window.activateWindow();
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

TEST_F(NotesViewFixture, TheCaptureSheetShowsARefusedSaveAndKeepsTheWords) {
    QuickCaptureModel capture([](const OrvelEvent&) {}, executor, clock);
    capture.attach(store);
    int saved = 0;
    views::QuickCaptureView sheet(capture, clock, [&] { ++saved; });
    sheet.show();
    settle();
    auto* keep = sheet.findChild<QPushButton*>(QStringLiteral("captureKeep"));
    EXPECT_FALSE(keep->isEnabled());
    QTest::keyClicks(sheet.findChild<QPlainTextEdit*>(QStringLiteral("captureText")), "Buy stamps");
    EXPECT_TRUE(keep->isEnabled());
    store->fail = true;
    QTest::keyClick(sheet.findChild<QPlainTextEdit*>(QStringLiteral("captureText")), Qt::Key_Return,
                    Qt::ControlModifier);
    EXPECT_FALSE(keep->isEnabled());  // one keystroke, one note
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
    EXPECT_EQ(store->inner.notes(false).size(), 1u);
}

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
        EXPECT_GE(picker->width(), needed) << picker->currentText().toStdString();
        EXPECT_LE(picker->width(), 380);
    }
}

TEST_F(NotesViewFixture, AFormattedNoteLooksAsItShould) {
    auto note = open("Board prep\nOpen with the numbers\nAsk about the lease\nHire a second engineer\nKeep it short.",
                     NoteFormatting{{{11, 4, Style::bold}, {60, 15, Style::italic}},
                                    {{0, Kind::heading}, {1, Kind::numbered}, {2, Kind::numbered}, {3, Kind::bullet}}});
    (void)note;
    views::NoteEditor editor(model, calendar);
    editor.resize(760, 560);
    editor.show();
    settle();
    expectMatchesGolden(editor, "formatted-note");
}

}  // namespace
}  // namespace orvel::testing
