/*
 * Draws brief items as painted cards in a list, without a widget tree for each card. One walk down
 * the card, CardWalk, serves measuring, painting, hit testing, tooltips and the cursor, so what is
 * drawn and what reacts come from the same arithmetic. The delegate reruns that walk through
 * geometryOf whenever it needs a rectangle, and hands a hit to onAction with a copy of the card.
 * The current row also gets real buttons, laid over the painted ones as a persistent editor.
 * briefItemList joins list, delegate, model and cursor filter and makes the list their owner.
 */
#include "OrvelUI/Today/Views/BriefItemList.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QTextLayout>
#include <cmath>
#include <QToolTip>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PaintedList.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// This gap is part of the row, above the card, in rows after the first. Code that turns a row into
// a card must therefore know whether the row is the first.
constexpr int cardGap = 13;
constexpr int lineGap = 8;
constexpr int padTop = 13;  // 8 around the column and 5 inside it
constexpr int padRight = 13;
constexpr int barLeft = 1;
constexpr int textLeft = 13;  // the bar, then 10
constexpr int arrowGap = 13;

QString bq(const std::string& s) { return QString::fromStdString(s); }

QFont headlineFont() { return font(text::body, QFont::DemiBold); }
QFont detailFont() { return font(text::callout); }
QFont footFont() { return font(text::footnote); }
QFont linkFont() { return font(text::callout); }
QFont captionFont(QFont::Weight weight = QFont::Normal) { return font(text::caption, weight); }
QFont caption2Font() { return font(text::caption2); }
QFont headingFont() {
    auto f = font(text::caption, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return f;
}
// Used for the system-coloured chips drawn here. Their box is still measured by painted::chipSize,
// so a larger font here would not widen the box.
QFont chipFont() {
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// The desktop's own purple and blue, for the two chips that are not
// palette colours.
QColor chipSystemColor(const std::string& name) {
    return name == "purple" ? QColor(191, 90, 242) : QColor(10, 132, 255);
}

// The system colour plays no part in the size, so a chip takes the same room whichever way it is
// drawn.
QSize cardChipSize(const CardChipState& c) { return painted::chipSize({c.text, c.tone, c.filled}); }

void cardChip(QPainter& p, const CardChipState& c, QPoint topLeft) {
    if (!c.systemColor) {
        painted::chip(p, {c.text, c.tone, c.filled}, topLeft);
        return;
    }
    const QColor base = chipSystemColor(*c.systemColor);
    auto tinted = [&](double a) {
        QColor out = base;
        out.setAlphaF(static_cast<float>(a));
        return out;
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(topLeft, cardChipSize(c));
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // box; without it the outline would blur and spill over the edge.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, tinted(0.14));
    p.setPen(tinted(0.28));
    p.drawPath(path);
    p.setFont(chipFont());
    p.setPen(base);
    // The text starts 7 pixels in from the box's left edge; the other edges stay as they are, so
    // it is centred vertically in the full height.
    p.drawText(box.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, bq(c.text).toUpper());
    p.restore();
}

QString reasoningText(const BriefItemCardState& s) {
    return symbolGlyph(s.reasoningSymbol) + QStringLiteral(" ") + bq(s.reasoningTitle);
}

// Two pixels of slack are added to the measured width. Links, arrows and factor columns are placed
// with this figure, so changing it moves both the drawing and the clickable areas.
int advance(const QFont& f, const QString& text) { return QFontMetrics(f).horizontalAdvance(text) + 2; }

// Where the card's pieces go at a width; with a painter, it draws them too.
struct CardGeometry {
    // Found by the walk itself, not taken from the rectangle passed in, which has zero height when
    // a card is measured.
    int height = 0;  // the card itself, without the gap above it
    QRect reasoning;
    QRect promote;
    QRect demote;
    // Hover areas with their help texts, one for each factor row of an open panel; they share the
    // coordinates of the card rectangle.
    std::vector<std::pair<QRect, std::string>> tips;
};

// Walks the card from top to bottom with y_ as the running top edge. The step helpers draw at y_
// when there is a painter and move y_ on by the same amount when there is none. A step that moved
// y_ just while painting would make the painted card differ from the measured height and the hit
// areas.
class CardWalk {
public:
    // A card 400 wide leaves 400 - 13 - 13 = 374 for text. One 50 wide would leave 24, so the
    // floor of 80 applies and the content runs past the card's right edge.
    CardWalk(const BriefItemCardState& s, const QRect& card, QPainter* p)
        : s_(s), p_(p), left_(card.left() + textLeft), width_(std::max(80, card.width() - textLeft - padRight)),
          y_(card.top() + padTop) {}

    CardGeometry run(const QRect& card) {
        CardGeometry g;
        // The frame goes first because what follows is painted over it.
        if (p_) painted::cardFrame(*p_, card, std::nullopt);
        chips();
        text(s_.headline, headlineFont(), PaletteToken::text);
        y_ += lineGap;
        if (!s_.detail.empty()) {
            text(s_.detail, detailFont(), PaletteToken::textSecondary);
            y_ += lineGap;
        }
        if (s_.degradation) symbolText(*s_.degradation);
        if (s_.levelReason) symbolText(*s_.levelReason);
        actions(g);
        if (s_.isExpanded) {
            // Leaves 8 + 5 = 13 above the divider; the next step leaves its own pixel and another
            // 13 below it.
            y_ += lineGap + 5;
            if (p_) p_->fillRect(QRect(left_, y_, width_, 1), color(PaletteToken::hairline));
            y_ += 1 + 5 + lineGap;
            panel(g);
        }
        // The top padding is used again as the bottom padding.
        y_ += padTop;
        g.height = y_ - card.top();
        // The level bar is drawn last because its length depends on the finished height. It stops
        // 8 short of both ends, so a card 200 high gets a bar of 184.
        if (p_) {
            p_->save();
            p_->setRenderHint(QPainter::Antialiasing);
            QPainterPath bar;
            bar.addRoundedRect(QRectF(card.left() + barLeft, card.top() + 8, 3, g.height - 16), 1, 1);
            p_->fillPath(bar, color(s_.levelBar));
            p_->restore();
        }
        g.tips = std::move(tips_);
        return g;
    }

private:
    // Chips run left to right on one line and do not wrap. The reclassified chip is set against
    // the right edge of the same line, and the tallest chip decides how far y_ moves.
    void chips() {
        int x = left_;
        int height = 0;
        for (const auto& c : s_.chips) {
            const auto size = cardChipSize(c);
            if (p_) cardChip(*p_, c, {x, y_});
            x += size.width() + 5;
            height = std::max(height, size.height());
        }
        if (s_.reclassified) {
            const auto size = cardChipSize(*s_.reclassified);
            if (p_) cardChip(*p_, *s_.reclassified, {left_ + width_ - size.width(), y_});
            height = std::max(height, size.height());
        }
        // With no chips there is neither a line nor a gap, so the headline moves up to the top
        // padding.
        if (height > 0) y_ += height + lineGap;
    }

    // Wrapped plain text; a line set in a fallback font (CJK, emoji) is as
    // tall as that font needs.
    int text(const std::string& t, const QFont& f, PaletteToken tone, int indent = 0) {
        QString q = bq(t);
        // QTextLayout does not break at a plain newline, so each one becomes a line separator,
        // which it does honour.
        q.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(q, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const qreal spacing = QFontMetricsF(f).lineSpacing();
        qreal height = 0;
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width_ - indent);
            const qreal h = std::max(line.height(), spacing);
            line.setPosition(QPointF(0, height + (h - line.height()) / 2));
            height += h;
        }
        layout.endLayout();
        // Text that yields no height still reserves one line, so the pieces below keep their
        // distance.
        if (height <= 0) height = spacing;
        // Rounding up keeps the next piece on a whole pixel and clear of the last line.
        const int h = static_cast<int>(std::ceil(height));
        if (p_) {
            p_->save();
            p_->setPen(color(tone));
            layout.draw(p_, QPointF(left_ + indent, y_));
            p_->restore();
        }
        y_ += h;
        return h;
    }

    // A heading takes exactly one line and is not wrapped.
    void heading(const std::string& t) {
        const auto f = headingFont();
        const int h = QFontMetrics(f).lineSpacing();
        if (p_) {
            p_->save();
            p_->setFont(f);
            p_->setPen(color(PaletteToken::textTertiary));
            p_->drawText(QRect(left_, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter, bq(t).toUpper());
            p_->restore();
        }
        y_ += h;
    }

    void symbolText(const SymbolTextState& line) {
        const auto f = footFont();
        const QString glyph = symbolGlyph(line.symbol);
        // The text is indented by the glyph's width plus 6, so wrapped lines hang under the first
        // word and not under the glyph.
        const int indent = advance(f, glyph) + 6;
        // The glyph has to be drawn before text() is called, since that call moves y_ below the
        // line.
        if (p_) {
            p_->save();
            p_->setFont(f);
            p_->setPen(color(line.tone));
            p_->drawText(QRect(left_, y_, indent, QFontMetrics(f).lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         glyph);
            p_->restore();
        }
        text(line.text, f, PaletteToken::textSecondary, indent);
        y_ += lineGap;
    }

    // The three rectangles are filled in with or without a painter, because clicks, tooltips, the
    // cursor and the real buttons depend on them.
    void actions(CardGeometry& g) {
        const auto f = linkFont();
        const int h = QFontMetrics(f).height() + 2;
        const QString reasoning = reasoningText(s_);
        const QString up = symbolGlyph("arrow.up");
        const QString down = symbolGlyph("arrow.down");
        g.reasoning = QRect(left_, y_, advance(f, reasoning), h);
        // Arrows are placed from the right edge inwards. With left_ 13, width_ 374 and arrows 16
        // wide, demote starts at 13 + 374 - 16 = 371 and promote at 371 - 13 - 16 = 342.
        g.demote = QRect(left_ + width_ - advance(f, down), y_, advance(f, down), h);
        g.promote = QRect(g.demote.left() - arrowGap - advance(f, up), y_, advance(f, up), h);
        if (p_) {
            p_->save();
            p_->setFont(f);
            p_->setPen(color(PaletteToken::goldBright));
            p_->drawText(g.reasoning, Qt::AlignLeft | Qt::AlignVCenter, reasoning);
            // A disabled arrow keeps its place and is drawn in the tertiary tone, so the row does
            // not shift at the ends of the scale.
            p_->setPen(s_.promoteEnabled ? color(PaletteToken::goldBright) : color(PaletteToken::textTertiary));
            p_->drawText(g.promote, Qt::AlignLeft | Qt::AlignVCenter, up);
            p_->setPen(s_.demoteEnabled ? color(PaletteToken::goldBright) : color(PaletteToken::textTertiary));
            p_->drawText(g.demote, Qt::AlignLeft | Qt::AlignVCenter, down);
            p_->restore();
        }
        y_ += h;
    }

    // Draws on the current line with the text's right end at right. Like leftText it leaves y_
    // alone, so several pieces can share a line and the caller moves on afterwards.
    void rightAligned(const QString& t, const QFont& f, PaletteToken tone, int right, int height) {
        if (!p_) return;
        p_->save();
        p_->setFont(f);
        p_->setPen(color(tone));
        const int w = advance(f, t);
        p_->drawText(QRect(right - w, y_, w, height), Qt::AlignRight | Qt::AlignVCenter, t);
        p_->restore();
    }

    void leftText(const QString& t, const QFont& f, PaletteToken tone, int width, int height) {
        if (!p_) return;
        p_->save();
        p_->setFont(f);
        p_->setPen(color(tone));
        // A name too long for its column is cut with an ellipsis, so it does not run under the
        // figures on the right.
        p_->drawText(QRect(left_, y_, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(f).elidedText(t, Qt::ElideRight, width));
        p_->restore();
    }

    void factors(const FactorsState& f) {
        heading(f.heading);
        for (const auto& row : f.rows) {
            y_ += lineGap;
            const int top = y_;
            // Both caption sizes share the taller height, so name, confidence and weight are
            // centred on the same line.
            const int line = std::max(QFontMetrics(captionFont()).height(), QFontMetrics(caption2Font()).height());
            const QString weight = bq(row.weight);
            // Columns are taken off the right edge in turn. With left_ 13 and width_ 374 it starts
            // at 387; a weight 30 wide leaves 387 - 36 = 351, a confidence 40 wide leaves 305, and
            // the name gets 292.
            int right = left_ + width_;
            rightAligned(weight, captionFont(), PaletteToken::textSecondary, right, line);
            right -= advance(captionFont(), weight) + 6;
            if (row.confidence) {
                rightAligned(bq(*row.confidence), caption2Font(), PaletteToken::textTertiary, right, line);
                right -= advance(caption2Font(), bq(*row.confidence)) + 6;
            }
            leftText(bq(row.name), captionFont(QFont::Medium), PaletteToken::text, std::max(10, right - left_), line);
            y_ += line + 2;
            if (p_) {
                p_->save();
                p_->setRenderHint(QPainter::Antialiasing);
                QPainterPath track;
                track.addRoundedRect(QRectF(left_, y_, width_, 4), 2, 2);
                p_->fillPath(track, color(PaletteToken::hairline));
                // The clamp keeps the filled part within its track: a fraction of 1.2 fills the
                // full width, and one of zero or less draws no fill.
                const double fraction = std::clamp(row.fraction, 0.0, 1.0);
                if (fraction > 0) {
                    QPainterPath chunk;
                    chunk.addRoundedRect(QRectF(left_, y_, width_ * fraction, 4), 2, 2);
                    p_->fillPath(chunk, color(PaletteToken::textSecondary));
                }
                p_->restore();
            }
            y_ += 4 + 2;
            text(row.note, captionFont(), PaletteToken::textSecondary);
            // Recorded after the note is laid out, because the hover area runs from the name down
            // to the end of the note.
            tips_.emplace_back(QRect(left_, top, width_, y_ - top), row.help);
        }
        y_ += lineGap;
        const auto chip = cardChipSize(f.confidence);
        // The taller of text and chip sets the line, and the chip is centred in it: a text height
        // of 20 and a chip of 16 put the chip 2 pixels down.
        const int line = std::max(QFontMetrics(captionFont()).height(), chip.height());
        int right = left_ + width_ - chip.width();
        if (p_) cardChip(*p_, f.confidence, {right, y_ + (line - chip.height()) / 2});
        right -= 6;
        rightAligned(bq(f.composite), captionFont(), PaletteToken::text, right, line);
        right -= advance(captionFont(), bq(f.composite)) + 6;
        leftText(bq(f.compositeLabel), captionFont(QFont::Medium), PaletteToken::text, std::max(10, right - left_), line);
        y_ += line + lineGap;
        text(f.coverageNote, caption2Font(), PaletteToken::textTertiary);
        if (f.whatMattersNote) {
            y_ += lineGap;
            text(*f.whatMattersNote, caption2Font(), PaletteToken::textTertiary);
        }
    }

    // Lays out the open panel: summary, factors, questions, provenance and context. Questions
    // appear under their heading and are left out when there is none.
    void panel(CardGeometry&) {
        text(s_.summary, detailFont(), PaletteToken::text);
        if (s_.factors) {
            y_ += 13;
            factors(*s_.factors);
        }
        if (s_.openQuestionsHeading) {
            y_ += 13;
            heading(*s_.openQuestionsHeading);
            for (const auto& question : s_.openQuestions) {
                y_ += 5;
                text(question, footFont(), PaletteToken::textSecondary);
            }
        }
        y_ += 13;
        heading(s_.provenanceHeading);
        y_ += 5;
        text(s_.sourceSentence, footFont(), PaletteToken::textSecondary);
        y_ += 5;
        text(s_.freshnessSentence, footFont(), PaletteToken::textSecondary);
        y_ += 13;
        text(s_.contextLine, captionFont(), PaletteToken::textTertiary);
    }

    // Held by reference, so the state must outlive the walk; geometryOf meets this by using the
    // walk as a temporary.
    const BriefItemCardState& s_;
    // Null means measure without drawing.
    QPainter* p_;
    int left_;
    int width_;
    int y_;
    std::vector<std::pair<QRect, std::string>> tips_;
};

// Takes the gap off the top of the row. A later row at 100 with a height of 213 holds a card at
// 113 with a height of 200; the first row is all card.
QRect cardRectOf(const QRect& row, bool first) { return first ? row : row.adjusted(0, cardGap, 0, 0); }

// Lays the whole card out again on each call, with nothing kept between calls. The rectangles come
// back in the coordinates of row, so callers can compare them directly with viewport positions.
CardGeometry geometryOf(const BriefItemCardState& s, const QRect& row, bool first, QPainter* p = nullptr) {
    const QRect card = cardRectOf(row, first);
    return CardWalk(s, card, p).run(card);
}

// The pointing hand over a drawn link or arrow, as over a link button.
class CardLinkCursor final : public QObject {
public:
    // The list is the parent, so the filter is deleted with it. The viewport pointer is kept for
    // comparison and is not called through.
    explicit CardLinkCursor(FittedListView* list) : QObject(list), list_(list), viewport_(list->viewport()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The viewport is compared as it was when the filter was put on: while
        // the list is being taken apart its own calls are no longer safe.
        if (event->type() != QEvent::MouseMove || watched != viewport_) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const auto index = list_->indexAt(at);
        bool over = false;
        if (const auto* c = BriefCardListModel::row(index)) {
            // A disabled arrow does not count, so the hand appears just where a click would act.
            const auto g = geometryOf(*c, list_->visualRect(index), index.row() == 0);
            over = g.reasoning.contains(at) || (c->promoteEnabled && g.promote.contains(at)) ||
                   (c->demoteEnabled && g.demote.contains(at));
        }
        if (over)
            list_->viewport()->setCursor(Qt::PointingHandCursor);
        else
            list_->viewport()->unsetCursor();
        // The move is passed on, so the list still handles it as usual.
        return false;
    }

private:
    FittedListView* list_;
    const QObject* viewport_;
};

QPushButton* cardButton(QWidget* parent, const char* name) {
    auto* button = linkButton("", text::callout, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// Gives the card as plain text, one piece to a line in the order it is drawn, with panel texts
// added just when the card is open. A factor named "A" with weight "B" and note "C" becomes "A B.
// C". Headings and confidence figures are not included.
QString briefItemCardText(const BriefItemCardState& c) {
    QStringList texts;
    for (const auto& chip : c.chips) texts << bq(chip.text);
    if (c.reclassified) texts << bq(c.reclassified->text);
    texts << bq(c.headline);
    if (!c.detail.empty()) texts << bq(c.detail);
    if (c.degradation) texts << bq(c.degradation->text);
    if (c.levelReason) texts << bq(c.levelReason->text);
    if (c.isExpanded) {
        texts << bq(c.summary);
        if (c.factors) {
            for (const auto& row : c.factors->rows) texts << bq(row.name + " " + row.weight + ". " + row.note);
            texts << bq(c.factors->compositeLabel + " " + c.factors->composite);
            texts << bq(c.factors->coverageNote);
        }
        for (const auto& q : c.openQuestions) texts << bq(q);
        texts << bq(c.sourceSentence) << bq(c.freshnessSentence) << bq(c.contextLine);
    }
    return texts.join(QLatin1Char('\n'));
}

BriefItemCardDelegate::BriefItemCardDelegate(FittedListView* view) : QStyledItemDelegate(view), view_(view) {}

// Measures the card from the top of an empty rectangle and adds the gap itself. A card 200 high
// needs a row of 200 when first and 213 otherwise, which matches what cardRectOf takes off again.
int BriefItemCardDelegate::measure(const BriefItemCardState& card, int width, bool first) {
    return geometryOf(card, QRect(0, 0, width, 0), true).height + (first ? 0 : cardGap);
}

// Answers in the coordinates of row, and gives a rectangle for a disabled arrow too; enabling is
// left to the caller.
QRect BriefItemCardDelegate::actionRect(const BriefItemCardState& card, const QRect& row, bool first, Action action) {
    const auto g = geometryOf(card, row, first);
    switch (action) {
        case Action::reasoning: return g.reasoning;
        case Action::promote: return g.promote;
        case Action::demote: return g.demote;
    }
    return {};
}

// Both figures come from the view, which briefItemList sets up with measure as its height
// function.
QSize BriefItemCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return {view_->rowWidth(), view_->rowHeight(index.row())};
}

void BriefItemCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const auto* c = BriefCardListModel::row(index);
    if (!c) return;
    painter->save();
    geometryOf(*c, option.rect, index.row() == 0, painter);
    // Drawn after the card so the outline lies over the frame, and around the card rather than the
    // row, which leaves the gap outside it.
    if (option.state & QStyle::State_Selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRect r = cardRectOf(option.rect, index.row() == 0);
        path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter->setPen(color(PaletteToken::goldDim));
        painter->drawPath(path);
    }
    painter->restore();
}

bool BriefItemCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* c = BriefCardListModel::row(index);
    if (!c || mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    const auto g = geometryOf(*c, option.rect, index.row() == 0);
    std::optional<Action> hit;
    // The arrows are tested after the link and win where the areas overlap, as they can on a
    // narrow card with a long link title.
    if (g.reasoning.contains(at)) hit = Action::reasoning;
    if (g.promote.contains(at) && c->promoteEnabled) hit = Action::promote;
    if (g.demote.contains(at) && c->demoteEnabled) hit = Action::demote;
    // A click outside the links or on a disabled arrow is reported as unhandled.
    if (!hit) return false;
    // A press on a link neither selects the card nor acts; the release does.
    if (event->type() == QEvent::MouseButtonRelease && onAction) {
        const BriefItemCardState card = *c;  // the model may change its rows while acting
        onAction(card, *hit);
    }
    return true;
}

bool BriefItemCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const auto* c = BriefCardListModel::row(index);
    if (!c || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto g = geometryOf(*c, option.rect, index.row() == 0);
    std::optional<std::string> tip;
    // An arrow explains itself even while it is disabled.
    if (g.promote.contains(event->pos())) tip = "Promote";
    if (g.demote.contains(event->pos())) tip = "Demote";
    for (const auto& [rect, help] : g.tips)
        if (rect.contains(event->pos())) tip = help;
    // Returning true with no tip hides the previous one and keeps the default help from running.
    if (!tip || tip->empty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(*tip), view);
    return true;
}

// Makes the real buttons for one row without the parts that vary: setEditorData fills in the link
// text and the enabled states, and updateEditorGeometry puts the buttons over the painted ones.
// The object names are the link between the three methods, so they must match.
QWidget* BriefItemCardDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("cardButtons"));
    auto* reasoning = cardButton(strip, "cardReasoning");
    auto* promote = cardButton(strip, "cardPromote");
    promote->setText(symbolGlyph("arrow.up"));
    promote->setProperty("symbol", QStringLiteral("arrow.up"));
    promote->setAccessibleName(QStringLiteral("Promote"));
    promote->setToolTip(plainToolTip("Promote"));
    auto* demote = cardButton(strip, "cardDemote");
    demote->setText(symbolGlyph("arrow.down"));
    demote->setProperty("symbol", QStringLiteral("arrow.down"));
    demote->setAccessibleName(QStringLiteral("Demote"));
    demote->setToolTip(plainToolTip("Demote"));
    // A persistent index follows its row when others are added or removed and turns invalid when
    // the row itself goes, so a late click does not act on a neighbour.
    const QPersistentModelIndex at(index);
    auto* self = const_cast<BriefItemCardDelegate*>(this);
    auto press = [self, at](Action action) {
        const auto* card = BriefCardListModel::row(at);
        if (!card || !self->onAction) return;
        // The card is read anew at the click, so an arrow whose level has meanwhile reached its
        // end does nothing even if the button still looks enabled.
        if ((action == Action::promote && !card->promoteEnabled) || (action == Action::demote && !card->demoteEnabled))
            return;
        const BriefItemCardState copy = *card;  // the model may change its rows while acting
        self->onAction(copy, action);
    };
    // The strip is the context object, so these connections end when the editor is closed and
    // deleted.
    QObject::connect(reasoning, &QPushButton::clicked, strip, [press] { press(Action::reasoning); });
    QObject::connect(promote, &QPushButton::clicked, strip, [press] { press(Action::promote); });
    QObject::connect(demote, &QPushButton::clicked, strip, [press] { press(Action::demote); });
    return strip;
}

// Runs when the editor opens and again from the dataChanged handler in briefItemList, so it may
// set just what can change during the editor's life.
void BriefItemCardDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const auto* card = BriefCardListModel::row(index);
    if (!card) return;
    editor->setProperty("itemID", bq(card->id));
    if (auto* reasoning = editor->findChild<QPushButton*>(QStringLiteral("cardReasoning"))) {
        reasoning->setText(reasoningText(*card));
        reasoning->setProperty("symbol", bq(card->reasoningSymbol));
    }
    if (auto* promote = editor->findChild<QPushButton*>(QStringLiteral("cardPromote")))
        promote->setEnabled(card->promoteEnabled);
    if (auto* demote = editor->findChild<QPushButton*>(QStringLiteral("cardDemote")))
        demote->setEnabled(card->demoteEnabled);
}

void BriefItemCardDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    const auto* card = BriefCardListModel::row(index);
    if (!card) return;
    const auto g = geometryOf(*card, option.rect, index.row() == 0);
    // The strip spans the three areas, and the buttons are then placed relative to its corner.
    // With the link at (13, 100) and promote at (342, 100), promote sits at (329, 0) inside the
    // strip.
    const QRect strip = g.reasoning.united(g.promote).united(g.demote);
    editor->setGeometry(strip);
    const auto place = [&](const char* name, const QRect& r) {
        if (auto* b = editor->findChild<QPushButton*>(QString::fromLatin1(name)))
            b->setGeometry(r.translated(-strip.topLeft()));
    };
    place("cardReasoning", g.reasoning);
    place("cardPromote", g.promote);
    place("cardDemote", g.demote);
}

// The list takes ownership of the model and of the delegate, which is handed back through the
// reference so the caller can set onAction. Neither may be used after the list is gone.
FittedListView* briefItemList(BriefCardListModel* model, BriefItemCardDelegate*& delegate) {
    auto* list = new FittedListView([model](int row, int width) {
        const auto& rows = model->rows();
        // A row past the end measures zero instead of reading outside the vector.
        return row < static_cast<int>(rows.size())
                   ? BriefItemCardDelegate::measure(rows[static_cast<std::size_t>(row)], width, row == 0)
                   : 0;
    });
    list->setObjectName(QStringLiteral("briefItemList"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A list that scrolls itself inside the scrolling page moves a card at
    // a time, so it always rests with its top card whole.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    delegate = new BriefItemCardDelegate(list);
    list->setItemDelegate(delegate);
    // setModel gives the view a new selection model, so it must come before the connection to
    // selectionModel() below, which would otherwise watch the wrong object.
    list->setModel(model);
    model->setParent(list);
    // Clicks and keys open no editor of their own; the handler below does it in code when the
    // current row changes.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->viewport()->installEventFilter(new CardLinkCursor(list));
    // Only the current card carries real buttons.
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                     [list](const QModelIndex& now, const QModelIndex& before) {
                         // A persistent editor stays open until it is closed, so without this step
                         // each visited card would keep its buttons.
                         if (before.isValid() && list->isPersistentEditorOpen(before))
                             list->closePersistentEditor(before);
                         if (now.isValid()) list->openPersistentEditor(now);
                     });
    // A changed row refreshes the real buttons over it.
    QObject::connect(model, &QAbstractItemModel::dataChanged, list,
                     [list, delegate](const QModelIndex& first, const QModelIndex& last) {
                         // The capture copies the pointer behind the reference parameter, so the
                         // handler does not depend on the caller's variable staying alive.
                         const auto current = list->currentIndex();
                         // Just a change that covers the current row matters: rows 2 to 5 refresh
                         // the buttons when row 3 is current, but not when row 6 is.
                         if (!current.isValid() || current.row() < first.row() || current.row() > last.row()) return;
                         if (auto* editor = list->indexWidget(current)) delegate->setEditorData(editor, current);
                     });
    return list;
}

}  // namespace orvel::views
