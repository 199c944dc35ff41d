#pragma once

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

#include "OrvelCore/Records/AttributedText.h"
#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "OrvelUI/Notes/Views/NoteLayout.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace orvel::views {

// The note's text area: rich text limited to the note's own attributes.
// Pasting takes plain text, or runs copied from another note; markup is
// inserted as the text it is and nothing it names is loaded. No
// auto-formatting, no soft line breaks.
//
// Lines are laid out as they are shown (`NoteLayout`), so nothing the owner
// does waits for a long note to be laid out: a jump to its end shows the end
// at once and the keys typed after it land there. A paint, a jump and a note
// newly shown each get a few milliseconds of layout; lines they could not
// lay out in that time are laid out in slices right after, with the page
// below and above what is shown and the note's first and last pages, so
// that paging and jumping find their lines laid out.
class NoteTextEdit final : public QPlainTextEdit {
public:
    static constexpr const char* runsMimeType = "application/x-orvel-note-runs";
    explicit NoteTextEdit(QWidget* parent = nullptr);
    // Runs the formatting command a key names; true when it named one. Keys
    // reach it before any window shortcut, so Ctrl+I means italic here.
    std::function<bool(const QKeyEvent&)> formattingKey;
    // Told after Return started a new line.
    std::function<void()> lineBroken;

    // Shows `document` (whose layout must be a NoteLayout) in place of the
    // one shown, laying out only what fits in a few milliseconds at once.
    void showDocument(QTextDocument* document);
    NoteLayout* noteLayout() const;
    // Whether lines are still to be laid out in slices.
    bool laysOutAhead() const;
    // Puts the caret at a document position (clamped to the text) and
    // brings it into view the way a jump does.
    void moveCaret(int position);
    // While the note is made ready off the screen thread, the keys typed
    // are held in order (a paste with what the clipboard held as it was
    // typed) and taken once it shows. Anything else that acts on the text
    // (a click, input-method text, a drop, a formatting key) has it made at
    // once through `openNow` first.
    void holdKeys();
    void takeHeldKeys();
    std::function<void()> openNow;

    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays out, in slices of a few milliseconds between events, the lines
    // shown and the page below them, the page above, and the note's last
    // and first pages; from the start again whenever what is shown moves.
    void layOutAhead();
    void layOutSlice();
    int caretBlock() const { return textCursor().blockNumber(); }
    QTimer* ahead_ = nullptr;
    int phase_ = 0;
    int next_ = -1;  // the line the walk takes next
    qreal phaseHeight_ = 0;
    bool passedOver_ = false;  // lines were passed over: the size is heard again at the end
    int jumpedTo_ = -1;        // the caret's place after a jump, until the lines around it are laid out
    void openFirst() {
        if (holding_ && openNow) openNow();
    }
    struct HeldKey {
        std::unique_ptr<QKeyEvent> key;
        std::unique_ptr<QMimeData> pasted;
    };
    std::vector<HeldKey> held_;
    bool holding_ = false;
};

// The open note in the editor: the meeting row, the formatting toolbar
// (Ctrl+B, Ctrl+I, Ctrl+Shift+H, Ctrl+Shift+8, Ctrl+Shift+7), the text, the
// bottom row (Done on Esc, Find commitments, the save state, the note's
// sensitivity) and the sweep banner. Every change of the text is read back
// and handed to the model, except the load's own. Object names: "noteEditor",
// "noteText", "noteBold", "noteItalic", "noteHeading", "noteBullets",
// "noteNumbers", "noteMeeting", "noteMeetingLine", "noteDone",
// "noteFindCommitments", "noteReading", "noteSaveState", "noteSensitivity",
// "noteSweep", "noteSweepDismiss".
class NoteEditor final : public QWidget {
public:
    NoteEditor(NotesModel& model, Calendar calendar, QWidget* parent = nullptr);
    ~NoteEditor() override;

    NoteTextEdit* textEdit() const { return edit_; }
    void toggleInline(std::uint32_t member);
    void toggleBlock(NoteFormatting::Kind kind);
    // A list goes on to the next line; Return on an empty item ends the list,
    // and a heading's next line is body text.
    void continueLine();
    // The note the editor shows, once loaded.
    const std::optional<NoteID>& loadedNote() const { return loaded_; }
    // Whether the open note is in the editor; a long one is made ready off
    // the screen thread first.
    bool isLoaded() const { return !opening_; }
    // Puts the caret there once the note shows (at once when it does).
    void restoreCaret(int position);
    // How many edits went to the model since the note was loaded.
    int forwardedEdits() const { return forwarded_; }
    // How many times the whole text was read back since the note was
    // loaded; an edit Qt reports in full costs only the lines it touched.
    int wholeReads() const { return wholeReads_; }

private:
    struct Prepared;
    static void prepare(Prepared& prepared, const std::string& body, const std::optional<NoteFormatting>& formatting,
                        const QFont& font, const QTextOption& option, qreal margin);
    void loadNote();
    // Makes the note being opened at once, on the screen thread, and shows
    // it (with the keys held meanwhile, if it was being made off it).
    void openNow();
    void install(Prepared prepared);
    // Hands the shown document's change notices to takeChange and forward.
    void watchDocument();
    void forward();
    // The text kept current from Qt's change notices: the lines a change
    // touched are read again and spliced in, and their parse with them.
    // A change that does not fit what is kept leaves it stale, and the next
    // use reads the document whole.
    void takeChange(int position, int removed, int added);
    void readWhole();
    // Keeps the text just loaded as the document's, when the document holds
    // its lines as they are; false, keeping nothing, when it does not.
    static bool keepLoaded(const QTextDocument& document, const AttributedText& text, Prepared& into);
    // Gives the kept text room to grow before the owner types into it.
    static void roomToType(AttributedText& kept);
    const AttributedText& current();
    // The character where a block's line begins in the kept text.
    std::size_t lineStart(int block) const;
    void render(const NotesState& state);
    // Shows a changed text with the selection [from, to) in characters.
    void showText(const AttributedText& text, std::size_t from, std::size_t to);

    NotesModel& model_;
    Calendar calendar_;
    NoteTextEdit* edit_;
    QComboBox* meeting_;
    QLabel* meetingLine_;
    QPushButton* done_;
    QPushButton* find_;
    QLabel* reading_;
    QLabel* saveState_;
    QLabel* sensitivity_;
    QWidget* sweep_;
    QLabel* sweepIcon_;
    QLabel* sweepText_;

    std::optional<NoteID> loaded_;
    std::optional<NoteID> opening_;  // made ready off the screen thread
    std::uint64_t openGeneration_ = 0;
    std::optional<int> caretToRestore_;
    AttributedText opened_;
    AttributedText kept_;
    std::vector<std::uint32_t> lineCharacters_;  // per block: characters, line ending included
    std::vector<std::uint32_t> lineUnits_;       // per block: document positions, separator included
    long long keptUnits_ = 0;
    std::optional<NoteRichText::Parser> parser_;
    bool stale_ = true;
    bool changed_ = false;  // a change was taken since the last forward
    int wholeReads_ = 0;
    bool loading_ = false;
    int forwarded_ = 0;
    std::optional<NoteEditorContent> shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
