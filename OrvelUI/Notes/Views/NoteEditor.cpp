#include "OrvelUI/Notes/Views/NoteEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <optional>

#include "OrvelCore/Records/NoteRichText.h"
#include "OrvelCore/Support/Room.h"
#include "OrvelUI/Notes/Views/NoteDocument.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// A card under a name of its own (tests find it by it), drawn as the shared card.
QFrame* noteEditorCard(const QString& name, std::optional<PaletteToken> tint = std::nullopt) {
    auto* frame = card(nullptr, tint);
    frame->setObjectName(name);
    frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("QFrame#card"), QStringLiteral("QFrame#") + name));
    return frame;
}

// A place in the text as its line and the character within the line's
// words (after a list marker), so it survives markers coming and going.
struct NotePlace {
    std::size_t line = 0;
    std::size_t column = 0;
};

std::size_t noteMarkerLength(const AttributedText& text, std::size_t lineStart) {
    if (lineStart >= text.length()) return 0;
    const auto kind = text.attributes(lineStart).noteBlock;
    if (kind != NoteFormatting::Kind::bullet && kind != NoteFormatting::Kind::numbered) return 0;
    for (std::size_t i = lineStart; i < text.length() && text.character(i) != "\n"; ++i)
        if (text.character(i) == "\t") return i - lineStart + 1;
    return 0;
}

NotePlace notePlaceOf(const AttributedText& text, std::size_t offset) {
    NotePlace place;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < text.length(); ++i) {
        if (text.character(i) == "\n") {
            ++place.line;
            lineStart = i + 1;
        }
    }
    const auto marker = noteMarkerLength(text, lineStart);
    place.column = offset - lineStart > marker ? offset - lineStart - marker : 0;
    return place;
}

std::size_t noteOffsetOfPlace(const AttributedText& text, NotePlace place) {
    std::size_t line = 0, lineStart = 0;
    for (std::size_t i = 0; i < text.length() && line < place.line; ++i) {
        if (text.character(i) == "\n") {
            ++line;
            lineStart = i + 1;
        }
    }
    std::size_t lineEnd = lineStart;
    while (lineEnd < text.length() && text.character(lineEnd) != "\n") ++lineEnd;
    return std::min(lineStart + noteMarkerLength(text, lineStart) + place.column, lineEnd);
}

// A key that only changes what the next one means.
bool modifierAlone(int key) {
    switch (key) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

QToolButton* noteToolButton(const QString& glyph, const QString& name, const QString& help, bool bold, bool italic) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(help);
    button->setAutoRaise(true);
    auto f = views::font(text::body, bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    button->setFont(f);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(css(PaletteToken::textSecondary)));
    return button;
}

}  // namespace

// ---- The text area ----

namespace {

// How long a paint, a jump or a note being shown may lay lines out before
// the rest are left to the slices, and how long each slice takes.
constexpr std::chrono::microseconds paintBudget{12000};
constexpr std::chrono::microseconds jumpBudget{15000};
constexpr std::chrono::microseconds showBudget{10000};
constexpr std::chrono::microseconds sliceTime{6000};
// A note of this many bytes or more is made ready off the screen thread.
constexpr std::size_t openOffScreenFrom = 256 * 1024;

}  // namespace

NoteTextEdit::NoteTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    auto* document = new NoteTextDocument(this);
    auto* layout = new NoteLayout(document);
    layout->followCaret([this] { return caretBlock(); });
    document->setDocumentLayout(layout);
    setDocument(document);
    setTabChangesFocus(false);
    ahead_ = new QTimer(this);
    ahead_->setSingleShot(true);
    ahead_->setInterval(0);
    QObject::connect(ahead_, &QTimer::timeout, this, [this] { layOutSlice(); });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layOutAhead(); });
}

NoteLayout* NoteTextEdit::noteLayout() const { return dynamic_cast<NoteLayout*>(document()->documentLayout()); }

void NoteTextEdit::showDocument(QTextDocument* document) {
    auto* layout = dynamic_cast<NoteLayout*>(document->documentLayout());
    if (!layout) {
        setDocument(document);
        return;
    }
    layout->followCaret([this] { return caretBlock(); });
    // Qt works out the scroll range from the note's last page and shows its
    // first: what is not laid out in the budget is laid out in slices.
    {
        NoteLayout::Budget budget(*layout, showBudget);
        setDocument(document);
    }
    jumpedTo_ = -1;
    if (layout->takePassedOver()) passedOver_ = true;
    layOutAhead();
}

bool NoteTextEdit::laysOutAhead() const { return ahead_->isActive(); }

void NoteTextEdit::moveCaret(int position) {
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, std::max(0, document()->characterCount() - 1)));
    auto* layout = noteLayout();
    {
        std::optional<NoteLayout::Budget> budget;
        if (layout) budget.emplace(*layout, jumpBudget);
        setTextCursor(cursor);
    }
    if (layout && layout->takePassedOver()) {
        passedOver_ = true;
        jumpedTo_ = textCursor().position();
        layOutAhead();
    }
}

void NoteTextEdit::layOutAhead() {
    phase_ = 0;
    next_ = firstVisibleBlock().blockNumber();
    phaseHeight_ = 0;
    ahead_->start();
}

void NoteTextEdit::layOutSlice() {
    auto* layout = noteLayout();
    if (!layout) return;
    const auto deadline = NoteLayout::Clock::now() + sliceTime;
    // A line laid out may change the note's height, and the view then works
    // out its scroll range from the last page again: those lines share the
    // slice's time too.
    NoteLayout::Budget budget(*layout, sliceTime);
    const qreal page = std::max(1, viewport()->height());
    const auto first = firstVisibleBlock();
    bool shownChanged = false;
    // Each phase walks from its start until it has passed its height of
    // laid-out lines: the lines shown and a page below, a page above, the
    // last page, the first page.
    // The walk goes by line number, which stays meaningful (if not exact)
    // however the owner edits the note between slices.
    while (phase_ < 4) {
        auto block = next_ >= 0 ? document()->findBlockByNumber(next_) : QTextBlock();
        if (!block.isValid() || phaseHeight_ >= (phase_ == 0 ? 2 * page : page)) {
            ++phase_;
            phaseHeight_ = 0;
            if (phase_ == 1) next_ = first.blockNumber() - 1;
            if (phase_ == 2) next_ = document()->blockCount() - 1;
            if (phase_ == 3) next_ = 0;
            if (phase_ == 1 && jumpedTo_ >= 0) {
                // The lines around the jump's end are laid out: the caret is
                // brought into view by their real heights.
                if (textCursor().position() == jumpedTo_) ensureCursorVisible();
                jumpedTo_ = -1;
            }
            continue;
        }
        if (NoteLayout::Clock::now() >= deadline) {
            if (layout->takePassedOver()) passedOver_ = true;
            ahead_->start();
            if (shownChanged) viewport()->update();
            return;
        }
        if (!NoteLayout::laidOut(block)) {
            layout->layOut(block);
            if (phase_ == 0 && phaseHeight_ < page) shownChanged = true;
        }
        phaseHeight_ += layout->blockBoundingRect(block).height();
        next_ += phase_ == 0 || phase_ == 3 ? 1 : -1;
    }
    if (shownChanged) viewport()->update();
    if (layout->takePassedOver()) {
        // Lines asked for meanwhile were passed over: another round.
        passedOver_ = true;
        layOutAhead();
        return;
    }
    if (std::exchange(passedOver_, false)) layout->sizeSettled();
}

void NoteTextEdit::paintEvent(QPaintEvent* event) {
    auto* layout = noteLayout();
    if (!layout) return QPlainTextEdit::paintEvent(event);
    {
        NoteLayout::Budget budget(*layout, paintBudget);
        QPlainTextEdit::paintEvent(event);
    }
    if (layout->takePassedOver()) {
        passedOver_ = true;
        layOutAhead();
    }
}

void NoteTextEdit::resizeEvent(QResizeEvent* event) {
    // A new width clears every line's layout; the glyphs stay, so laying a
    // line out again costs next to nothing. The view works out its scroll
    // range from the last page again, within a budget.
    auto* layout = noteLayout();
    {
        std::optional<NoteLayout::Budget> budget;
        if (layout) budget.emplace(*layout, paintBudget);
        QPlainTextEdit::resizeEvent(event);
    }
    if (layout && layout->takePassedOver()) passedOver_ = true;
    layOutAhead();
}

QMimeData* NoteTextEdit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    const auto cursor = textCursor();
    auto plain = cursor.selectedText();
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    data->setText(plain);
    // The runs, for a paste into a note: text, bits, kind per run.
    const auto whole = notedoc::read(*document());
    const auto from = notedoc::offsetOf(whole, cursor.selectionStart());
    const auto to = notedoc::offsetOf(whole, cursor.selectionEnd());
    QJsonArray runs;
    for (auto i = from; i < to; ++i) {
        const auto& a = whole.attributes(i);
        const auto character = whole.character(i);
        runs.append(QJsonArray{QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size())), static_cast<int>(a.inlinePresentationIntent),
                               a.noteBlock ? static_cast<int>(*a.noteBlock) + 1 : 0});
    }
    data->setData(QString::fromLatin1(runsMimeType), QJsonDocument(runs).toJson(QJsonDocument::Compact));
    return data;
}

bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QString::fromLatin1(runsMimeType)) || source->hasText();
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source) {
    openFirst();
    auto cursor = textCursor();
    const auto runs = QJsonDocument::fromJson(source->data(QString::fromLatin1(runsMimeType))).array();
    // Only the words: markup, links and images arrive as the text they are.
    const bool isText = runs.isEmpty() && source->hasText();
    const auto plain = isText ? source->text() : QString();
    // The pasted lines are not laid out as they go in; bringing the caret
    // into view lays out what fits in the budget.
    std::optional<NoteLayout::Budget> budget;
    if (auto* layout = noteLayout()) budget.emplace(*layout, jumpBudget);
    cursor.beginEditBlock();
    if (!runs.isEmpty()) {
        cursor.removeSelectedText();
        for (const auto& value : runs) {
            const auto run = value.toArray();
            TextAttributes attributes;
            attributes.inlinePresentationIntent =
                static_cast<std::uint32_t>(run.at(1).toInt()) &
                (InlinePresentationIntent::emphasized | InlinePresentationIntent::stronglyEmphasized);
            const int kind = run.at(2).toInt() - 1;
            if (kind >= 0 && kind <= static_cast<int>(NoteFormatting::Kind::numbered))
                attributes.noteBlock = static_cast<NoteFormatting::Kind>(kind);
            cursor.insertText(run.at(0).toString(), notedoc::charFormat(attributes));
        }
    } else if (isText) {
        cursor.insertText(plain, notedoc::charFormat(notedoc::attributesOf(currentCharFormat())));
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    budget.reset();
    if (auto* layout = noteLayout(); layout && layout->takePassedOver()) {
        passedOver_ = true;
        jumpedTo_ = textCursor().position();
        layOutAhead();
    }
}

QVariant NoteTextEdit::loadResource(int, const QUrl&) { return {}; }

bool NoteTextEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (formattingKey && formattingKey(*key)) {
            key->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void NoteTextEdit::holdKeys() {
    holding_ = true;
    held_.clear();
}

void NoteTextEdit::takeHeldKeys() {
    if (!holding_) return;
    holding_ = false;
    auto held = std::move(held_);
    held_.clear();
    for (auto& waiting : held) {
        if (waiting.pasted) {
            if (!isReadOnly() && canInsertFromMimeData(waiting.pasted.get())) insertFromMimeData(waiting.pasted.get());
            continue;
        }
        keyPressEvent(waiting.key.get());
    }
}

void NoteTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    openFirst();
    QPlainTextEdit::inputMethodEvent(event);
}

void NoteTextEdit::mousePressEvent(QMouseEvent* event) {
    openFirst();
    QPlainTextEdit::mousePressEvent(event);
}

void NoteTextEdit::dropEvent(QDropEvent* event) {
    openFirst();
    QPlainTextEdit::dropEvent(event);
}

void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
    if (holding_) {
        if (formattingKey && formattingKey(*event)) {
            // Made at once: it acts on the text. (The formatting command
            // itself asks for the note first.)
            event->accept();
            return;
        }
        HeldKey waiting{std::unique_ptr<QKeyEvent>(event->clone()), nullptr};
        // A paste takes what the clipboard holds now, not what it holds
        // once the note shows (another window may have put something there).
        if (event->matches(QKeySequence::Paste)) {
            waiting.pasted = std::make_unique<QMimeData>();
            if (const auto* source = QGuiApplication::clipboard()->mimeData())
                for (const auto& format : source->formats()) waiting.pasted->setData(format, source->data(format));
        }
        held_.push_back(std::move(waiting));
        event->accept();
        return;
    }
    if (formattingKey && formattingKey(*event)) {
        event->accept();
        return;
    }
    // A jump to either end of a long note lays out the lines it lands on
    // within the budget, and the caret's line whatever it costs; the rest
    // come in slices.
    // A paste brings the caret into view at its end the same way.
    const bool jump = event->matches(QKeySequence::MoveToEndOfDocument) ||
                      event->matches(QKeySequence::SelectEndOfDocument) ||
                      event->matches(QKeySequence::MoveToStartOfDocument) ||
                      event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::Paste);
    std::optional<NoteLayout::Budget> budget;
    auto* layout = noteLayout();
    if (jump && layout) budget.emplace(*layout, jumpBudget);
    // Shift+Return would make a soft line break the body has no place for.
    const bool newLine = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (newLine && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text());
        QPlainTextEdit::keyPressEvent(&plain);
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
    budget.reset();
    if (jump && layout && layout->takePassedOver()) {
        passedOver_ = true;
        jumpedTo_ = textCursor().position();
        layOutAhead();
    }
    if (newLine && lineBroken) lineBroken();
}

// ---- The editor ----

NoteEditor::NoteEditor(NotesModel& model, Calendar calendar, QWidget* parent)
    : QWidget(parent), model_(model), calendar_(std::move(calendar)) {
    setObjectName(QStringLiteral("noteEditor"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(22, 0, 22, 22);
    auto* column = new QVBoxLayout;
    column->setSpacing(13);
    auto* holder = new QWidget;
    holder->setMaximumWidth(820);
    holder->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(0);
    outer->addWidget(holder, 1);
    outer->addStretch(0);

    // Meeting row.
    auto* meetingRow = new QHBoxLayout;
    meetingRow->setSpacing(8);
    auto* meetingLabel = plainLabel("Meeting", text::caption, PaletteToken::textSecondary);
    meetingLabel->setObjectName(QStringLiteral("noteMeetingLabel"));
    meeting_ = new QComboBox;
    meeting_->setObjectName(QStringLiteral("noteMeeting"));
    meeting_->setMaximumWidth(380);
    // Sized to its options whenever they change: today's meetings arrive
    // after the editor first shows, and a size worked out then would cut
    // their labels short.
    meeting_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Texts beside the controls wrap rather than widen a small window.
    meetingLine_ = preferOneLine(plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    meetingLine_->setObjectName(QStringLiteral("noteMeetingLine"));
    meetingRow->addWidget(meetingLabel);
    meetingRow->addWidget(meeting_);
    meetingRow->addWidget(meetingLine_, 1);
    column->addLayout(meetingRow);
    QObject::connect(meeting_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!shown_ || index < 0 || static_cast<std::size_t>(index) >= shown_->meetingOptions.size()) return;
        auto chosen = shown_->meetingOptions[static_cast<std::size_t>(index)].meeting;
        std::optional<MeetingLink> link;
        if (chosen)
            for (const auto& m : model_.state().meetings)
                if (m.eventID == chosen->eventID) {
                    link = m;
                    break;
                }
        model_.attachOpenNote(link);
    });

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    struct Tool {
        QString glyph, name, help;
        QList<QKeySequence> keys;
        bool bold, italic;
        std::function<void()> act;
    };
    const std::vector<Tool> tools{
        {QStringLiteral("B"), QStringLiteral("noteBold"), QStringLiteral("Bold (Ctrl+B)"),
         {QKeySequence(QStringLiteral("Ctrl+B"))}, true, false,
         [this] { toggleInline(InlinePresentationIntent::stronglyEmphasized); }},
        {QStringLiteral("I"), QStringLiteral("noteItalic"), QStringLiteral("Italic (Ctrl+I)"),
         {QKeySequence(QStringLiteral("Ctrl+I"))}, false, true,
         [this] { toggleInline(InlinePresentationIntent::emphasized); }},
        {QStringLiteral("H"), QStringLiteral("noteHeading"), QStringLiteral("Heading (Ctrl+Shift+H)"),
         {QKeySequence(QStringLiteral("Ctrl+Shift+H"))}, true, false,
         [this] { toggleBlock(NoteFormatting::Kind::heading); }},
        {QString::fromUtf8("\u2022\u2261"), QStringLiteral("noteBullets"), QStringLiteral("Bulleted list (Ctrl+Shift+8)"),
         {QKeySequence(QStringLiteral("Ctrl+Shift+8")), QKeySequence(QStringLiteral("Ctrl+*")),
          QKeySequence(QStringLiteral("Ctrl+Shift+*"))},
         false, false, [this] { toggleBlock(NoteFormatting::Kind::bullet); }},
        {QStringLiteral("1."), QStringLiteral("noteNumbers"), QStringLiteral("Numbered list (Ctrl+Shift+7)"),
         {QKeySequence(QStringLiteral("Ctrl+Shift+7")), QKeySequence(QStringLiteral("Ctrl+&")),
          QKeySequence(QStringLiteral("Ctrl+Shift+&"))},
         false, false, [this] { toggleBlock(NoteFormatting::Kind::numbered); }},
    };
    // Ctrl and Ctrl+Shift combinations; a layout may deliver Ctrl+Shift+8 as
    // "*" and Ctrl+Shift+7 as "&", so those keys count too.
    edit_ = new NoteTextEdit;
    edit_->formattingKey = [this](const QKeyEvent& key) {
        const auto mods = key.modifiers() & ~Qt::KeypadModifier;
        if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier))) return false;
        const bool shift = mods & Qt::ShiftModifier;
        std::function<void()> act;
        switch (key.key()) {
            case Qt::Key_B: if (!shift) act = [this] { toggleInline(InlinePresentationIntent::stronglyEmphasized); }; break;
            case Qt::Key_I: if (!shift) act = [this] { toggleInline(InlinePresentationIntent::emphasized); }; break;
            case Qt::Key_H: if (shift) act = [this] { toggleBlock(NoteFormatting::Kind::heading); }; break;
            case Qt::Key_8: if (shift) act = [this] { toggleBlock(NoteFormatting::Kind::bullet); }; break;
            case Qt::Key_Asterisk: act = [this] { toggleBlock(NoteFormatting::Kind::bullet); }; break;
            case Qt::Key_7: if (shift) act = [this] { toggleBlock(NoteFormatting::Kind::numbered); }; break;
            case Qt::Key_Ampersand: act = [this] { toggleBlock(NoteFormatting::Kind::numbered); }; break;
            default: break;
        }
        if (!act) return false;
        if (key.type() == QEvent::KeyPress) act();
        return true;
    };
    edit_->lineBroken = [this] { continueLine(); };
    int index = 0;
    for (const auto& tool : tools) {
        if (index++ == 2) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::VLine);
            separator->setFixedHeight(16);
            toolbar->addWidget(separator);
        }
        auto* button = noteToolButton(tool.glyph, tool.name, tool.help, tool.bold, tool.italic);
        QObject::connect(button, &QToolButton::clicked, this, tool.act);
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    // The text.
    edit_->setObjectName(QStringLiteral("noteText"));
    // Tall enough to write in; it takes the rest of the screen's height,
    // so a window of 560 keeps the editor and Done in view.
    edit_->setMinimumHeight(200);
    edit_->setTabStopDistance(26);  // list markers end in a tab
    edit_->setFont(views::font(text::body));
    edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 10px; padding: 6px; }")
                             .arg(css(PaletteToken::surface), css(PaletteToken::text), css(PaletteToken::hairline)));
    column->addWidget(edit_, 1);
    watchDocument();

    // Bottom row.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(13);
    done_ = new QPushButton(QStringLiteral("Done"));
    done_->setObjectName(QStringLiteral("noteDone"));
    done_->setDefault(true);
    done_->setToolTip(QStringLiteral("Save and close (Esc)"));
    auto* doneAction = new QAction(this);
    doneAction->setShortcut(QKeySequence(Qt::Key_Escape));
    doneAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(doneAction);
    auto saveAndClose = [this] { model_.saveEditing(); };
    QObject::connect(done_, &QPushButton::clicked, this, saveAndClose);
    QObject::connect(doneAction, &QAction::triggered, this, saveAndClose);
    find_ = linkButton("Find commitments", text::footnote);
    find_->setObjectName(QStringLiteral("noteFindCommitments"));
    find_->setToolTip(plainToolTip("Orvel proposes a task for anything you said you would do. It adds nothing."));
    QObject::connect(find_, &QPushButton::clicked, this, [this] { model_.findCommitments(); });
    reading_ = plainLabel("Reading\u2026", text::caption2, PaletteToken::textTertiary);
    reading_->setObjectName(QStringLiteral("noteReading"));
    saveState_ = plainLabel("", text::caption2, PaletteToken::textTertiary);
    saveState_->setObjectName(QStringLiteral("noteSaveState"));
    sensitivity_ = preferOneLine(plainLabel("", text::caption2, PaletteToken::textTertiary, QFont::Normal, true));
    sensitivity_->setObjectName(QStringLiteral("noteSensitivity"));
    bottom->addWidget(done_);
    bottom->addWidget(find_);
    bottom->addWidget(reading_);
    bottom->addStretch(1);
    bottom->addWidget(saveState_);
    bottom->addWidget(sensitivity_);
    column->addLayout(bottom);

    // The sweep banner.
    sweep_ = noteEditorCard(QStringLiteral("noteSweep"));
    auto* sweepRow = new QHBoxLayout(sweep_);
    sweepRow->setContentsMargins(13, 13, 13, 13);
    sweepRow->setSpacing(8);
    sweepIcon_ = plainLabel("", text::caption, PaletteToken::gold);
    sweepText_ = plainLabel("", text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    sweepText_->setObjectName(QStringLiteral("noteSweepText"));
    auto* dismiss = linkButton("Dismiss", text::caption2);
    dismiss->setObjectName(QStringLiteral("noteSweepDismiss"));
    QObject::connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissSweep(); });
    sweepRow->addWidget(sweepIcon_, 0, Qt::AlignTop);
    sweepRow->addWidget(sweepText_, 1);
    sweepRow->addWidget(dismiss, 0, Qt::AlignTop);
    column->addWidget(sweep_);

    edit_->openNow = [this] { openNow(); };
    subscription_ = model_.subscribe([this](const NotesState& s) { render(s); });
    render(model_.state());
    // Keys held while a long note is made ready are the open note's before
    // the model writes it to close it, to open another or to quit.
    model_.setTakeTyped(this, [this] { openNow(); });
}

NoteEditor::~NoteEditor() { model_.clearTakeTyped(this); }

// What opening a note makes before the editor shows it: the document and
// what the editor keeps of it. Made on any thread; the document is the
// maker's until it is moved to the screen thread.
struct NoteEditor::Prepared {
    std::uint64_t generation = 0;
    NoteID note{""};
    AttributedText text;  // as opened
    QTextCharFormat typing;
    std::unique_ptr<QTextDocument> document;
    bool keptLineForLine = false;
    AttributedText kept;
    std::vector<std::uint32_t> lineCharacters, lineUnits;
    long long keptUnits = 0;
    std::optional<NoteRichText::Parser> parser;
    bool parsedAsHeld = false;  // the parse gives back the model's body
};

void NoteEditor::prepare(Prepared& prepared, const std::string& body, const std::optional<NoteFormatting>& formatting,
                         const QFont& font, const QTextOption& option, qreal margin) {
    prepared.text = NoteRichText::attributed(body, formatting);
    prepared.typing =
        notedoc::charFormat(prepared.text.isEmpty() ? TextAttributes{} : prepared.text.attributes(0));
    // The note is built in a document of its own, with no undo and no
    // layout, and only then shown: replacing the shown document's content
    // made Qt go over every line of it as it went in. The view lays the lines
    // out as it shows them. The open is not an edit, so there is nothing to
    // undo.
    auto document = std::make_unique<NoteTextDocument>();
    document->setDefaultFont(font);
    document->setDefaultTextOption(option);
    document->setDocumentMargin(margin);
    document->setUndoRedoEnabled(false);
    notedoc::load(*document, prepared.text);
    document->setUndoRedoEnabled(true);
    prepared.keptLineForLine = keepLoaded(*document, prepared.text, prepared);
    // What the model holds, as a parse of the opened text gives it back:
    // the first change is read against it.
    if (prepared.parser && prepared.parser->parsed().body == body) {
        prepared.parser->takeKept();
        prepared.parsedAsHeld = true;
    }
    prepared.document = std::move(document);
}

void NoteEditor::loadNote() {
    const auto& note = model_.state().editing;
    if (!note) return;
    opening_ = note->id;
    // A long note is made ready off the screen thread (a 2 MB note took a
    // quarter of a second of it, a 10 MB note well over one); the keys
    // typed meanwhile are held and land in it once it shows. Anything that
    // needs the text before then makes it at once (`openNow`).
    if (note->body.size() < openOffScreenFrom) return openNow();
    const auto generation = ++openGeneration_;
    const auto* shown = edit_->document();
    edit_->holdKeys();
    auto body = std::make_shared<const std::string>(note->body);
    auto job = [guard = QPointer<NoteEditor>(this), generation, id = note->id, body, formatting = note->formatting,
                font = shown->defaultFont(), option = shown->defaultTextOption(), margin = shown->documentMargin(),
                screen = QThread::currentThread()]() mutable {
        auto prepared = std::make_shared<Prepared>();
        prepared->generation = generation;
        prepared->note = id;
        try {
            prepare(*prepared, *body, formatting, font, option, margin);
        } catch (...) {
            // Made on the screen thread instead, where a failure shows as
            // any open's does.
            prepared.reset();
        }
        auto* app = QCoreApplication::instance();
        if (!app) return;  // the app is gone; the document is freed here, where it lives
        if (prepared) prepared->document->moveToThread(screen);
        QMetaObject::invokeMethod(
            app,
            [guard, generation, prepared] {
                // A note opened in its place, or made at once meanwhile:
                // this one is dropped (its document freed here, where it lives).
                if (!guard || !guard->opening_ || guard->openGeneration_ != generation) return;
                if (prepared)
                    guard->install(std::move(*prepared));
                else
                    guard->openNow();
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start(std::move(job));
}

void NoteEditor::openNow() {
    if (!opening_ || !model_.state().editing || !(model_.state().editing->id == *opening_)) return;
    const auto& note = *model_.state().editing;
    const auto* shown = edit_->document();
    Prepared prepared;
    prepared.generation = ++openGeneration_;
    prepared.note = note.id;
    prepare(prepared, note.body, note.formatting, shown->defaultFont(), shown->defaultTextOption(),
            shown->documentMargin());
    install(std::move(prepared));
}

void NoteEditor::install(Prepared prepared) {
    loading_ = true;
    auto* fresh = prepared.document.release();
    fresh->setParent(edit_);
    auto* layout = new NoteLayout(fresh);
    // Once shown, the caret's line is the view's; until then, the first.
    layout->followCaret([edit = edit_, fresh] { return edit->document() == fresh ? edit->textCursor().blockNumber() : 0; });
    fresh->setDocumentLayout(layout);
    // Showing the note, the scroll bar coming and going, and the caret put
    // at its start each ask for lines (the first page, the last, to work out
    // the scroll range): they share one budget, the rest come in slices.
    NoteLayout::Budget budget(*layout, showBudget);
    auto* old = edit_->document();
    // A note longer than the view shows the scroll bar, and the view made
    // narrower by it would lay the first lines out a second time. The bar
    // shows before the note does and stays only if the note needs it (a
    // short note's lines are laid out again, which costs next to nothing).
    auto* bar = edit_->verticalScrollBar();
    const bool barFirst = edit_->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !bar->isVisibleTo(edit_);
    if (barFirst) edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->showDocument(fresh);
    if (barFirst) edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    watchDocument();
    old->disconnect(this);
    old->deleteLater();
    // The baseline is what the document holds now, so the load is never an
    // edit; a load Qt did not keep line for line counts as a whole read.
    wholeReads_ = 0;
    if (prepared.keptLineForLine) {
        kept_ = std::move(prepared.kept);
        lineCharacters_ = std::move(prepared.lineCharacters);
        lineUnits_ = std::move(prepared.lineUnits);
        keptUnits_ = prepared.keptUnits;
        parser_ = std::move(prepared.parser);
        stale_ = false;
        opened_ = std::move(prepared.text);
    } else {
        readWhole();
        opened_ = kept_;
    }
    changed_ = false;
    forwarded_ = 0;
    loaded_ = prepared.note;
    opening_.reset();
    edit_->moveCaret(0);
    edit_->setCurrentCharFormat(prepared.typing);
    loading_ = false;
    if (caretToRestore_) edit_->moveCaret(*std::exchange(caretToRestore_, std::nullopt));
    // The keys typed while it was made ready, in order.
    edit_->takeHeldKeys();
}

void NoteEditor::restoreCaret(int position) {
    if (opening_)
        caretToRestore_ = position;
    else
        edit_->moveCaret(position);
}

void NoteEditor::watchDocument() {
    QObject::connect(edit_->document(), &QTextDocument::contentsChange, this,
                     [this](int position, int removed, int added) { takeChange(position, removed, added); });
    QObject::connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] { forward(); });
}

void NoteEditor::forward() {
    if (loading_ || !loaded_) return;
    // A notice of a change without the change itself: read it all.
    if (!changed_) stale_ = true;
    changed_ = false;
    const auto& text = current();
    // The bytes kept are counted from the body last handed over, or the
    // opened one; both are what the model holds.
    const auto kept = parser_->takeKept();
    if (forwarded_ == 0 && text == opened_) return;
    ++forwarded_;
    const auto& parsed = parser_->parsed();
    model_.edited(parsed.body, parsed.formatting, kept);
}

void NoteEditor::readWhole() {
    const auto& document = *edit_->document();
    lineCharacters_.clear();
    kept_ = notedoc::readBlocks(document.begin(), document.lastBlock(), &lineCharacters_);
    roomToType(kept_);
    lineUnits_.clear();
    lineUnits_.reserve(lineCharacters_.size());
    for (auto block = document.begin(); block.isValid(); block = block.next())
        lineUnits_.push_back(static_cast<std::uint32_t>(block.length()));
    keptUnits_ = document.characterCount();
    parser_.emplace(kept_);
    stale_ = false;
    ++wholeReads_;
}

bool NoteEditor::keepLoaded(const QTextDocument& document, const AttributedText& text, Prepared& into) {
    // Each line's characters, its ending included, and the document
    // positions it should take: a line ending is one block separator, any
    // other character its UTF-16 length.
    std::vector<std::uint32_t> lineCharacters, expectedUnits;
    lineCharacters.reserve(static_cast<std::size_t>(document.blockCount()));
    expectedUnits.reserve(static_cast<std::size_t>(document.blockCount()));
    std::uint32_t characters = 0, units = 0;
    for (std::size_t i = 0, n = text.length(); i < n; ++i) {
        const auto character = text.character(i);
        ++characters;
        if (character == "\n" || character == "\r\n" || character == "\r" || character == "\u2028" ||
            character == "\u2029") {
            lineCharacters.push_back(characters);
            expectedUnits.push_back(units + 1);
            characters = units = 0;
            continue;
        }
        for (const char c : character) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte & 0xC0) != 0x80) ++units;  // a lead byte begins a scalar
            if (byte >= 0xF0) ++units;            // beyond the BMP: a surrogate pair
        }
    }
    lineCharacters.push_back(characters);
    expectedUnits.push_back(units + 1);  // the document's last separator
    // The document must hold the lines as the text has them; anything Qt
    // made of the text otherwise is read back instead.
    if (static_cast<std::size_t>(document.blockCount()) != lineCharacters.size()) return false;
    std::vector<std::uint32_t> lineUnits;
    lineUnits.reserve(lineCharacters.size());
    std::size_t line = 0;
    for (auto block = document.begin(); block.isValid(); block = block.next(), ++line) {
        if (line >= expectedUnits.size() || static_cast<std::uint32_t>(block.length()) != expectedUnits[line])
            return false;
        lineUnits.push_back(expectedUnits[line]);
    }
    into.kept = text;
    roomToType(into.kept);
    into.lineCharacters = std::move(lineCharacters);
    into.lineUnits = std::move(lineUnits);
    into.keptUnits = document.characterCount();
    into.parser.emplace(into.kept);
    return true;
}

void NoteEditor::roomToType(AttributedText& kept) {
    // A copy of exactly the note's size would be copied again, whole, by
    // the first keystroke; an eighth more lets typing and most pastes edit
    // it where it lies.
    kept.reserveMore(kept.utf8().size() / 8 + 4096, kept.length() / 8 + 4096);
}

const AttributedText& NoteEditor::current() {
    if (stale_ || !parser_) readWhole();
    return kept_;
}

std::size_t NoteEditor::lineStart(int block) const {
    const auto end = std::min(static_cast<std::size_t>(std::max(block, 0)), lineCharacters_.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < end; ++i) at += lineCharacters_[i];
    return at;
}

void NoteEditor::takeChange(int position, int removed, int added) {
    changed_ = true;
    if (loading_ || !loaded_ || stale_ || !parser_) {
        stale_ = true;
        return;
    }
    const auto& document = *edit_->document();
    const auto total = document.characterCount();
    const auto blocks = static_cast<long long>(document.blockCount());
    const auto keptBlocks = static_cast<long long>(lineUnits_.size());
    // Lengths that do not add up: Qt reported more or less than it did.
    if (position < 0 || removed < 0 || added < 0 || total != keptUnits_ - removed + added) {
        stale_ = true;
        return;
    }
    const auto first = document.findBlock(position);
    const auto last = document.findBlock(std::min(position + added, total - 1));
    if (!first.isValid() || !last.isValid()) {
        stale_ = true;
        return;
    }
    // The lines after the change are the same lines as before it, so the
    // old lines it replaced run up to as many lines from the end.
    const long long from = first.blockNumber(), to = last.blockNumber();
    const long long keptTo = keptBlocks - (blocks - to);
    if (to < from || keptTo < from || keptTo >= keptBlocks) {
        stale_ = true;
        return;
    }
    long long unitsBefore = 0, units = 0;
    std::size_t at = 0, characters = 0;
    for (long long i = 0; i < from; ++i) {
        unitsBefore += lineUnits_[static_cast<std::size_t>(i)];
        at += lineCharacters_[static_cast<std::size_t>(i)];
    }
    for (auto i = from; i <= keptTo; ++i) {
        units += lineUnits_[static_cast<std::size_t>(i)];
        characters += lineCharacters_[static_cast<std::size_t>(i)];
    }
    const long long newUnits = last.position() + last.length() - first.position();
    if (unitsBefore != first.position() || first.position() + units < position + removed ||
        newUnits - units != added - removed) {
        stale_ = true;
        return;
    }
    std::vector<std::uint32_t> lineCharacters;
    const auto lines = notedoc::readBlocks(first, last, &lineCharacters);
    if (static_cast<long long>(lineCharacters.size()) != to - from + 1) {
        stale_ = true;
        return;
    }
    std::vector<std::uint32_t> lineUnits;
    lineUnits.reserve(lineCharacters.size());
    for (auto block = first;; block = block.next()) {
        lineUnits.push_back(static_cast<std::uint32_t>(block.length()));
        if (block == last) break;
    }
    kept_.replace(at, characters, lines);
    // The line tables keep room to type on after a paste of many lines.
    const auto lineCount = lineCharacters_.size() - static_cast<std::size_t>(keptTo + 1 - from) + lineCharacters.size();
    memory::makeRoom(lineCharacters_, lineCount);
    memory::makeRoom(lineUnits_, lineCount);
    lineCharacters_.erase(lineCharacters_.begin() + from, lineCharacters_.begin() + keptTo + 1);
    lineCharacters_.insert(lineCharacters_.begin() + from, lineCharacters.begin(), lineCharacters.end());
    lineUnits_.erase(lineUnits_.begin() + from, lineUnits_.begin() + keptTo + 1);
    lineUnits_.insert(lineUnits_.begin() + from, lineUnits.begin(), lineUnits.end());
    keptUnits_ = total;
    parser_->update(kept_, at, characters);
}

void NoteEditor::showText(const AttributedText& text, std::size_t from, std::size_t to) {
    notedoc::load(*edit_->document(), text);
    QTextCursor cursor(edit_->document());
    cursor.setPosition(notedoc::positionOf(text, from));
    cursor.setPosition(notedoc::positionOf(text, to), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
}

void NoteEditor::toggleInline(std::uint32_t member) {
    openNow();
    auto cursor = edit_->textCursor();
    if (!cursor.hasSelection()) {
        // An insertion point changes only what is typed next.
        auto attributes = notedoc::attributesOf(edit_->currentCharFormat());
        attributes.inlinePresentationIntent ^= member;
        edit_->setCurrentCharFormat(notedoc::charFormat(attributes));
        return;
    }
    auto text = current();
    const auto from = notedoc::offsetOf(text, cursor.selectionStart());
    const auto to = notedoc::offsetOf(text, cursor.selectionEnd());
    // Line breaks show no formatting, so they do not count.
    bool removing = false, sawCharacter = false;
    for (auto i = from; i < to; ++i) {
        if (text.character(i) == "\n") continue;
        if (!sawCharacter) removing = true;
        sawCharacter = true;
        if (!(text.attributes(i).inlinePresentationIntent & member)) removing = false;
    }
    for (auto i = from; i < to; ++i) {
        const auto bits = text.attributes(i).inlinePresentationIntent;
        text.setInlinePresentationIntent(i, 1, removing ? (bits & ~member) : (bits | member));
    }
    const bool forwards = cursor.position() >= cursor.anchor();
    showText(text, forwards ? from : to, forwards ? to : from);
}

void NoteEditor::toggleBlock(NoteFormatting::Kind kind) {
    openNow();
    auto cursor = edit_->textCursor();
    if (kind == NoteFormatting::Kind::heading && !cursor.hasSelection() && cursor.block().length() <= 1) {
        // An empty line has no characters to carry the kind: it becomes
        // what is typed next.
        auto attributes = notedoc::attributesOf(edit_->currentCharFormat());
        if (attributes.noteBlock == kind)
            attributes.noteBlock.reset();
        else
            attributes.noteBlock = kind;
        const auto format = notedoc::charFormat(attributes);
        cursor.setBlockCharFormat(format);
        edit_->setTextCursor(cursor);
        edit_->setCurrentCharFormat(format);
        return;
    }
    auto text = current();
    const auto from = notedoc::offsetOf(text, cursor.selectionStart());
    const auto to = notedoc::offsetOf(text, cursor.selectionEnd());
    const auto anchor = notePlaceOf(text, notedoc::offsetOf(text, cursor.anchor()));
    const auto position = notePlaceOf(text, notedoc::offsetOf(text, cursor.position()));
    NoteRichText::setBlock(kind, from, to, text);
    showText(text, noteOffsetOfPlace(text, anchor), noteOffsetOfPlace(text, position));
}

void NoteEditor::continueLine() {
    auto cursor = edit_->textCursor();
    const auto block = cursor.block();
    const auto previous = block.previous();
    if (!previous.isValid() || cursor.hasSelection()) return;
    const auto& text = current();
    const auto previousStart = lineStart(previous.blockNumber());
    const auto marker = noteMarkerLength(text, previousStart);
    const auto kind = previousStart < text.length() ? text.attributes(previousStart).noteBlock : std::nullopt;
    if (kind == NoteFormatting::Kind::heading) {
        auto attributes = notedoc::attributesOf(edit_->currentCharFormat());
        attributes.noteBlock.reset();
        const auto format = notedoc::charFormat(attributes);
        if (block.length() <= 1) cursor.setBlockCharFormat(format);
        edit_->setCurrentCharFormat(format);
        return;
    }
    if (marker == 0 || !kind) return;
    if (previous.length() - 1 == static_cast<int>(marker)) {
        // Return on an empty item: the line break goes and the list ends there.
        cursor.deletePreviousChar();
        edit_->setTextCursor(cursor);
        toggleBlock(*kind);
        return;
    }
    toggleBlock(*kind);
}

void NoteEditor::render(const NotesState& state) {
    if (state.editing && !(loaded_ && *loaded_ == state.editing->id) && !(opening_ && *opening_ == state.editing->id))
        loadNote();
    auto content = presentNoteEditor(state, calendar_);
    if (shown_ && *shown_ == content) return;

    const bool picker = !content.meetingOptions.empty();
    meeting_->setVisible(picker);
    findChild<QLabel*>(QStringLiteral("noteMeetingLabel"))->setVisible(picker);
    meetingLine_->setVisible(!picker);
    if (picker) {
        const QSignalBlocker block(meeting_);
        meeting_->clear();
        for (const auto& option : content.meetingOptions) meeting_->addItem(QString::fromStdString(option.label));
        meeting_->setCurrentIndex(content.selectedMeeting ? static_cast<int>(*content.selectedMeeting) : -1);
    } else {
        meetingLine_->setText(QString::fromStdString(content.meetingLine));
    }
    find_->setEnabled(content.canFindCommitments);
    reading_->setVisible(content.isReading);
    saveState_->setText(content.saveFailed
                            ? symbolGlyph("exclamationmark.triangle") + QStringLiteral(" ") +
                                  QString::fromStdString(content.saveState)
                            : QString::fromStdString(content.saveState));
    saveState_->setStyleSheet(QStringLiteral("color: %1;").arg(
        css(content.saveFailed ? PaletteToken::alarm : PaletteToken::textTertiary)));
    sensitivity_->setText(QString::fromStdString(content.sensitivityLine));
    sweep_->setVisible(content.banner.has_value());
    if (content.banner) {
        sweepIcon_->setText(symbolGlyph(content.banner->symbol));
        sweepIcon_->setProperty("symbol", QString::fromStdString(content.banner->symbol));
        sweepText_->setText(QString::fromStdString(content.banner->sentence));
    }
    shown_ = std::move(content);
}

}  // namespace orvel::views
