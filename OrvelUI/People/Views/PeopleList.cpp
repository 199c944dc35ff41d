/*
 * Feeds a list view of people with lines made on demand, and measures and paints those lines. A
 * new list arrives through `setList`, which turns the difference into remove, change and insert
 * signals and keeps rows already made where they still hold. The delegate reads a line back
 * through the model's roles: the kind alone is cheap, while asking for the item makes it and keeps
 * it in `made_`. `shown_` is the number of lines the view has been told of, and each read is
 * bounded by it, not by the list's own length.
 */
#include "OrvelUI/People/Views/PeopleList.h"

#include <QPainter>
#include <QPainterPath>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The heading heights include one line of the sentence beneath the title; `sizeHint` adds only
// what wrapping needs beyond that.
constexpr int headingHeight = 46;
constexpr int heldHeadingHeight = 50;
constexpr int rowHeight = 46;
constexpr int inset = 13;

QFont chipFont() {
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Draws a chip at `x` on the line centred at `y`; gives its width.
int drawChip(QPainter& p, const ChipState& chip, int x, int centreY) {
    const auto f = chipFont();
    const QFontMetrics metrics(f);
    const QString label = q(chip.text).toUpper();
    const int width = metrics.horizontalAdvance(label) + 12;
    const int height = metrics.height() + 2;
    const QRectF box(x, centreY - height / 2.0, width, height);
    p.setPen(QPen(color(chip.color, 0.28), 1));
    p.setBrush(color(chip.color, 0.14));
    // Half a pixel in on each side keeps the one-pixel outline inside the box, so neighbouring
    // chips keep their full gap.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(f);
    p.setPen(color(chip.color));
    p.drawText(box, Qt::AlignCenter, label);
    return width;
}

// Must give the same width as `drawChip`, padding of 12 included: `paint` reserves room and places
// the waiting chip by this figure before anything is drawn.
int chipWidth(const ChipState& chip) {
    return QFontMetrics(chipFont()).horizontalAdvance(q(chip.text).toUpper()) + 12;
}

}  // namespace

// The order of steps matters: surplus lines go while `list_` still holds the old ones, the
// comparison needs both lists, and changes and additions are announced once the new list is in
// place. That keeps `shown_` within `list_.lines` whenever a signal makes the view read back. Item
// pointers handed out earlier must not be used after this call, since entries of `made_` are
// erased or overwritten here.
void PeopleListModel::setList(PeopleListState list) {
    const std::size_t before = shown_;
    const std::size_t after = list.lines.size();
    if (after < before) {
        beginRemoveRows({}, static_cast<int>(after), static_cast<int>(before - 1));
        shown_ = after;
        endRemoveRows();
    }
    // The lines kept that draw differently are announced, so the view
    // draws them again: those that name another person or heading, and
    // the rows on screen that read differently when what rows are made from
    // changed (a reload, a pick, another lens). Rows on screen are among
    // those made; a row the view never asked for is made when it does.
    const std::size_t common = std::min(before, after);
    std::size_t first = common, last = 0;
    auto mark = [&](std::size_t i) {
        first = std::min(first, i);
        last = std::max(last, i);
    };
    for (std::size_t i = 0; i < common; ++i) {
        const auto& was = list_.lines[i];
        const auto& is = list.lines[i];
        // Equal lines hold only equal indexes, so a heading's content is compared too: its count
        // may change while it stays at the same place. The first test also ensures that `was` is a
        // heading before its index is used on the old headings.
        if (!(was == is) ||
            (is.kind != PeopleListItem::Kind::row && !(list_.headings[was.index] == list.headings[is.index])))
            mark(i);
    }
    const bool sameRows = list.rows == list_.rows;
    // The limit is applied only here, so scrolling between two calls can take `made_` past it.
    // Marking both ends of the common range makes the view redraw all of it.
    if (made_.size() > keptRows) {
        // Scrolled through many: drop them all and have the view ask again.
        made_.clear();
        if (common > 0) {
            mark(0);
            mark(common - 1);
        }
    }
    for (auto it = made_.begin(); it != made_.end();) {
        const auto at = it->first;
        // The bounds test must come first, as `at` may lie past the end of the new list. It is
        // always within the old one, because rows are made only for lines that were shown.
        if (at >= after || list.lines[at].kind != PeopleListItem::Kind::row || !(list_.lines[at] == list.lines[at])) {
            it = made_.erase(it);  // gone, a heading, or announced above
            continue;
        }
        if (!sameRows) {
            // Made from the incoming list, as `list_` still holds the old one. A reload that
            // leaves this person reading the same causes no redraw.
            auto fresh = list.item(at);
            if (!(fresh == it->second)) {
                mark(at);
                it->second = std::move(fresh);
            }
        }
        ++it;
    }
    list_ = std::move(list);
    all_.reset();
    // An empty common range never passes this test, so no index is built for a line that does not
    // exist.
    if (first < common) Q_EMIT dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
    if (after > before) {
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
        shown_ = after;
        endInsertRows();
    }
}

// Built on the first call and kept until the next `setList`, which also ends the life of the
// returned reference. These items are separate from those in `made_`.
const std::vector<PeopleListItem>& PeopleListModel::items() const {
    if (!all_) {
        all_.emplace();
        all_->reserve(shown_);
        for (std::size_t i = 0; i < shown_; ++i) all_->push_back(list_.item(i));
    }
    return *all_;
}

// Makes a line the first time it is asked for and returns the kept one afterwards. `line` must be
// below `shown_`; `data` checks that before calling.
const PeopleListItem& PeopleListModel::made(std::size_t line) const {
    auto found = made_.find(line);
    if (found == made_.end()) found = made_.emplace(line, list_.item(line)).first;
    return found->second;
}

// A flat list has no children, so a valid parent has to report zero rows.
int PeopleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant PeopleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= shown_) return {};
    const auto at = static_cast<std::size_t>(index.row());
    const auto& line = list_.lines[at];
    if (role == kindRole) return static_cast<int>(line.kind);
    if (role == itemRole) return QVariant::fromValue(static_cast<const void*>(&made(at)));
    // Text for display and for screen readers comes straight from the headings or the directory,
    // so asking for it does not make a row.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (line.kind) {
            case PeopleListItem::Kind::bandHeading: return q(list_.headings[line.index].title);
            case PeopleListItem::Kind::heldHeading: return q(list_.headings[line.index].heldHeading->rule);
            case PeopleListItem::Kind::row: return q(list_.rows.directory->summaries[line.index].displayName);
        }
    }
    return {};
}

Qt::ItemFlags PeopleListModel::flags(const QModelIndex& index) const {
    // Headings stay enabled but cannot be selected, so a selection always lands on a person.
    if (index.isValid() && index.data(kindRole).toInt() == static_cast<int>(PeopleListItem::Kind::row))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

// Null when the model has no such line, since `data` then returns an empty variant; callers check
// for it. The pointer is borrowed from the model.
const PeopleListItem* PeopleListDelegate::item(const QModelIndex& index) {
    return static_cast<const PeopleListItem*>(index.data(PeopleListModel::itemRole).value<const void*>());
}

namespace {

// How much taller than one line a heading's sentence is once wrapped at
// `width`.
int extraLines(const QString& sentence, int width) {
    // Without a known width there is nothing to wrap at, so the heading keeps its one-line height.
    // Otherwise a sentence measuring 42 high in a font 14 high gives 28 extra.
    if (width <= 0) return 0;
    const QFontMetrics metrics(font(text::caption2));
    const int wrapped = metrics.boundingRect(QRect(0, 0, width, 100'000), Qt::TextWordWrap, sentence).height();
    return std::max(0, wrapped - metrics.height());
}

}  // namespace

QSize PeopleListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The list lays each row out across its whole viewport; a wider hint
    // would make it scroll sideways and hide the counts at the right.
    const int width = 1;
    // A person's row is one height: measured without being made.
    const auto kind = index.data(PeopleListModel::kindRole);
    if (!kind.isValid()) return {width, 0};
    if (kind.toInt() == static_cast<int>(PeopleListItem::Kind::row)) return {width, rowHeight};
    const auto* it = item(index);
    if (!it) return {width, 0};
    // `paint` wraps at the full width of the line's rectangle, so this width has to agree with it;
    // a wider one would leave too little height for the last lines of the sentence.
    const int wrapAt = wrapWidth_ > 0 ? wrapWidth_ : option.rect.width();
    switch (it->kind) {
        case PeopleListItem::Kind::bandHeading: return {width, headingHeight + extraLines(q(it->note), wrapAt)};
        case PeopleListItem::Kind::heldHeading:
            return {width, heldHeadingHeight + extraLines(q(it->heldHeading->caption), wrapAt)};
        case PeopleListItem::Kind::row: return {width, rowHeight};
    }
    return {width, rowHeight};
}

void PeopleListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* it = item(index);
    if (!it) return;
    auto& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    switch (it->kind) {
        case PeopleListItem::Kind::bandHeading: {
            const int top = r.top() + 10;
            p.setFont(font(text::callout, QFont::DemiBold));
            p.setPen(color(it->titleTone));
            const QFontMetrics title(p.font());
            p.drawText(QPoint(r.left(), top + title.ascent()), q(it->title));
            const int countX = r.left() + title.horizontalAdvance(q(it->title)) + 5;
            p.setFont(font(text::caption));
            p.setPen(color(PaletteToken::textTertiary));
            p.drawText(QPoint(countX, top + title.ascent()), q(it->count));
            p.setFont(font(text::caption2));
            const QFontMetrics note(p.font());
            const int noteTop = top + title.height() + 2;
            // The sentence gets the height left in the line, but at least one line of text.
            p.drawText(QRect(r.left(), noteTop, r.width(), std::max(note.height(), r.bottom() - noteTop)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q(it->note));
            break;
        }
        case PeopleListItem::Kind::heldHeading: {
            const int top = r.top() + 12;
            p.setFont(font(text::caption2, QFont::DemiBold));
            p.setPen(color(PaletteToken::goldDim));
            const QFontMetrics rule(p.font());
            // Put in capitals before measuring, because the rule to its right starts where the
            // drawn label ends.
            const QString label = q(it->heldHeading->rule).toUpper();
            p.drawText(QPoint(r.left(), top + rule.ascent()), label);
            const int lineX = r.left() + rule.horizontalAdvance(label) + 8;
            p.setPen(QPen(color(PaletteToken::hairlineStrong), 1));
            p.drawLine(lineX, top + rule.ascent() / 2, r.right(), top + rule.ascent() / 2);
            p.setFont(font(text::caption2));
            p.setPen(color(PaletteToken::textTertiary));
            const QFontMetrics caption(p.font());
            const int captionTop = top + rule.height() + 4;
            p.drawText(QRect(r.left(), captionTop, r.width(), std::max(caption.height(), r.bottom() - captionTop)),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, q(it->heldHeading->caption));
            break;
        }
        case PeopleListItem::Kind::row: {
            const auto& row = *it->row;
            p.fillRect(r, color(PaletteToken::surface));
            p.setPen(QPen(color(PaletteToken::hairline), 1));
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topRight(), r.bottomRight());
            // The last row closes the group with a line from edge to edge; the others get a
            // stronger one, inset at both sides.
            if (it->isLastInGroup) p.drawLine(r.bottomLeft(), r.bottomRight());
            else {
                p.setPen(QPen(color(PaletteToken::hairlineStrong, 0.6), 1));
                p.drawLine(r.left() + inset, r.bottom(), r.right() - inset, r.bottom());
            }
            const int left = r.left() + inset;
            const int right = r.right() - inset;
            const QFont nameFont = font(text::callout, row.isSelected ? QFont::DemiBold : QFont::Normal);
            const QFontMetrics name(nameFont);
            const int firstLineCentre = r.top() + 5 + name.height() / 2 + 1;
            int reserved = 0;
            // The waiting chip's room at the right edge is set aside first, so neither the name
            // nor the other chips can push it out.
            if (row.waiting) reserved = chipWidth(*row.waiting) + 5;
            std::vector<const ChipState*> chips;
            for (const auto* c : {&row.weakName, &row.relationship, &row.placement})
                if (*c) chips.push_back(&**c);
            int chipsWidth = 0;
            for (const auto* c : chips) chipsWidth += chipWidth(*c) + 5;
            // With 300 to share, 65 reserved and chips of 50 and 70 taking 55 and 75, the name
            // gets 105. With chips of 100 and 120 only 5 would be left, so the name takes the
            // minimum of 40 and a chip has to give way below.
            const int nameRoom = std::max(40, right - left - reserved - chipsWidth);
            const QString shownName = name.elidedText(q(row.name), Qt::ElideRight, nameRoom);
            p.setFont(nameFont);
            p.setPen(color(row.isSelected ? PaletteToken::goldBright : PaletteToken::text));
            p.drawText(QPoint(left, r.top() + 5 + name.ascent()), shownName);
            int x = left + name.horizontalAdvance(shownName) + 5;
            for (const auto* c : chips) {
                // Stops at the first chip that does not fit, so earlier ones win. In the second
                // case above, the 100 wide chip ends at 145 of the 235 available and is drawn; the
                // next would end at 270 and is left out.
                if (x + chipWidth(*c) > right - reserved) break;
                x += drawChip(p, *c, x, firstLineCentre) + 5;
            }
            if (row.waiting) drawChip(p, *row.waiting, right - chipWidth(*row.waiting), firstLineCentre);
            p.setFont(font(text::caption));
            p.setPen(color(PaletteToken::textTertiary));
            const QFontMetrics headline(p.font());
            p.drawText(QPoint(left, r.top() + 5 + name.height() + 3 + headline.ascent()),
                       headline.elidedText(q(row.headline), Qt::ElideRight, right - left));
            break;
        }
    }
    p.restore();
}

}  // namespace orvel::views
