/*
 * Paints the office board's job cards and a zone's job lines through item delegates, without a
 * widget for each row. A factory function joins a model, a list view and a delegate, and gives the
 * view a function that returns each row's height. For the cards, measuring and painting go through
 * the same layout calculation, so the height reserved for a card is the height its drawing needs.
 * The gap between rows belongs to the lower row: it is added to the height of each row but the
 * first and cut off again before painting.
 */
#include "OrvelUI/Companies/Views/OfficeBoardLists.h"

#include <QPainter>

#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// 13 inside the card's one-pixel outline.
constexpr int officeCardPadding = 14;
// The first gap separates the four lines within a card, the second one card from the next.
constexpr int officeCardLineGap = 5;
constexpr int officeCardGap = 13;

QString oq(const std::string& s) { return QString::fromStdString(s); }

// Measuring and painting both take their fonts from these functions. A different font in one of
// them would make text overflow or leave empty space.
QFont officeModelFont() { return font(text::body, QFont::DemiBold); }
QFont officeLabelFont() { return font(text::callout); }
QFont officeCaptionFont() { return font(text::caption); }

struct OfficeCardLayout {
    int innerWidth = 0;
    int topHeight = 0;
    int labelHeight = 0;
    int reasonHeight = 0;
    int bottomHeight = 0;
    int height = 0;  // the card itself, without the gap after it
};

// Works out the heights of the four lines for a card of this width. Lines of 20, 32, 14 and 18
// give 28 for padding, 84 for content and 15 for three gaps, so 127 in all. The inner width never
// drops below 80, so a very narrow view still has a usable width to wrap in.
OfficeCardLayout layOutOfficeCard(const OfficeJobCardState& c, int width) {
    OfficeCardLayout l;
    l.innerWidth = std::max(80, width - 2 * officeCardPadding);
    l.topHeight = std::max(QFontMetrics(officeModelFont()).height(), painted::chipSize(c.activity).height());
    l.labelHeight = painted::wrappedHeight(oq(c.label), officeLabelFont(), l.innerWidth, 2);
    l.reasonHeight = painted::wrappedHeight(oq(c.reason), officeCaptionFont(), l.innerWidth);
    l.bottomHeight = std::max({painted::chipSize(c.office).height(), painted::chipSize(c.tier).height(),
                               QFontMetrics(officeCaptionFont()).height()});
    l.height = 2 * officeCardPadding + l.topHeight + l.labelHeight + l.reasonHeight + l.bottomHeight +
               3 * officeCardLineGap;
    return l;
}

// Draws a single line, centred vertically; text wider than the box ends in an ellipsis.
void officeText(QPainter& p, const QRect& box, const QString& text, const QFont& f, PaletteToken tone,
                Qt::Alignment align) {
    p.setFont(f);
    p.setPen(color(tone));
    p.drawText(box, align | Qt::AlignVCenter, QFontMetrics(f).elidedText(text, Qt::ElideRight, box.width()));
}

}  // namespace

OfficeJobCardDelegate::OfficeJobCardDelegate(FittedListView* view) : QStyledItemDelegate(view), view_(view) {}

// A card of 127 thus needs 127 as the first row and 140 further down.
int OfficeJobCardDelegate::measure(const OfficeJobCardState& card, int width, bool first) {
    return layOutOfficeCard(card, width).height + (first ? 0 : officeCardGap);
}

QSize OfficeJobCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {view_->rowWidth(), view_->rowHeight(index.row())};
}

void OfficeJobCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* c = OfficeJobListModel::row(index);
    // Leaves before save(), so the painter's save and restore stay paired.
    if (!c) return;
    auto& p = *painter;
    p.save();
    // Cards after the first keep the gap above them.
    const QRect r = index.row() == 0 ? option.rect : option.rect.adjusted(0, officeCardGap, 0, 0);
    const auto l = layOutOfficeCard(*c, r.width());
    painted::cardFrame(p, r, c->tinted ? std::optional(PaletteToken::cool) : std::nullopt);
    const int left = r.left() + officeCardPadding;
    // QRect::right() is left plus width minus 1, so the 1 is added back to get the edge just past
    // the content. For a card at 0 and 300 wide, left is 14, right is 286, and the 272 between
    // them equals innerWidth.
    const int right = r.right() - officeCardPadding + 1;
    int y = r.top() + officeCardPadding;

    painted::dot(p, c->stateColor, {left, y + (l.topHeight - 7) / 2}, 7);
    const QSize activity = painted::chipSize(c->activity);
    painted::chip(p, c->activity, {right - activity.width(), y + (l.topHeight - activity.height()) / 2});
    // The text starts 12 in, past the dot of 7 and a gap of 5, and stops 5 before the activity
    // chip. With the edges 14 and 286 and a chip 60 wide it gets 195.
    officeText(p, QRect(left + 12, y, right - activity.width() - 5 - left - 12, l.topHeight), oq(c->modelOrTool),
               officeModelFont(), PaletteToken::text, Qt::AlignLeft);
    y += l.topHeight + officeCardLineGap;

    painted::wrapped(p, QRect(left, y, l.innerWidth, l.labelHeight), oq(c->label), officeLabelFont(),
                     color(PaletteToken::textSecondary), 2);
    y += l.labelHeight + officeCardLineGap;
    painted::wrapped(p, QRect(left, y, l.innerWidth, l.reasonHeight), oq(c->reason), officeCaptionFont(),
                     color(PaletteToken::textTertiary));
    y += l.reasonHeight + officeCardLineGap;

    // The chips run from the left, each followed by a gap of 8, and the cost gets what remains up
    // to the right edge. Chips of 50 and 40 move x from 14 to 120.
    int x = left;
    for (const auto* chip : {&c->office, &c->tier}) {
        const QSize size = painted::chipSize(*chip);
        painted::chip(p, *chip, {x, y + (l.bottomHeight - size.height()) / 2});
        x += size.width() + 8;
    }
    officeText(p, QRect(x, y, right - x, l.bottomHeight), oq(c->cost), officeCaptionFont(), PaletteToken::textTertiary,
               Qt::AlignRight);
    p.restore();
}

// Uses a sample chip for the height, so it needs no row data and the lines share one height apart
// from the gap.
int OfficeZoneRowDelegate::rowHeight(bool first) {
    // Lines after the first keep the gap above them.
    return std::max(QFontMetrics(officeLabelFont()).height(),
                    painted::chipSize({"Working", PaletteToken::textSecondary, false}).height()) +
           (first ? 0 : 5);
}

QSize OfficeZoneRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The width is kept at 1 or more, even when the option carries an empty rectangle.
    return {std::max(option.rect.width(), 1), rowHeight(index.row() == 0)};
}

void OfficeZoneRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* row = OfficeZoneRowModel::row(index);
    if (!row) return;
    auto& p = *painter;
    p.save();
    const QRect r = index.row() == 0 ? option.rect : option.rect.adjusted(0, 5, 0, 0);
    painted::dot(p, row->dotColor, {r.left(), r.top() + (r.height() - 6) / 2}, 6);
    const QSize chip = painted::chipSize(row->activity);
    painted::chip(p, row->activity, {r.right() + 1 - chip.width(), r.top() + (r.height() - chip.height()) / 2});
    // Starts after the dot of 6 and a gap of 5, and ends 5 before the chip.
    officeText(p, QRect(r.left() + 11, r.top(), r.width() - 11 - chip.width() - 5, r.height()), oq(row->label),
               officeLabelFont(), PaletteToken::text, Qt::AlignLeft);
    p.restore();
}

// The model must be allocated with new and serve this list alone, because the list becomes its
// parent and deletes it.
FittedListView* officeJobList(OfficeJobListModel* model) {
    auto* list = new FittedListView([model](int row, int width) {
        const auto& rows = model->rows();
        // A row beyond the model's end measures 0 instead of reading outside the vector.
        return row < static_cast<int>(rows.size())
                   ? OfficeJobCardDelegate::measure(rows[static_cast<std::size_t>(row)], width, row == 0)
                   : 0;
    });
    list->setObjectName(QStringLiteral("officeJobs"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setItemDelegate(new OfficeJobCardDelegate(list));
    list->setModel(model);
    // setModel() does not take ownership. The parent link does, and it keeps the model alive for
    // the measuring function, which holds a plain pointer to it.
    model->setParent(list);
    return list;
}

// Ownership works as in officeJobList, but the height depends only on whether the row is the
// first, so the measuring function ignores the width and doesn't need the model.
FittedListView* officeZoneList(OfficeZoneRowModel* model) {
    auto* list = new FittedListView([](int row, int) { return OfficeZoneRowDelegate::rowHeight(row == 0); });
    list->setObjectName(QStringLiteral("zoneJobs"));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setItemDelegate(new OfficeZoneRowDelegate(list));
    list->setModel(model);
    model->setParent(list);
    return list;
}

}  // namespace orvel::views
