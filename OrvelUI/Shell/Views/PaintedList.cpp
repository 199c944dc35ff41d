/*
 * Draws the pieces of a card straight onto a painter and keeps a list view as tall as its rows, up
 * to a cap. Measuring and drawing share the same font and line breaking, so a size asked for
 * beforehand matches what is drawn later. The list holds one cached height per model row, with -1
 * for not yet measured; model signals shift or clear entries and then have the height fitted
 * again. Fitting chooses between the full height and a capped one with a scroll bar, and that
 * choice in turn sets the width rows are drawn at.
 */
#include "OrvelUI/Shell/Views/PaintedList.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace painted {

namespace {

QFont chipFont() {
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// Both the size and the drawing go through here, so the width is measured on the capitals that are
// drawn.
QString chipText(const ChipState& c) { return QString::fromStdString(c.text).toUpper(); }

// The lines `text` breaks into at `width`; with `maxLines`, the last kept
// line runs on to the end of the text (the caller elides it).
std::vector<QString> paintedLines(const QString& text, const QFont& font, int width, int maxLines) {
    // Empty text or a width of zero still gives one line, so callers get a height of one line
    // rather than none.
    std::vector<QString> out;
    if (text.isEmpty() || width <= 0) {
        out.push_back(text);
        return out;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With a limit of 2, one line is already kept when the second is made: 1 + 1 == 2, so
        // everything from that line's start to the end of the text is kept as one piece.
        if (maxLines > 0 && static_cast<int>(out.size()) + 1 == maxLines) {
            out.push_back(text.mid(line.textStart()));
            break;
        }
        out.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (out.empty()) out.push_back(QString());
    return out;
}

}  // namespace

void cardFrame(QPainter& p, const QRect& rect, std::optional<PaletteToken> tint) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in on each side centres the one-pixel outline on whole pixels and keeps it
    // inside the rectangle.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, tint ? color(*tint, 0.1) : color(PaletteToken::surface));
    p.setPen(tint ? color(*tint, 0.3) : color(PaletteToken::hairline));
    p.drawPath(path);
    p.restore();
}

QSize chipSize(const ChipState& c) {
    // Fractions are rounded up before the margins go on, so no letter is cut: an advance of 31.2
    // gives 32 + 20 = 52.
    const QFontMetricsF m(chipFont());
    // 6 either side, a one-pixel outline and the label's indent, as the
    // chip label draws it.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(chipText(c)))) + 20,
            static_cast<int>(std::ceil(m.height())) + 6};
}

void chip(QPainter& p, const ChipState& c, QPoint topLeft) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(topLeft, chipSize(c));
    QPainterPath path;
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (c.filled) {
        p.fillPath(path, color(c.color));
    } else {
        p.fillPath(path, color(c.color, 0.14));
        p.setPen(color(c.color, 0.28));
        p.drawPath(path);
    }
    p.setFont(chipFont());
    p.setPen(c.filled ? color(PaletteToken::background) : color(c.color));
    p.drawText(box.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, chipText(c));
    p.restore();
}

void dot(QPainter& p, PaletteToken c, QPoint topLeft, int size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color(c));
    p.drawEllipse(QRect(topLeft, QSize(size, size)));
    p.restore();
}

// Line count times line spacing, the same step `wrapped` moves down by: three lines at a spacing
// of 16 make 48.
int wrappedHeight(const QString& text, const QFont& font, int width, int maxLines) {
    return static_cast<int>(paintedLines(text, font, width, maxLines).size()) * QFontMetrics(font).lineSpacing();
}

void wrapped(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& c, int maxLines) {
    const auto lines = paintedLines(text, font, rect.width(), maxLines);
    const QFontMetrics m(font);
    p.save();
    p.setFont(font);
    p.setPen(c);
    int y = rect.top();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The line at the limit may carry the whole rest of the text. Its line feeds become spaces
        // so that it is elided and drawn as a single line; if it fits, eliding leaves it whole.
        if (maxLines > 0 && static_cast<int>(i) + 1 == maxLines)
            line = m.elidedText(line.replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, rect.width());
        p.drawText(QRect(rect.left(), y, rect.width(), m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   line.trimmed());
        y += m.lineSpacing();
    }
    p.restore();
}

}  // namespace painted

FittedListView::FittedListView(Measure measure, QWidget* parent) : QListView(parent), measure_(std::move(measure)) {
    setFrameShape(QFrame::NoFrame);
    // No gaps between rows: `fit` takes the plain sum of the row heights as the height of the
    // content.
    setSpacing(0);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void FittedListView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    heights_.assign(static_cast<std::size_t>(model ? model->rowCount() : 0), -1);
    if (!model) return;
    // Positions below a changed row move even when the scroll bar stays as it is, a case in which
    // `fit` alone schedules no layout.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        forget(first.row(), last.row());
        relayout();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Later heights move along with their rows: inserting rows 2 to 4 puts three unmeasured
        // entries at index 2.
        heights_.insert(heights_.begin() + std::min<std::ptrdiff_t>(first, std::ssize(heights_)),
                        static_cast<std::size_t>(last - first + 1), -1);
        // A row's height may depend on whether it comes first.
        if (first == 0) forget(0, last + 1);
        fit();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // `last` is inclusive, so one is added for the half-open range: removing rows 1 and 2
        // erases entries [1, 3).
        const auto from = std::min<std::ptrdiff_t>(first, std::ssize(heights_));
        const auto to = std::min<std::ptrdiff_t>(last + 1, std::ssize(heights_));
        heights_.erase(heights_.begin() + from, heights_.begin() + to);
        // The row that has moved up to the front was measured when it was not the first.
        if (first == 0) forget(0, 0);
        fit();
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
        heights_.assign(static_cast<std::size_t>(model->rowCount()), -1);
        fit();
    });
    fit();
}

void FittedListView::forget(int first, int last) {
    for (int i = std::max(first, 0); i <= last && i < static_cast<int>(heights_.size()); ++i)
        heights_[static_cast<std::size_t>(i)] = -1;
}

// Leaves room for the scroll bar once the rows no longer fit: 500 wide with a 14 wide bar gives
// 486. Never under 120, even before the list has a real size.
int FittedListView::rowWidth() const {
    const int full = width() - 2 * frameWidth();
    return std::max(120, fitsAll_ ? full : full - verticalScrollBar()->sizeHint().width());
}

int FittedListView::rowHeight(int row) const {
    if (row < 0 || row >= static_cast<int>(heights_.size())) return 0;
    const int width = rowWidth();
    // One width holds for the whole cache, so a new width clears all of it and rows are measured
    // again as they are asked for.
    if (width != measuredWidth_) {
        std::fill(heights_.begin(), heights_.end(), -1);
        measuredWidth_ = width;
    }
    auto& h = heights_[static_cast<std::size_t>(row)];
    if (h < 0) h = measure_ ? measure_(row, width) : 0;
    return h;
}

int FittedListView::cap() const {
    // A page that holds this list scrolls too; the list stays short enough
    // for the page around it to show.
    const int window = this->window() ? this->window()->height() : 0;
    // A window 900 high allows 740; one 300 high would allow 140, so the floor of 240 applies.
    return std::max(240, window - 160);
}

void FittedListView::relayout() {
    fit();
    scheduleDelayedItemsLayout();
}

void FittedListView::fit() {
    const int limit = cap();
    // Fitting is judged at the width without a scroll bar; judged at the narrower width, the
    // outcome would depend on the previous one.
    const int full = std::max(120, width() - 2 * frameWidth());
    const int rows = static_cast<int>(heights_.size());
    int total = 0;
    bool all = true;
    for (int i = 0; i < rows; ++i) {
        // When the cache belongs to another width, rows are measured directly and not stored,
        // which leaves the heights kept for that width in place.
        total += (full == measuredWidth_) ? rowHeight(i) : (measure_ ? measure_(i, full) : 0);
        // Stops at the first row over the limit, so a long list is not measured to its end here;
        // the limit then stands in for the unfinished total.
        if (total > limit) {
            all = false;
            break;
        }
    }
    if (all != fitsAll_) {
        fitsAll_ = all;
        setVerticalScrollBarPolicy(all ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        scheduleDelayedItemsLayout();
    }
    setFixedHeight(std::max(1, (all ? total : limit) + 2 * frameWidth()));
}

void FittedListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // `fit` sets the height itself, and answering that height change would call it again for
    // nothing.
    if (event->size().width() != event->oldSize().width()) {
        fit();
        scheduleDelayedItemsLayout();
    }
}

void FittedListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // The window is looked up on showing, since the list may have been put into another one; the
    // filter moves along with it.
    if (auto* w = window(); w != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = w;
        if (w && w != this) w->installEventFilter(this);
    }
    fit();
}

bool FittedListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) fit();
    return QListView::eventFilter(watched, event);
}

}  // namespace orvel::views
