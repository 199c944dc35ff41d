/*
 * Draws a list of cards from plain structs, without a widget for each card. A height pass and a
 * paint pass share the same measuring helpers: leadingWidths and layoutLine settle the widths,
 * wrap breaks the text, and cardHeight adds up the lines. The delegate reports cardHeight as a
 * card's size and then paints in the same steps, so a change to the spacing in one pass must be
 * made in the other. setCards swaps the data in the model, and fit then resizes a view that shows
 * all its contents.
 */
#include "OrvelUI/Knowledge/Views/CardListView.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

constexpr int padding = 13;
constexpr int lineGap = 5;
constexpr int segmentGap = 8;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A chip ignores the segment's own point size and weight. Measuring and drawing both take their
// font from here, so a change reaches the widths as well as the paint.
QFont segmentFont(const PaintedSegment& s) {
    auto f = font(s.chip ? text::caption2 : s.pointSize, s.chip ? QFont::DemiBold : s.weight);
    if (s.chip) f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    if (s.monospacedDigits) f.setFamily(QStringLiteral("DejaVu Sans Mono"));
    return f;
}

// Chips appear in capitals, so they have to be measured on this text and not on the raw one.
QString shown(const PaintedSegment& s) { return s.chip ? q(s.text).toUpper() : q(s.text); }

// A fixed width wins even over an empty text, which keeps a label column open. Otherwise an empty
// text takes 0 and the rest round up: letters measuring 30.2 give 31 + 14 = 45 for a chip and 31 +
// 4 = 35 for a text.
int naturalWidth(const PaintedSegment& s) {
    if (s.fixedWidth) return s.fixedWidth;
    if (s.text.empty()) return 0;
    // A little slack: the painter's device may round glyphs wider.
    const QFontMetricsF m(segmentFont(s));
    return static_cast<int>(std::ceil(m.horizontalAdvance(shown(s)))) + (s.chip ? 14 : 4);
}

int singleHeight(const PaintedSegment& s) {
    const QFontMetrics m(segmentFont(s));
    return m.height() + (s.chip ? 4 : 0);
}

// Lays the wrapping text out within `width`, at most `maxLines` lines; the
// last line is elided when the text goes on.
struct Wrapped {
    // Holds at least one entry on each way out of wrap, so even an empty text keeps the height of
    // one line.
    std::vector<QString> lines;
    int lineHeight = 0;
};

Wrapped wrap(const PaintedSegment& s, int width, int maxLines) {
    Wrapped out;
    const QFont f = segmentFont(s);
    const QFontMetrics m(f);
    out.lineHeight = m.height();
    const QString text = shown(s);
    if (width <= 0 || text.isEmpty()) {
        out.lines.push_back(text);
        return out;
    }
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // On the last allowed line the whole remaining text goes to elidedText, which shortens it
        // only if it does not fit; with maxLines 1 that happens at the first character. Line
        // breaks in the rest become spaces, because drawText would start a new row at them. A
        // maxLines of 0 never matches here and leaves the text unlimited.
        if (static_cast<int>(out.lines.size()) + 1 == maxLines) {
            const QString rest = text.mid(line.textStart()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            out.lines.push_back(m.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        out.lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (out.lines.empty()) out.lines.push_back(QString());
    return out;
}

struct LineLayout {
    int height = 0;
    int wrapWidth = 0;
};

// The widths the leading segments before the last are drawn at: their
// own, but a text gives way, cut short, so that the trailing segments and
// the least room for the last one stay clear (a long name never runs under
// the time at the end of the line).
std::vector<int> leadingWidths(const PaintedLine& line, int width) {
    // Sets aside 40 and a gap for the last segment, then what the trailing ones take. At width 300
    // with one trailing segment of 60, room is 300 - 48 - 68 = 184, so a name of 250 is cut to 176
    // and 48 remain for the last segment. Chips keep their full width, so room can fall below
    // zero; a later text then gets width 0.
    int room = width - 40 - segmentGap;
    for (const auto& t : line.trailing) room -= naturalWidth(t) + segmentGap;
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < line.leading.size(); ++i) {
        const auto& s = line.leading[i];
        const int w = s.chip ? naturalWidth(s) : std::min(naturalWidth(s), std::max(0, room - segmentGap));
        out.push_back(w);
        room -= w + segmentGap;
    }
    return out;
}

// The height is that of the tallest segment, the last leading text counting with all its wrapped
// lines. wrapWidth stays at 40 or more even when chips have used up the line.
LineLayout layoutLine(const PaintedLine& line, int width) {
    int used = 0;
    int height = 0;
    const auto widths = leadingWidths(line, width);
    for (std::size_t i = 0; i + 1 < line.leading.size(); ++i) {
        used += widths[i] + segmentGap;
        height = std::max(height, singleHeight(line.leading[i]));
    }
    for (const auto& t : line.trailing) {
        used += naturalWidth(t) + segmentGap;
        height = std::max(height, singleHeight(t));
    }
    LineLayout out;
    out.wrapWidth = std::max(40, width - used);
    if (!line.leading.empty()) {
        const auto& last = line.leading.back();
        if (last.chip)
            height = std::max(height, singleHeight(last));
        else {
            const auto w = wrap(last, out.wrapWidth, line.maxLines);
            height = std::max(height, static_cast<int>(w.lines.size()) * w.lineHeight);
        }
    }
    out.height = height;
    return out;
}

// Must add what the delegate's paint adds: padding at both ends, lineGap between lines but not
// above the first, and each spaceAbove. Two lines of 20 and 30 without spaceAbove give 26 + 20 + 5
// + 30 = 81.
int cardHeight(const PaintedCard& card, int width) {
    int h = 2 * padding;
    for (std::size_t i = 0; i < card.lines.size(); ++i) {
        h += layoutLine(card.lines[i], width - 2 * padding).height + card.lines[i].spaceAbove;
        if (i > 0) h += lineGap;
    }
    return h;
}

void drawChip(QPainter& p, const PaintedSegment& s, QPoint topLeft, int lineHeight) {
    const QFont f = segmentFont(s);
    const QFontMetrics m(f);
    const QRect box(topLeft.x(), topLeft.y() + (lineHeight - (m.height() + 4)) / 2, naturalWidth(s), m.height() + 4);
    QPainterPath path;
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, color(s.color, 0.14));
    p.setPen(color(s.color, 0.28));
    p.drawPath(path);
    p.setFont(f);
    p.setPen(color(s.color));
    p.drawText(box, Qt::AlignCenter, shown(s));
}

void drawText(QPainter& p, const PaintedSegment& s, QRect box) {
    p.setFont(segmentFont(s));
    p.setPen(color(s.color));
    const QFontMetrics m(p.font());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(shown(s), Qt::ElideRight, box.width()));
}

}  // namespace

// A flat list, so a valid parent has no rows. The texts given out here serve display and
// accessibility; the delegate reads the cards themselves through the view.
class CardListView::Model final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(cards.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(cards.size())) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return textsOf(cards[static_cast<std::size_t>(index.row())]).join(QLatin1Char(' '));
        return {};
    }
    void set(std::vector<PaintedCard> next) {
        beginResetModel();
        cards = std::move(next);
        endResetModel();
    }
    std::vector<PaintedCard> cards;
};

// sizeHint wraps at cardWidth while paint wraps at the rectangle it is given, so height and text
// agree only while the view lays cards out at cardWidth.
class CardListView::Delegate final : public QStyledItemDelegate {
public:
    Delegate(CardListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_->cardWidth();
        return {width, cardHeight(card(index), width)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& c = card(index);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        QPainterPath path;
        path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->fillPath(path, c.tint ? color(*c.tint, 0.1) : color(PaletteToken::surface));
        p->setPen(c.tint ? color(*c.tint, 0.3) : color(PaletteToken::hairline));
        // Set after the other pens, so hovering replaces the border of tinted and plain cards
        // alike.
        if (option.state & QStyle::State_MouseOver) p->setPen(color(PaletteToken::goldDim));
        p->drawPath(path);

        const int width = r.width() - 2 * padding;
        int y = r.top() + padding;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const auto& line = c.lines[i];
            if (i > 0) y += lineGap;
            y += line.spaceAbove;
            const auto l = layoutLine(line, width);
            const auto widths = leadingWidths(line, width);
            int x = r.left() + padding;
            for (std::size_t s = 0; s < line.leading.size(); ++s) {
                const auto& seg = line.leading[s];
                const bool last = s + 1 == line.leading.size();
                if (seg.chip) {
                    // Beside a wrapped text the chip is centred in at most its own height plus 6,
                    // so it sits no more than 3 below the top instead of halfway down the lines.
                    drawChip(*p, seg, {x, y}, std::min(l.height, singleHeight(seg) + 6));
                    x += naturalWidth(seg) + segmentGap;
                } else if (last) {
                    const auto w = wrap(seg, l.wrapWidth, line.maxLines);
                    p->setFont(segmentFont(seg));
                    p->setPen(color(seg.color));
                    for (std::size_t k = 0; k < w.lines.size(); ++k)
                        p->drawText(QRect(x, y + static_cast<int>(k) * w.lineHeight, l.wrapWidth, w.lineHeight),
                                    Qt::AlignLeft | Qt::AlignVCenter, w.lines[k]);
                } else {
                    const int w = widths[s];
                    drawText(*p, seg, QRect(x, y, w, singleHeight(seg)));
                    x += w + segmentGap;
                }
            }
            // Trailing segments are placed from last to first: the last one ends at the right
            // padding and the earlier ones stack up to its left.
            int right = r.right() - padding;
            for (auto it = line.trailing.rbegin(); it != line.trailing.rend(); ++it) {
                const int w = naturalWidth(*it);
                if (it->chip)
                    drawChip(*p, *it, {right - w, y}, singleHeight(*it));
                else
                    drawText(*p, *it, QRect(right - w, y, w, singleHeight(*it)));
                right -= w + segmentGap;
            }
            y += l.height;
        }
        p->restore();
    }

private:
    const PaintedCard& card(const QModelIndex& index) const {
        return view_->cards()[static_cast<std::size_t>(index.row())];
    }
    CardListView* view_;
};

// Model and delegate are children of the view, which deletes them; setModel and setItemDelegate
// take no ownership.
CardListView::CardListView(bool fitToContents, QWidget* parent)
    : QListView(parent), model_(new Model(this)), fit_(fitToContents) {
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setSpacing(4);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    if (fit_) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

void CardListView::setCards(std::vector<PaintedCard> cards) {
    const int scroll = verticalScrollBar()->value();
    model_->set(std::move(cards));
    verticalScrollBar()->setValue(scroll);
    fit();
}

const std::vector<PaintedCard>& CardListView::cards() const { return model_->cards; }

QStringList CardListView::textsOf(const PaintedCard& card) {
    QStringList out;
    for (const auto& line : card.lines) {
        for (const auto& s : line.leading) out << shown(s);
        for (const auto& s : line.trailing) out << shown(s);
    }
    return out;
}

void CardListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Wrapping depends on the width alone. The check also prevents a loop, since fit sets the
    // height and can cause another resize at the same width.
    if (event->size().width() != event->oldSize().width()) {
        doItemsLayout();
        fit();
    }
}

int CardListView::heightOf(const PaintedCard& card, int width) { return cardHeight(card, width); }

// A viewport of 808 gives 800. The floor of 200 leaves 174 inside the padding for the lines of a
// very narrow view.
int CardListView::cardWidth() const { return std::max(200, viewport()->width() - 2 * spacing()); }

// Reserves spacing above and below each card, so a card of 81 adds 89. An empty list gets a height
// of 1.
void CardListView::fit() {
    if (!fit_) return;
    const int width = cardWidth();
    int h = 0;
    for (const auto& c : model_->cards) h += cardHeight(c, width) + 2 * spacing();
    setFixedHeight(std::max(h, 1));
}

}  // namespace orvel::views
