/*
 * Shows the notes as cards in a scrolling list. The model takes over a shared list of rows and
 * tells the view only what differs; the view then asks the delegate for each row's size and
 * drawing. The delegate reads the row struct through a pointer the model hands out under rowRole.
 * Sizing and drawing must agree on heights, so both use the same paddings and fonts.
 */
#include "OrvelUI/Notes/Views/NoteList.h"

#include <QListView>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <utility>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int pad = 13;
constexpr int gap = 8;  // between two cards
constexpr int bodyLines = 2;
// Enough of a long body to fill two lines at any width the list takes.
constexpr int bodyChars = 600;

QFont chipFont() {
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Measured in capitals because drawChip draws the label that way; the 12 leaves 6 pixels on either
// side of the centred text.
int chipWidth(const QString& label) { return QFontMetrics(chipFont()).horizontalAdvance(label.toUpper()) + 12; }

// An outlined chip at `x` on the line centred at `centreY`.
void drawChip(QPainter& p, const QString& label, PaletteToken tone, int x, int centreY) {
    const auto f = chipFont();
    const QFontMetrics metrics(f);
    const int height = metrics.height() + 2;
    const QRectF box(x, centreY - height / 2.0, chipWidth(label), height);
    p.setPen(QPen(color(tone, 0.28), 1));
    p.setBrush(color(tone, 0.14));
    // Moved in by half a pixel so that the one-pixel outline falls on whole pixels and stays
    // sharp.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setFont(f);
    p.setPen(color(tone));
    p.drawText(box, Qt::AlignCenter, label.toUpper());
}

// Measured once: the list asks every row's height when it lays out.
int titleHeight() {
    static const int height = QFontMetrics(font(text::callout, QFont::Medium)).height();
    return height;
}
int bodyHeight() {
    // A line spacing of 16 gives 16 * 2 + 2 = 34 pixels.
    static const int height = QFontMetrics(font(text::footnote)).lineSpacing() * bodyLines + 2;
    return height;
}

}  // namespace

// Turns the change into at most one removal, one update and one insertion. Going from 5 rows to 3
// removes rows 3 to 4 and compares rows 0 to 2; going from 3 to 5 compares rows 0 to 2 and inserts
// rows 3 to 4.
void NoteListModel::setRows(Rows rows) {
    // A null list stands for no rows, so rows_ can be dereferenced without a check.
    if (!rows) rows = std::make_shared<const std::vector<NoteRowContent>>();
    // Compares the pointers, not the rows: the same shared list handed in again costs nothing.
    if (rows == rows_) return;
    const int before = count_;
    const int after = static_cast<int>(rows->size());
    // Rows are removed while rows_ is still the old list, so what the view reads during the
    // removal is still there.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        count_ = after;
        endRemoveRows();
    }
    // The old list is kept alive until the comparison is done. From here count_ is the smaller of
    // the two sizes, so it fits the new list as well.
    auto old = std::exchange(rows_, std::move(rows));
    const int common = std::min(before, after);
    int first = -1;
    int last = -1;
    for (int i = 0; i < common; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (at < old->size() && (*old)[at] == (*rows_)[at]) continue;
        if (first < 0) first = i;
        last = i;
    }
    // One range covers all changes: if rows 2 and 7 differ, rows 2 to 7 are reported, the
    // unchanged ones between them included.
    if (first >= 0) Q_EMIT dataChanged(index(first), index(last));
    if (after > before) {
        // The new rows are already in rows_, but rowCount and data go by count_ and hide them
        // until the insertion has been announced.
        beginInsertRows({}, before, after - 1);
        count_ = after;
        endInsertRows();
    }
}

// The pointer leads into the model's current list, so use it at once and don't keep it across
// setRows, which may free that list. An invalid index gives null.
const NoteRowContent* NoteListModel::row(const QModelIndex& index) {
    return static_cast<const NoteRowContent*>(index.data(rowRole).value<const void*>());
}

int NoteListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant NoteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    const auto& row = (*rows_)[static_cast<std::size_t>(index.row())];
    if (role == rowRole) return QVariant::fromValue(static_cast<const void*>(&row));
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(row.title);
    return {};
}

// The width of 1 makes no claim of its own, since paint fills whatever rectangle it is given. With
// a title height of 18 and a body height of 34, a row is 13 + 18 + 5 + 34 + 13 + 8 = 91 pixels
// high, or 52 without a body.
QSize NoteListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* row = NoteListModel::row(index);
    const int body = row && row->body ? 5 + bodyHeight() : 0;
    return {1, pad + titleHeight() + body + pad + gap};
}

void NoteListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* row = NoteListModel::row(index);
    if (!row) return;
    auto& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gap is part of the row's own rectangle, taken off at the bottom, so the view needs no
    // spacing setting.
    const QRect card = option.rect.adjusted(0, 0, -1, -gap);
    const bool hovered = option.state & QStyle::State_MouseOver;
    p.setPen(QPen(color(hovered ? PaletteToken::hairlineStrong : PaletteToken::hairline), 1));
    p.setBrush(color(PaletteToken::surface));
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const int left = card.left() + pad;
    const int right = card.right() - pad;
    const QFont titleFont = font(text::callout, QFont::Medium);
    const QFontMetrics title(titleFont);
    const int lineTop = card.top() + pad;
    const int centre = lineTop + title.height() / 2;

    // The date holds the right end; the marks follow the title while room lasts.
    p.setFont(font(text::caption2));
    const QFontMetrics small(p.font());
    const QString date = q(row->date);
    const int dateWidth = small.horizontalAdvance(date);
    p.setPen(color(PaletteToken::textTertiary));
    p.drawText(QRect(right - dateWidth, lineTop, dateWidth, title.height()), Qt::AlignRight | Qt::AlignVCenter, date);
    const int end = right - dateWidth - 8;

    struct Mark {
        QString text;
        enum { memory, chip, archived, saving, unsaved } kind;
    };
    // The order here is the order of drawing, so when room runs out the save state is the last to
    // go.
    std::vector<Mark> marks;
    if (row->saveState) marks.push_back({q(*row->saveState), row->saveFailed ? Mark::unsaved : Mark::saving});
    if (row->inMemory) marks.push_back({symbolGlyph("checkmark.seal") + QStringLiteral(" In memory"), Mark::memory});
    if (row->meetingChip) marks.push_back({q(*row->meetingChip), Mark::chip});
    if (row->isArchived) marks.push_back({QStringLiteral("Archived"), Mark::archived});
    auto markWidth = [&](const Mark& m) {
        return m.kind == Mark::chip ? chipWidth(m.text) : small.horizontalAdvance(m.text);
    };
    int marksWidth = 0;
    for (const auto& m : marks) marksWidth += markWidth(m) + 8;

    // The title keeps at least 60 pixels even when the marks would take them: with left at 13, end
    // at 300 and 250 pixels of marks, 37 would remain, so it gets 60 and the loop below drops what
    // no longer fits.
    const int titleRoom = std::max(60, end - left - marksWidth);
    const QString shownTitle = title.elidedText(q(row->title), Qt::ElideRight, titleRoom);
    p.setFont(titleFont);
    p.setPen(color(PaletteToken::text));
    p.drawText(QRect(left, lineTop, titleRoom, title.height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
    // Marks start after the title as drawn, not after the room it was given, so they stay close to
    // a short title.
    int x = left + title.horizontalAdvance(shownTitle) + 8;
    for (const auto& m : marks) {
        const int width = markWidth(m);
        // Stops at the first mark that does not fit; a narrower one after it is not tried.
        if (x + width > end) break;
        if (m.kind == Mark::chip) {
            drawChip(p, m.text, PaletteToken::gold, x, centre);
        } else {
            p.setFont(font(text::caption2));
            p.setPen(color(m.kind == Mark::memory    ? PaletteToken::vital
                           : m.kind == Mark::unsaved ? PaletteToken::alarm
                                                     : PaletteToken::textTertiary));
            p.drawText(QRect(x, lineTop, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter, m.text);
        }
        x += width + 8;
    }

    if (row->body) {
        p.setFont(font(text::footnote));
        p.setPen(color(PaletteToken::textSecondary));
        const QRect bodyRect(left, lineTop + title.height() + 5, right - left, bodyHeight());
        // Cut before the conversion, so a very long body costs no more to convert and wrap than a
        // 600-byte one.
        QString body = q(row->body->size() > bodyChars ? row->body->substr(0, bodyChars) : *row->body);
        // Wrapped text can run past two lines; the clip hides the rest, and the restore at the end
        // lifts it.
        p.setClipRect(bodyRect);
        p.drawText(bodyRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
    }
    p.restore();
}

// The list has no parent yet and does not own the model: the caller places the list in a layout
// and keeps the model alive. The delegate belongs to the list.
QListView* noteList(NoteListModel* model) {
    auto* list = new QListView;
    list->setObjectName(QStringLiteral("notesList"));
    list->setFrameShape(QFrame::NoFrame);
    // Clicks are still reported through the clicked signal; the rows just don't stay highlighted.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Thousands of rows are laid out a batch at a time between events.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(200);
    list->setMouseTracking(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list->setModel(model);
    list->setItemDelegate(new NoteListDelegate(list));
    return list;
}

}  // namespace orvel::views
