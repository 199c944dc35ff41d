/*
 * Builds the notice that tells of held-back items and the heading that stands over them. Both are
 * laid out once from a state value and do not follow later changes to it. The toggle only calls
 * back, so a new wording or title shows once the caller builds the widget again from a new state.
 */
#include "OrvelUI/Shell/Views/HeldBackNoteView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

QWidget* heldBackNote(const HeldBackNoteState& state, std::function<void()> onToggle, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("heldBackNote"));
    const auto surface = theme::color(PaletteToken::surface);
    // The chained calls fill the places in order: red, green, blue, then alpha. The selector keeps
    // the fill off the labels inside.
    frame->setStyleSheet(QStringLiteral("QFrame#heldBackNote { background: rgba(%1, %2, %3, %4); border-radius: 10px; }")
                             .arg(surface.red)
                             .arg(surface.green)
                             .arg(surface.blue)
                             .arg(surface.alpha));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 8, 13, 8);
    column->setSpacing(5);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* glyph = plainLabel("", text::footnote, state.symbolTone);
    glyph->setText(symbolGlyph(state.symbol));
    glyph->setProperty("symbol", QString::fromStdString(state.symbol));
    glyph->setObjectName(QStringLiteral("heldBackSymbol"));
    // The symbol and the toggle are held at the top, level with the first line of a sentence that
    // wraps.
    line->addWidget(glyph, 0, Qt::AlignTop);
    auto* sentence = plainLabel(state.sentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    sentence->setObjectName(QStringLiteral("heldBackSentence"));
    line->addWidget(sentence, 1);
    if (state.toggleTitle) {
        auto* toggle = linkButton(*state.toggleTitle, text::footnote);
        toggle->setObjectName(QStringLiteral("heldBackToggle"));
        // The frame is the context object, so the connection ends with it. The lambda owns the
        // callback, which may be empty; a click then does nothing.
        QObject::connect(toggle, &QPushButton::clicked, frame, [onToggle = std::move(onToggle)] {
            if (onToggle) onToggle();
        });
        line->addWidget(toggle, 0, Qt::AlignTop);
    }
    column->addLayout(line);
    if (state.crossedSentence) {
        auto* crossed = plainLabel(*state.crossedSentence, text::footnote, PaletteToken::caution, QFont::Normal, true);
        crossed->setObjectName(QStringLiteral("heldBackCrossed"));
        column->addWidget(crossed);
    }
    return frame;
}

QWidget* heldBackHeading(const HeldBackHeadingState& state, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("heldBackHeading"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The rule has no parent until the column takes it. An empty text leaves just the line.
    column->addWidget(rule(state.rule));
    auto* caption = plainLabel(state.caption, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    caption->setObjectName(QStringLiteral("heldBackCaption"));
    column->addWidget(caption);
    return box;
}

}  // namespace orvel::views
