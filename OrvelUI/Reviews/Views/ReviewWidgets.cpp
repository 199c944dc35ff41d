/*
 * Builds the layouts and small widgets from which review pages are put together. Except in
 * scrollingColumn, which fills the widget it is given, the pieces are returned without a parent,
 * and the caller hands them over by adding them to a layout.
 */
#include "OrvelUI/Reviews/Views/ReviewWidgets.h"

#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QScrollArea>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views::reviews {

// The holder's stretch of 100 against 1 on each side gives it nearly all the width until it
// reaches its maximum; the side stretches then share the rest and centre it. In a viewport 1000
// wide, 956 remain inside the padding, the holder takes 820 and each side gets 68.
QVBoxLayout* scrollingColumn(QWidget* owner) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(22, 22, 22, 22);
    pageRow->addStretch(1);
    auto* holder = new QWidget;
    holder->setMaximumWidth(820);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageRow->addWidget(holder, 100, Qt::AlignTop);
    pageRow->addStretch(1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);
    return column;
}

// The card's style sheet selects by object name, so the selector and the name have to change
// together; renaming the frame alone would lose its look. A null `name` leaves both as card() made
// them.
QFrame* cardWith(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column, const char* name) {
    auto* frame = card(nullptr, tint);
    if (name) {
        const auto own = QString::fromLatin1(name);
        frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("QFrame#card"), QStringLiteral("QFrame#") + own));
        frame->setObjectName(own);
    }
    column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return frame;
}

QHBoxLayout* rowOf(int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QWidget* smallSpinner() {
    auto* bar = new QProgressBar;
    // Equal bounds of 0 put QProgressBar into its busy state, so no value is ever set.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    bar->setObjectName(QStringLiteral("spinner"));
    return bar;
}

QWidget* symbolMark(const std::string& symbol, PaletteToken color, double pointSize) {
    auto* label = new QLabel;
    // Keeps QLabel from guessing the format and reading the text as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(symbolGlyph(symbol));
    label->setFont(font(pointSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    label->setProperty("symbol", qstr(symbol));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// Takes two passes, because the common width is known only once every chip exists. With
// `chipWidth` 60 and chips 48 and 75 wide, every holder becomes 75 wide and the explanations start
// at the same place.
QWidget* principlesBlock(const std::string& ruleLabel, const std::vector<std::pair<std::string, std::string>>& rows,
                         int chipWidth) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(rule(ruleLabel));
    // One column for the terms, wide enough for the widest of them.
    std::vector<QLabel*> chips;
    int width = chipWidth;
    for (const auto& row : rows) {
        chips.push_back(chip({row.first, PaletteToken::cool, false}));
        width = std::max(width, chips.back()->sizeHint().width());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* row = rowOf(8);
        auto* holder = new QWidget;
        holder->setFixedWidth(width);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(chips[i]);
        // The stretch takes the holder's spare width, so a short chip keeps its own size at the
        // left.
        h->addStretch(1);
        row->addWidget(holder, 0, Qt::AlignTop);
        row->addWidget(plainLabel(rows[i].second, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
        column->addLayout(row);
    }
    return box;
}

}  // namespace orvel::views::reviews
