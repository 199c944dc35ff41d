#include "OrvelUI/Reviews/Views/WeeklyRowLists.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

// Named, so that its helpers stay apart from other screens' in a unity build.
namespace weekly_rows {
namespace {

constexpr int stalledGap = 13;  // either side of the hairline between projects
constexpr int stalledLineGap = 3;
constexpr int unkeptGap = 8;
constexpr int inlineGap = 8;
constexpr int dueGap = 8;

QString qs(const std::string& s) { return QString::fromStdString(s); }

QFont nameFont() { return font(text::callout, QFont::Medium); }
QFont titleFont() { return font(text::callout); }
QFont captionFont() { return font(text::caption); }
QFont smallFont() { return font(text::caption2); }

ChipState officeChip(const WeeklyScreenState::Stalled& row) { return {row.officeName, PaletteToken::textSecondary, false}; }

int lineHeight(const QFont& f) { return QFontMetrics(f).lineSpacing(); }

// The height of `text` wrapped at `width`. Most rows are one short line:
// they are measured without laying the text out.
int textHeight(const QString& text, const QFont& f, int width) {
    const QFontMetricsF m(f);
    if (!text.contains(QLatin1Char('\n')) && m.horizontalAdvance(text) + 2 < width)
        return QFontMetrics(f).lineSpacing();
    return painted::wrappedHeight(text, f, width);
}

// A stalled project's row; with a painter, it draws it too.
int walkStalled(const WeeklyScreenState::Stalled& row, const QRect& rect, bool first, QPainter* p) {
    int y = rect.top();
    if (!first) {
        y += stalledGap;
        if (p) {
            QLinearGradient fade(rect.left(), 0, rect.right(), 0);
            fade.setColorAt(0, color(PaletteToken::hairlineStrong));
            fade.setColorAt(1, Qt::transparent);
            p->fillRect(QRect(rect.left(), y, rect.width(), 1), fade);
        }
        y += 1 + stalledGap;
    }
    const auto chip = officeChip(row);
    const QSize chipSize = painted::chipSize(chip);
    const int nameWidth = std::max(40, rect.width() - chipSize.width() - inlineGap);
    const QString name = qs(row.name);
    const QFontMetrics nameMetrics(nameFont());
    const int shownName = std::min(nameWidth, nameMetrics.horizontalAdvance(name) + 2);
    const int top = std::max(lineHeight(nameFont()), chipSize.height());
    if (p) {
        painted::wrapped(*p, QRect(rect.left(), y + (top - lineHeight(nameFont())) / 2, nameWidth, lineHeight(nameFont())),
                         name, nameFont(), color(PaletteToken::text), 1);
        painted::chip(*p, chip, {rect.left() + shownName + inlineGap, y + (top - chipSize.height()) / 2});
    }
    y += top + stalledLineGap;
    const QString sentence = qs(row.sentence);
    const int sentenceHeight = textHeight(sentence, captionFont(), rect.width());
    if (p)
        painted::wrapped(*p, QRect(rect.left(), y, rect.width(), sentenceHeight), sentence, captionFont(),
                         color(PaletteToken::textTertiary));
    y += sentenceHeight;
    return y - rect.top();
}

// An unkept deadline's row; with a painter, it draws it too.
int walkUnkept(const WeeklyScreenState::Unkept& row, const QRect& rect, bool first, QPainter* p) {
    const int y = rect.top() + (first ? 0 : unkeptGap);
    const QString ring = symbolGlyph("circle");
    const QFontMetrics small(smallFont());
    const int ringWidth = small.horizontalAdvance(ring) + 2;
    const QString weekday = row.weekday ? qs(*row.weekday) : QString();
    const int weekdayWidth = weekday.isEmpty() ? 0 : small.horizontalAdvance(weekday) + 2;
    const int titleLeft = rect.left() + ringWidth + inlineGap;
    const int titleWidth = std::max(40, rect.right() + 1 - titleLeft - (weekdayWidth ? weekdayWidth + inlineGap : 0));
    const QString title = qs(row.title);
    const int titleHeight = textHeight(title, titleFont(), titleWidth);
    const int height = std::max(titleHeight, small.lineSpacing());
    if (p) {
        // The ring and the weekday sit level with the middle of the title.
        const int smallTop = y + (height - small.lineSpacing()) / 2;
        p->save();
        p->setFont(smallFont());
        p->setPen(color(PaletteToken::alarm));
        p->drawText(QRect(rect.left(), smallTop, ringWidth, small.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, ring);
        if (!weekday.isEmpty()) {
            p->setPen(color(PaletteToken::textTertiary));
            p->drawText(QRect(rect.right() + 1 - weekdayWidth, smallTop, weekdayWidth, small.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, weekday);
        }
        p->restore();
        painted::wrapped(*p, QRect(titleLeft, y + (height - titleHeight) / 2, titleWidth, titleHeight), title,
                         titleFont(), color(PaletteToken::text));
    }
    return y + height - rect.top();
}

// A next action due tomorrow: an amber ring level with the middle of the
// title, which wraps beside it. Measured and drawn as the ring's and the
// title's labels in a row would be, so the card looks as it did when each
// row was made of widgets.
int walkDue(const std::string& title, const QRect& rect, bool first, QPainter* p) {
    const int y = rect.top() + (first ? 0 : dueGap);
    const QString ring = symbolGlyph("circle");
    const QFont ringFont = smallFont();
    const QFontMetrics small(ringFont);
    const int ringWidth = small.horizontalAdvance(ring);
    const int titleLeft = rect.left() + ringWidth + inlineGap;
    const QRect titleBounds(titleLeft, y, std::max(40, rect.right() + 1 - titleLeft), 2000);
    const QString text = qs(title);
    const QFont font = titleFont();
    // Measured top-aligned, as a label measures itself.
    const int titleHeight = QFontMetrics(font).boundingRect(titleBounds, Qt::AlignLeft | Qt::TextWordWrap, text).height();
    const int height = std::max(titleHeight, small.height());
    if (p) {
        p->save();
        p->setFont(ringFont);
        p->setPen(color(PaletteToken::caution));
        p->drawText(QRect(rect.left(), y, ringWidth, height), Qt::AlignLeft | Qt::AlignVCenter, ring);
        p->setFont(font);
        p->setPen(color(PaletteToken::text));
        p->drawText(QRect(titleLeft, y, titleBounds.width(), height), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                    text);
        p->restore();
    }
    return y + height - rect.top();
}

template <class Row>
using Walk = int (*)(const Row&, const QRect&, bool, QPainter*);

template <class Row>
class WeeklyRowDelegate final : public QStyledItemDelegate {
public:
    WeeklyRowDelegate(FittedListView* view, Walk<Row> walk) : QStyledItemDelegate(view), view_(view), walk_(walk) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* row = RowListModel<Row>::row(index);
        if (!row) return;
        painter->save();
        painter->setClipRect(option.rect);
        walk_(*row, option.rect, index.row() == 0, painter);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {view_->rowWidth(), view_->rowHeight(index.row())};
    }

private:
    FittedListView* view_;
    Walk<Row> walk_;
};

template <class Row>
FittedListView* rowList(RowListModel<Row>* model, Walk<Row> walk, const char* name) {
    auto* list = new FittedListView([model, walk](int row, int width) {
        const auto& rows = model->rows();
        if (row >= static_cast<int>(rows.size())) return 0;
        return walk(rows[static_cast<std::size_t>(row)], QRect(0, 0, width, 0), row == 0, nullptr);
    });
    list->setObjectName(QString::fromLatin1(name));
    // Rows are measured and placed a batch at a time, each on its own turn
    // of the event loop: a list of a year's rows given at once would
    // otherwise hold the window until every row was measured.
    list->setLayoutMode(QListView::Batched);
    list->setBatchSize(50);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new WeeklyRowDelegate<Row>(list, walk));
    list->setModel(model);
    model->setParent(list);
    return list;
}

}  // namespace
}  // namespace weekly_rows

QString stalledRowText(const WeeklyScreenState::Stalled& row) {
    using weekly_rows::qs;
    return qs(row.name) + QStringLiteral(", ") + qs(row.officeName) + QStringLiteral(". ") + qs(row.sentence);
}

QString unkeptRowText(const WeeklyScreenState::Unkept& row) {
    using weekly_rows::qs;
    return row.weekday ? qs(row.title) + QStringLiteral(", ") + qs(*row.weekday) : qs(row.title);
}

FittedListView* stalledList(StalledListModel* model) {
    return weekly_rows::rowList<WeeklyScreenState::Stalled>(model, &weekly_rows::walkStalled, "stalledList");
}

FittedListView* unkeptList(UnkeptListModel* model) {
    return weekly_rows::rowList<WeeklyScreenState::Unkept>(model, &weekly_rows::walkUnkept, "unkeptList");
}

QString dueRowText(const std::string& title) { return QString::fromStdString(title); }

FittedListView* dueList(DueListModel* model) {
    return weekly_rows::rowList<std::string>(model, &weekly_rows::walkDue, "dueList");
}

}  // namespace orvel::views
