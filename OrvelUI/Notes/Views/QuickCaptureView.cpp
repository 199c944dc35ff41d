/*
 * Draws the capture sheet and keeps its text box in step with the capture model. Typing goes to
 * the model through setText, and each state the model publishes comes back through render, which
 * touches the text box or the lines around it only where something differs. The Keep button, the
 * window shortcut and the key filter on the text box end in keep(), which saves through the model
 * and closes the sheet if the capture was kept. The words live in the model, so the sheet refills
 * its box from there when it is built or shown.
 */
#include "OrvelUI/Notes/Views/QuickCaptureView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

QuickCaptureView::QuickCaptureView(QuickCaptureModel& model, std::shared_ptr<const Clock> clock,
                                   std::function<void()> onSaved, QWidget* parent)
    : QDialog(parent), model_(model), clock_(std::move(clock)), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("quickCapture"));
    setWindowTitle(QStringLiteral("Capture"));
    setMinimumWidth(420);
    setAutoFillBackground(true);
    auto pal = palette();
    pal.setColor(QPalette::Window, color(PaletteToken::surfaceRaised));
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(eyebrow("Capture"));
    header->addStretch(1);
    kept_ = plainLabel("", text::caption, PaletteToken::vital);
    kept_->setObjectName(QStringLiteral("captureKept"));
    header->addWidget(kept_);
    column->addLayout(header);

    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("captureText"));
    text_->setMinimumHeight(110);
    text_->setFont(views::font(text::body));
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; "
                                        "border-radius: 10px; padding: 5px; }")
                             .arg(css(PaletteToken::surface), css(PaletteToken::text)));
    // Filled before textChanged is connected, so the first fill is not sent back to the model as
    // if it had been typed.
    text_->setPlainText(QString::fromStdString(model_.state().text));
    QObject::connect(text_, &QPlainTextEdit::textChanged, this,
                     [this] { model_.setText(text_->toPlainText().toStdString()); });
    column->addWidget(text_, 1);
    text_->installEventFilter(this);

    failure_ = new QVBoxLayout;
    failure_->setSpacing(2);
    column->addLayout(failure_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(13);
    // Set once here; render does not touch the hint again.
    auto* hint = plainLabel(presentQuickCapture(model_.state()).hint, text::caption2, PaletteToken::textTertiary);
    hint->setObjectName(QStringLiteral("captureHint"));
    footer->addWidget(hint);
    footer->addStretch(1);
    auto* close = linkButton("Close", text::footnote);
    close->setObjectName(QStringLiteral("captureClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return pressed outside
    // the text box could then set one off. Keep is switched off the same way below.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, this, [this] { reject(); });  // Esc rejects too
    keep_ = new QPushButton(QStringLiteral("Keep"));
    keep_->setObjectName(QStringLiteral("captureKeep"));
    keep_->setAutoDefault(false);
    keep_->setToolTip(QStringLiteral("Keep this as a note (Ctrl+Return)"));
    QObject::connect(keep_, &QPushButton::clicked, this, [this] { keep(); });
    auto* keepAction = new QAction(this);
    // Qt tells the main Return key from the keypad's Enter, so both need a sequence of their own.
    keepAction->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Return")), QKeySequence(QStringLiteral("Ctrl+Enter"))});
    keepAction->setShortcutContext(Qt::WindowShortcut);
    addAction(keepAction);
    QObject::connect(keepAction, &QAction::triggered, this, [this] { keep(); });
    footer->addWidget(close);
    footer->addWidget(keep_);
    column->addLayout(footer);

    subscription_ = model_.subscribe([this](const QuickCaptureState& s) { render(s); });
    // Draws the state as it stands now, without relying on the subscription to deliver a first
    // one.
    render(model_.state());
}

void QuickCaptureView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Compared first because setPlainText moves the caret and drops the undo history even when the
    // words are the same.
    if (text_->toPlainText().toStdString() != model_.state().text)
        text_->setPlainText(QString::fromStdString(model_.state().text));
    text_->setFocus();
    model_.dismissConfirmation();
}

bool QuickCaptureView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tests for Ctrl among the modifiers rather than for Ctrl alone, because the keypad's
        // Enter also carries the keypad modifier.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            keep();
            // Swallows the key, so the text box does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Does nothing while the presenter says there is nothing to keep. The shortcut and the key filter
// need this check, since disabling the Keep button does not stop them.
void QuickCaptureView::keep() {
    if (!presentQuickCapture(model_.state()).canKeep) return;
    model_.save(clock_->now(), [this, alive = std::weak_ptr<bool>(alive_)](bool kept) {
        // The sheet holds the one strong reference to alive_, so an expired pointer means it was
        // destroyed before the save answered, and `this` must not be touched. A refused save
        // leaves the sheet open for render to show why.
        if (!kept || alive.expired()) return;
        if (onSaved_) onSaved_();
        accept();
    });
}

void QuickCaptureView::render(const QuickCaptureState& state) {
    auto content = presentQuickCapture(state);
    if (text_->toPlainText().toStdString() != state.text) {
        // Without the block, textChanged would call the model's setText from inside the drawing of
        // that same model's state.
        const QSignalBlocker block(text_);
        text_->setPlainText(QString::fromStdString(state.text));
    }
    // Comes after the text is brought into step, so new words reach the box even when the rest of
    // the content is unchanged.
    if (shown_ && *shown_ == content) return;
    kept_->setVisible(content.kept.has_value());
    kept_->setText(content.kept ? symbolGlyph("checkmark.circle") + QStringLiteral(" ") +
                                      QString::fromStdString(*content.kept)
                                : QString());
    clearLayout(failure_);
    if (content.failureSummary) {
        auto* summary = symbolLine("exclamationmark.triangle.fill", *content.failureSummary, PaletteToken::alarm,
                                   text::footnote, QFont::Medium, true);
        summary->setObjectName(QStringLiteral("captureFailure"));
        failure_->addWidget(summary);
        if (content.failureRecovery) {
            auto* recovery =
                plainLabel(*content.failureRecovery, text::caption, PaletteToken::textSecondary, QFont::Normal, true);
            recovery->setObjectName(QStringLiteral("captureFailureRecovery"));
            failure_->addWidget(recovery);
        }
    }
    keep_->setEnabled(content.canKeep);
    shown_ = std::move(content);
}

}  // namespace orvel::views
