/*
 * Draws and handles the rows of possible duplicates without creating a widget for each. linkRect()
 * is the one place that fixes where the link sits: paint() draws there and editorEvent() tests
 * mouse releases against it, so the two stay in step. suggestionList() joins a model and this
 * delegate in a list view.
 */
#include "OrvelUI/People/Views/SuggestionList.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

const QString sameLabel = QStringLiteral("Same person");

}  // namespace

QRect SuggestionListDelegate::linkRect(const QRect& row) {
    const int width = QFontMetrics(font(text::caption)).horizontalAdvance(sameLabel) + 8;
    // QRect::right() is the last column inside the rectangle, so 1 is added back. In a row
    // covering 0 to 299, a link 80 wide sits at 220 to 299.
    return {row.right() - width + 1, row.top(), width, row.height()};
}

QSize SuggestionListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {std::max(option.rect.width(), 1), rowHeight};
}

void SuggestionListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const auto* row = SuggestionListModel::row(index);
    if (!row) return;
    auto& p = *painter;
    p.save();
    const QRect r = option.rect;
    const QRect link = linkRect(r);
    p.setFont(font(text::callout));
    p.setPen(color(PaletteToken::text));
    const QFontMetrics names(p.font());
    // The names end 8 pixels short of the link, so a long pair is cut with an ellipsis instead of
    // running under it.
    const QRect textRect(r.left(), r.top(), link.left() - r.left() - 8, r.height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               names.elidedText(QString::fromStdString(row->text), Qt::ElideRight, textRect.width()));
    p.setFont(font(text::caption));
    p.setPen(color(PaletteToken::goldBright));
    p.drawText(link, Qt::AlignRight | Qt::AlignVCenter, sameLabel);
    p.restore();
}

bool SuggestionListDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !linkRect(option.rect).contains(mouse->position().toPoint())) return false;
    const auto* row = SuggestionListModel::row(index);
    if (row && onSame) onSame(*row);
    // A release on the link counts as handled even when there is no row or callback to receive it.
    return true;
}

QListView* suggestionList(SuggestionListModel* model, SuggestionListDelegate* delegate) {
    auto* list = new QListView;
    list->setObjectName(QStringLiteral("peopleSuggestions"));
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list->setModel(model);
    // Neither setModel() nor setItemDelegate() takes ownership. The delegate becomes the list's
    // child and is deleted with it, so it must be heap-allocated; the model stays with its owner.
    delegate->setParent(list);
    list->setItemDelegate(delegate);
    return list;
}

}  // namespace orvel::views
