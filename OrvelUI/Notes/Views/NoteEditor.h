#pragma once

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Records/AttributedText.h"
#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/NotesPresenter.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

// The note's text area: rich text limited to the note's own attributes.
// Pasting takes plain text, or runs copied from another note; markup is
// inserted as the text it is and nothing it names is loaded. No
// auto-formatting, no soft line breaks.
class NoteTextEdit final : public QTextEdit {
public:
    static constexpr const char* runsMimeType = "application/x-orvel-note-runs";
    explicit NoteTextEdit(QWidget* parent = nullptr);
    // Runs the formatting command a key names; true when it named one. Keys
    // reach it before any window shortcut, so Ctrl+I means italic here.
    std::function<bool(const QKeyEvent&)> formattingKey;
    // Told after Return started a new line.
    std::function<void()> lineBroken;
    // A paste of at least this many characters (UTF-16 units), and at least
    // half the document it makes, is laid out in slices after it lands
    // rather than all at once, and the caret is brought into view when the
    // layout reaches it.
    qsizetype largePaste = 100'000;

    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Whether a jump to the end waits for the layout, with the keys typed
    // after it held in order.
    bool jumpWaits();
    // Ends such a wait at once: lays out the rest of the document, then
    // takes the jump and the keys held after it. For anything that acts on
    // the text other than the keys (a click, a formatting command, the focus
    // going elsewhere), so that it finds them in.
    void finishJump();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A key as the text takes it, once no jump waits.
    void takeKey(QKeyEvent* event);
    // The jump to the end of a long note needs every line before the end
    // laid out, and Qt would lay them out at once: seconds for a note of
    // colour emoji, whose every glyph's image is decoded to measure it. The
    // jump waits for the slices to get there instead, and the keys typed
    // meanwhile wait behind it.
    bool waitsForTheEnd(const QKeyEvent& key) const;
    void takeWaitingKeys();
    // The caret's line is not laid out yet after a large paste. Qt's text
    // control asks where the caret is when it blinks and when the focus
    // comes or goes, which lays out every line before it at once; until the
    // slices reach it, its timers wait and it hears of focus changes after.
    void holdCaret();
    void releaseCaret();
    // Whether the hold stands: it ends with the layout, or with the document
    // it was for.
    bool caretHeld();
    QObject* control_ = nullptr;
    bool caretHeld_ = false;
    QPointer<QTextDocument> heldFor_;
    bool controlFocused_ = false;  // as the text control last heard
    bool jumpWaits_ = false;
    QPointer<QTextDocument> jumpFor_;
    // A key held behind a jump; a paste with what the clipboard held as it was typed.
    struct WaitingKey {
        std::unique_ptr<QKeyEvent> key;
        std::unique_ptr<QMimeData> pasted;
    };
    std::deque<WaitingKey> waitingKeys_;  // the jump first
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
    // How many edits went to the model since the note was loaded.
    int forwardedEdits() const { return forwarded_; }
    // How many times the whole text was read back since the note was
    // loaded; an edit Qt reports in full costs only the lines it touched.
    int wholeReads() const { return wholeReads_; }

private:
    void loadNote();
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
    bool keepLoaded(const AttributedText& text);
    // Gives the kept text room to grow before the owner types into it.
    void roomToType();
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
