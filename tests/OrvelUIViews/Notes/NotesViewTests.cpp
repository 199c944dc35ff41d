#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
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
