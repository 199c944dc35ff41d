/*
 * Lays out a page for asking questions and keeps it in step with two sources of change. Edits go
 * from the widgets to the ask model, whose notifications come back through render; that updates
 * the controls and lets renderAnswer rebuild the area below them. Navigator notifications go
 * through followFocus, which takes over a memory to show and draws its card. The holders for card
 * and answer stay in place while their contents are replaced, and streamingText_ points to a label
 * inside them, so it must be reset before they are cleared.
 */
#include "OrvelUI/Knowledge/Views/KnowledgeView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvelUI/Knowledge/Views/ContextPanelView.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A range from 0 to 0 puts QProgressBar into its busy state, which moves without showing a value.
QWidget* spinner() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    return bar;
}

// Selecting by object name keeps the background and corners off the labels inside, since QLabel
// derives from QFrame.
QFrame* surfacePanel(const QString& name, PaletteToken fill = PaletteToken::surface, double opacity = 1) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                             .arg(name, css(fill, opacity)));
    return frame;
}

// The summary is shown each time; the recovery advice and the kept question appear only when the
// state has them. The texts take the stretch, so the icon keeps its own width at the top left.
QWidget* failurePanel(const FailurePanelState& f) {
    auto* panel = surfacePanel(QStringLiteral("knowledgeFailure"), PaletteToken::caution, 0.1);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(13, 13, 13, 13);
    row->setSpacing(8);
    auto* icon = plainLabel("", text::callout, f.iconColor);
    icon->setText(symbolGlyph("exclamationmark.triangle.fill"));
    // The label's text is only a glyph, so the symbol's name is kept as a property.
    icon->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* summary = plainLabel(f.summary, text::callout, PaletteToken::text, QFont::Medium, true);
    summary->setObjectName(QStringLiteral("knowledgeFailureSummary"));
    texts->addWidget(summary);
    if (f.recovery) {
        auto* recovery = plainLabel(*f.recovery, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
        recovery->setObjectName(QStringLiteral("knowledgeFailureRecovery"));
        texts->addWidget(recovery);
    }
    if (f.keptQuestion) {
        auto* kept = plainLabel(*f.keptQuestion, text::footnote, PaletteToken::textTertiary, QFont::Normal, true);
        kept->setObjectName(QStringLiteral("knowledgeKeptQuestion"));
        texts->addWidget(kept);
    }
    row->addLayout(texts, 1);
    return panel;
}

// Used for streaming, complete and interrupted answers alike, so the text can be selected with the
// mouse in each of them.
QLabel* answerText(const std::string& text) {
    auto* label = plainLabel(text, text::body, PaletteToken::text, QFont::Normal, true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setObjectName(QStringLiteral("knowledgeAnswerText"));
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairlineStrong)));
    return line;
}

// The question field: Return asks, Shift+Return breaks the line; it grows
// from one line to four.
class QuestionField final : public QPlainTextEdit {
public:
    explicit QuestionField(std::function<void()> submit) : submit_(std::move(submit)) {
        // Tab moves on to the next control instead of putting a tab character into the question.
        setTabChangesFocus(true);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
        fitHeight();
    }

protected:
    // Return without a modifier is used up here, so no line break enters the text. With Shift it
    // falls through to the base class, which inserts one.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier) {
            submit_();
            return;
        }
        if (enter && event->modifiers() & Qt::ControlModifier) {
            event->ignore();  // the page's Ctrl+Return
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    void fitHeight() {
        // For a QPlainTextEdit the document's height counts lines, not pixels. Seven lines are
        // held at 4 and the field scrolls; an empty one still gets 1. With a line spacing of 20
        // and a document margin of 4, two lines come to 40 + 8 + 4 = 52 pixels.
        const int lines = std::clamp(static_cast<int>(document()->size().height()), 1, 4);
        const QFontMetrics m(font());
        setFixedHeight(lines * m.lineSpacing() + 2 * static_cast<int>(document()->documentMargin()) + 4);
    }
    std::function<void()> submit_;
};

}  // namespace

// Builds the widgets first, then the shortcuts, then subscribes and draws. render and followFocus
// use the members set here without checking them, so both subscriptions have to stay below the
// last widget.
KnowledgeView::KnowledgeView(Wiring wiring, QWidget* parent) : QWidget(parent), w_(std::move(wiring)) {
    setObjectName(QStringLiteral("knowledgeView"));
    const KnowledgeHeader header;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(22, 22, 22, 22);
    auto* holder = new QWidget;
    holder->setMaximumWidth(820);
    // The stretches have factor 0, so the column takes the width first. Once it reaches its limit
    // of 820 they share the rest, which keeps the column in the middle of a wide window.
    pageRow->addStretch(0);
    pageRow->addWidget(holder, 1, Qt::AlignTop);
    pageRow->addStretch(0);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    titles->addWidget(plainLabel(header.title, 20, PaletteToken::text, QFont::DemiBold));
    titles->addWidget(plainLabel(header.subtitle, text::title3, PaletteToken::textSecondary, QFont::Normal, true));
    top->addLayout(titles, 1);
    auto* add = new QPushButton(QStringLiteral("+  ") + q(header.addButton));
    add->setObjectName(QStringLiteral("knowledgeAdd"));
    add->setProperty("symbol", QStringLiteral("plus"));
    add->setToolTip(plainToolTip(header.addHelp));
    connect(add, &QPushButton::clicked, this, [this] { openSheet(); });
    top->addWidget(add, 0, Qt::AlignTop);
    column->addLayout(top);

    cardHolder_ = new QVBoxLayout;
    column->addLayout(cardHolder_);

    auto* questionPanel = surfacePanel(QStringLiteral("knowledgeQuestionPanel"));
    auto* qp = new QVBoxLayout(questionPanel);
    qp->setContentsMargins(13, 13, 13, 13);
    qp->setSpacing(8);
    question_ = new QuestionField([this] { askNow(); });
    question_->setObjectName(QStringLiteral("knowledgeQuestion"));
    question_->setPlaceholderText(q(header.questionPlaceholder));
    question_->setAccessibleName(QStringLiteral("Ask a question"));
    question_->setFont(views::font(text::title3));
    question_->setFrameShape(QFrame::NoFrame);
    question_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Each edit goes straight to the model. If that brings a notification back, render finds the
    // same text in the field and leaves it alone, which ends the round trip.
    connect(question_, &QPlainTextEdit::textChanged, this,
            [this] { w_.ask.setQuestion(question_->toPlainText().toStdString()); });
    qp->addWidget(question_);
    qp->addWidget(divider());
    auto* controls = new QHBoxLayout;
    narrative_ = new QCheckBox(q(header.narrative));
    narrative_->setObjectName(QStringLiteral("knowledgeNarrative"));
    narrative_->setFont(views::font(text::callout));
    narrative_->setToolTip(plainToolTip(header.narrativeHelp));
    connect(narrative_, &QCheckBox::toggled, this, [this](bool on) { w_.ask.setIncludeNarrative(on); });
    controls->addWidget(narrative_);
    controls->addStretch(1);
    spinner_ = spinner();
    spinner_->setObjectName(QStringLiteral("knowledgeSpinner"));
    controls->addWidget(spinner_);
    askButton_ = new QPushButton(q(header.askButton));
    askButton_->setObjectName(QStringLiteral("knowledgeAsk"));
    askButton_->setToolTip(plainToolTip(header.askHelp));
    askButton_->setDefault(true);
    connect(askButton_, &QPushButton::clicked, this, [this] { askNow(); });
    controls->addWidget(askButton_);
    qp->addLayout(controls);
    column->addWidget(questionPanel);

    answerHolder_ = new QVBoxLayout;
    column->addLayout(answerHolder_);
    column->addStretch(1);

    // Shortcuts of this page only. Ctrl+N works while the page shows,
    // wherever the focus is in its window (the sidebar that opened it, say).
    auto* addShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    addShortcut->setContext(Qt::WindowShortcut);
    connect(addShortcut, &QShortcut::activated, this, [this] { openSheet(); });
    // Qt has separate key codes for the main Return key and the Enter key of the keypad, so each
    // needs its own shortcut.
    for (const auto* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* askShortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        // Works only while the focus is inside this page, unlike Ctrl+N above.
        askShortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(askShortcut, &QShortcut::activated, this, [this] {
            // A shortcut does not pass through the button, so a disabled button would not hold it
            // back. The same askEnabled test that sets the button is made here instead.
            if (askEnabled(w_.ask.state())) askNow();
        });
    }

    askSubscription_ = w_.ask.subscribe([this](const AskState& s) { render(s); });
    // A hidden page must not react, because followFocus clears the focus it takes and would use up
    // a request meant for the page on show.
    navigatorSubscription_ = w_.navigator.subscribe([this](const NavigatorState&) {
        if (!isHidden()) followFocus();  // a screen taken off the window is hidden first
    });
    render(w_.ask.state());
    // Picks up a focus that was set before this page existed and could subscribe.
    followFocus();
}

// Takes no arguments because the question and the narrative choice already reached the model with
// each change.
void KnowledgeView::askNow() { w_.ask.ask(); }

// The capture is reset before the sheet is presented, so the sheet does not open on the state of
// an earlier one. Without a presentSheet in the wiring only the reset happens.
void KnowledgeView::openSheet() {
    w_.capture.reset();
    if (w_.presentSheet) w_.presentSheet(window());
}

// Takes up only ShowMemory; another kind of focus is left uncleared for whoever handles it.
void KnowledgeView::followFocus() {
    const auto& focus = w_.navigator.focus();
    if (!focus) return;
    if (const auto* memory = focus->as<OrvelFocus::ShowMemory>()) {
        // The record is copied into found_ before clearFocus, since memory points into the focus
        // being cleared. If clearing sends a notification, followFocus runs again and stops at the
        // empty focus.
        found_ = memory->record;
        w_.navigator.clearFocus();
        renderCard();
    }
}

// Clears first and draws after, so an empty found_ simply leaves no card. Dismiss relies on this:
// it resets found_ and calls the method again.
void KnowledgeView::renderCard() {
    clearLayout(cardHolder_);
    if (!found_) return;
    const auto card = presentMemoryCard(*found_, w_.offices, w_.calendar);
    auto* frame = views::card(nullptr, PaletteToken::gold);
    frame->setObjectName(QStringLiteral("knowledgeMemoryCard"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(13, 13, 13, 13);
    inner->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(chip(card.kind));
    auto* title = plainLabel(card.title, text::body, PaletteToken::text, QFont::DemiBold);
    title->setObjectName(QStringLiteral("knowledgeMemoryTitle"));
    top->addWidget(title);
    top->addStretch(1);
    auto* dismiss = linkButton("Dismiss", text::caption);
    dismiss->setObjectName(QStringLiteral("knowledgeMemoryDismiss"));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        found_.reset();
        renderCard();
    });
    top->addWidget(dismiss);
    inner->addLayout(top);
    inner->addWidget(plainLabel(card.text, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    for (const auto& part : card.footer) footer->addWidget(plainLabel(part, text::caption2, PaletteToken::textTertiary));
    for (const auto& c : card.chips) footer->addWidget(chip(c));
    footer->addStretch(1);
    inner->addLayout(footer);
    cardHolder_->addWidget(frame);
}

void KnowledgeView::render(const AskState& state) {
    // setPlainText would send the caret to the start and drop the undo history, so it runs only
    // when the model's text differs from the field's. While the owner types the two are equal.
    if (question_->toPlainText().toStdString() != state.question) {
        // Blocks textChanged so that a text coming from the model is not sent back to it as an
        // edit. The checkbox below is handled the same way.
        QSignalBlocker block(question_);
        question_->setPlainText(q(state.question));
    }
    if (narrative_->isChecked() != state.includeNarrative) {
        QSignalBlocker block(narrative_);
        narrative_->setChecked(state.includeNarrative);
    }
    spinner_->setVisible(state.isBusy());
    askButton_->setEnabled(askEnabled(state));
    renderAnswer(state);
}

// Takes one of two ways: while an answer streams in, only the label's text is replaced; otherwise
// the whole area is cleared and rebuilt for the current block. The short way needs a label from an
// earlier pass, streaming before and after, and the same chips, because the chips are drawn only
// in a rebuild.
void KnowledgeView::renderAnswer(const AskState& state) {
    using B = AnswerAreaState::Block;
    auto next = presentAnswerArea(state);
    // A new piece of text only changes the text on show.
    if (rendered_ && streamingText_ && next.block == B::streaming && shown_.block == B::streaming &&
        next.chips == shown_.chips) {
        streamingText_->setText(q(next.text));
        shown_ = std::move(next);
        return;
    }
    rendered_ = true;
    // Moved before the building starts, because the helpers and the switch below read shown_ and
    // no longer next.
    shown_ = std::move(next);
    // The label it points to goes with the clearing below. Only the streaming case sets it again,
    // so in the other blocks it stays null and the short way above is closed.
    streamingText_ = nullptr;
    clearLayout(answerHolder_);

    // Shared by the three blocks that show answer text. An empty latency leaves out its label,
    // which is how the streaming and interrupted cases call it.
    auto headerRow = [&](bool arriving, const std::string& latency) {
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        for (const auto& c : shown_.chips) row->addWidget(chip(c));
        row->addStretch(1);
        if (arriving) {
            row->addWidget(spinner());
            row->addWidget(plainLabel("Still arriving", text::caption, PaletteToken::textTertiary));
        }
        if (!latency.empty()) {
            auto* l = plainLabel(latency, text::caption, PaletteToken::textTertiary);
            l->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption)));
            l->setObjectName(QStringLiteral("knowledgeLatency"));
            row->addWidget(l);
        }
        return row;
    };
    // Adds the panel to the page itself and returns only its inner layout, so a caller fills that
    // layout and must not add the panel again.
    auto answerPanel = [&] {
        auto* panel = surfacePanel(QStringLiteral("knowledgeAnswer"));
        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(13, 13, 13, 13);
        inner->setSpacing(13);
        answerHolder_->addWidget(panel);
        return inner;
    };

    switch (shown_.block) {
        case B::drawOn: {
            auto* panel = surfacePanel(QStringLiteral("knowledgeDrawOn"));
            auto* inner = new QVBoxLayout(panel);
            inner->setContentsMargins(13, 13, 13, 13);
            inner->setSpacing(8);
            inner->addWidget(plainLabel(shown_.drawOn.heading, text::body, PaletteToken::text, QFont::DemiBold));
            for (const auto& line : shown_.drawOn.lines)
                inner->addWidget(symbolLine(line.symbol, line.text, PaletteToken::textSecondary, text::callout,
                                            QFont::Normal, true));
            inner->addSpacing(5);
            inner->addWidget(
                plainLabel(shown_.drawOn.footnote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
            answerHolder_->addWidget(panel);
            break;
        }
        // Has no panel around it, only a row with its own margins of 13, which lines its contents
        // up with those of the panels.
        case B::progress: {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(13, 13, 13, 13);
            row->setSpacing(8);
            row->addWidget(spinner());
            auto* label = plainLabel(shown_.progressText, text::callout, PaletteToken::textSecondary);
            label->setObjectName(QStringLiteral("knowledgeProgress"));
            row->addWidget(label);
            row->addStretch(1);
            answerHolder_->addLayout(row);
            break;
        }
        case B::streaming: {
            auto* inner = answerPanel();
            inner->addLayout(headerRow(true, ""));
            // Remembered so that the next piece of text can go straight into this label without a
            // rebuild.
            streamingText_ = answerText(shown_.text);
            inner->addWidget(streamingText_);
            break;
        }
        case B::answered: {
            auto* inner = answerPanel();
            inner->addLayout(headerRow(false, shown_.latency));
            inner->addWidget(answerText(shown_.text));
            inner->addWidget(divider());
            // The choice lives in showContext_, outside the widgets, so it survives the rebuild
            // that a click sets off. Button text and symbol are taken from it anew each time.
            const auto label = contextButton(showContext_);
            auto* toggle = linkButton("", text::callout);
            toggle->setText(symbolGlyph(label.symbol) + QStringLiteral("  ") + q(label.text));
            toggle->setProperty("symbol", q(label.symbol));
            toggle->setObjectName(QStringLiteral("knowledgeContextToggle"));
            connect(toggle, &QPushButton::clicked, this, [this] {
                showContext_ = !showContext_;
                // Forces the full rebuild, as the context panel comes or goes only there.
                rendered_ = false;
                // Asks the model for its state again. The state parameter is a reference that may
                // no longer be valid when the click comes, so the lambda captures only this.
                renderAnswer(w_.ask.state());
            });
            inner->addWidget(toggle, 0, Qt::AlignLeft);
            if (showContext_ && state.answer)
                inner->addWidget(contextPanel(presentContextPanel(state.answer->context, w_.calendar)));
            break;
        }
        // Keeps the text that had arrived and puts the failure below it, while the failed case
        // shows the failure alone.
        case B::interrupted: {
            auto* inner = answerPanel();
            inner->addLayout(headerRow(false, ""));
            inner->addWidget(answerText(shown_.text));
            inner->addWidget(divider());
            if (shown_.failure) inner->addWidget(failurePanel(*shown_.failure));
            break;
        }
        case B::failed:
            if (shown_.failure) answerHolder_->addWidget(failurePanel(*shown_.failure));
            break;
    }
}

}  // namespace orvel::views
