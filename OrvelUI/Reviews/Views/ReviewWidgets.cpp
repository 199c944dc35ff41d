#include "OrvelUI/Reviews/Views/ReviewWidgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views::reviews {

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

QFrame* cardWith(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column) {
    auto* frame = card(nullptr, tint);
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
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    bar->setObjectName(QStringLiteral("spinner"));
    return bar;
}

QWidget* symbolMark(const std::string& symbol, PaletteToken color, double pointSize) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(symbolGlyph(symbol));
    label->setFont(font(pointSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    label->setProperty("symbol", qstr(symbol));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

QWidget* principlesBlock(const std::string& ruleLabel, const std::vector<std::pair<std::string, std::string>>& rows,
                         int chipWidth) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(rule(ruleLabel));
    for (const auto& [term, explanation] : rows) {
        auto* row = rowOf(8);
        auto* holder = new QWidget;
        holder->setFixedWidth(chipWidth);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(chip({term, PaletteToken::cool, false}));
        h->addStretch(1);
        row->addWidget(holder, 0, Qt::AlignTop);
        row->addWidget(plainLabel(explanation, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
        column->addLayout(row);
    }
    return box;
}

}  // namespace orvel::views::reviews
