/*
 * Builds the Qt widgets that the companies pages are put together from: a centred scrolling page,
 * cards and boxes with a content column ready to fill, rows, dots and the gold button. The page
 * installs itself on its owner; the other results come back without a parent, so the caller must
 * place them in a layout to have them shown and owned. Nothing is kept between calls.
 */
#include "OrvelUI/Companies/Views/CompaniesWidgets.h"

#include <QScrollArea>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views::companies {

// The holder's stretch of 100 against 1 on either side gives it nearly the full width until
// maxWidth stops it; after that the two side stretches share the rest equally. With maxWidth 720
// and a view 1044 wide, 1000 remain inside the margins, the holder stops at 720 and 140 is left on
// each side. The owner must not have a layout yet, because this one becomes its layout.
QVBoxLayout* companiesPage(QWidget* owner, int maxWidth) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(22, 22, 22, 22);
    pageRow->addStretch(1);
    auto* holder = new QWidget;
    holder->setMaximumWidth(maxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pageRow->addWidget(holder, 100, Qt::AlignTop);
    pageRow->addStretch(1);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);
    return column;
}

QFrame* companiesCard(std::optional<PaletteToken> tint, int spacing, QVBoxLayout*& column, const char* name) {
    auto* frame = card(nullptr, tint);
    if (name) {
        const auto own = QString::fromLatin1(name);
        // An id selector matches the object name, so the selector and the name have to change
        // together. If only one changed, the card's style would no longer apply to the frame.
        frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("QFrame#card"), QStringLiteral("QFrame#") + own));
        frame->setObjectName(own);
    }
    column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return frame;
}

QFrame* companiesBox(QVBoxLayout*& column, int spacing, int padding, const char* name) {
    auto* frame = new QFrame;
    // The same name goes into the selector and the object name. The id also keeps the style off
    // nested labels, since QLabel is itself a QFrame.
    const auto own = QString::fromLatin1(name ? name : "surfaceBox");
    frame->setObjectName(own);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: none; border-radius: 10px; }").arg(own, css(PaletteToken::surface)));
    column = new QVBoxLayout(frame);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    return frame;
}

QHBoxLayout* companiesRowOf(int spacing) {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QWidget* companiesDot(PaletteToken color, int size) {
    auto* d = new QFrame;
    d->setObjectName(QStringLiteral("dot"));
    d->setFixedSize(size, size);
    // The radius is an integer half of the size, so 8 gives 4 and 7 gives 3.
    d->setStyleSheet(QStringLiteral("QFrame#dot { background: %1; border: none; border-radius: %2px; }")
                         .arg(css(color))
                         .arg(size / 2));
    d->setProperty("tone", QString::fromUtf8(theme::name(color).data(), static_cast<int>(theme::name(color).size())));
    return d;
}

QPushButton* companiesButton(const std::string& text) {
    auto* b = new QPushButton(buttonText(text));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 4px 12px; "
                                    "font-weight: 600; } QPushButton:disabled { background: %3; color: %4; }")
                         .arg(css(PaletteToken::gold), css(PaletteToken::background), css(PaletteToken::gold, 0.3),
                              css(PaletteToken::textTertiary)));
    return b;
}

}  // namespace orvel::views::companies
