/*
 * Builds the small Qt widgets that the shell's views are put together from: labels, chips,
 * headings, rules, cards and link buttons. Text goes in as plain text unless markupLabel is used,
 * which escapes its input before it adds any tags. Two label classes change how QLabel measures
 * and paints, so that a long name or an unbroken word does not force a row or pane wide. Their
 * size hints and their painting must measure the text alike, because a layout hands out room by
 * the hints before anything is drawn. The builders return a widget under the parent passed;
 * without one, the caller must give it a home, usually by adding it to a layout.
 */
#include "OrvelUI/Shell/Views/Components.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }


// Replaces the widget's whole style sheet, so a later setStyleSheet on the same label drops this
// colour. Fonts are kept out of the sheet, which lets callers change them freely.
void setColor(QWidget* w, PaletteToken token) {
    w->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(token)));
}

// A chip: one line, as wide as its text. A long one (an outside name)
// gives way when its row is short of room, down to a least width: its text
// is then cut short, and its tooltip reads whole.
class ChipLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // QLabel's minimum for an unwrapped text is its full width, which would keep a row from
    // shrinking the chip. What is not text (padding and border) is kept, and the text is capped at
    // leastTextWidth. With 14 of padding and border, a text 300 wide gives a minimum of 164, while
    // one 80 wide keeps its 94.
    QSize minimumSizeHint() const override {
        QSize hint = QLabel::minimumSizeHint();
        const int chrome = hint.width() - fontMetrics().horizontalAdvance(text());
        hint.setWidth(std::min(hint.width(), chrome + leastTextWidth));
        return hint;
    }

protected:
    // Touches the tooltip only when the text changes between whole and cut. As cut_ starts false,
    // a chip that has always fitted never sets one.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const bool cut = shown() != text();
        if (cut != cut_) setToolTip(cut ? plainToolTip(text().toStdString()) : QString());
        cut_ = cut;
    }
    // QLabel would clip a long text at the edge, so the cut case is drawn here, in the same
    // contentsRect that shown() measures against.
    void paintEvent(QPaintEvent* event) override {
        if (shown() == text()) return QLabel::paintEvent(event);
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), shown(), foregroundRole());
    }

private:
    static constexpr int leastTextWidth = 150;

    // elidedText gives the text back unchanged when it fits, so comparing the result with text()
    // tells whether the chip is cut.
    QString shown() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }

    bool cut_ = false;
};

// The mark that preferOneLine leaves on a label and WrappingLabel::sizeHint reads. On a label
// without it the property is an invalid QVariant, which reads as false.
constexpr const char* oneLineProperty = "prefersOneLine";

// A wrapped plain text that also breaks inside a word wider than the room
// it is given: a path, an address or a name without spaces. A QLabel holds
// its width to its longest word, which makes a pane wider than a small
// window. While every word fits it is an ordinary label, drawn as before.
class WrappingLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // Lowers QLabel's minimum, which holds the longest word, to about ten characters, and never
    // raises it. With an average character 7 wide and no frame, a path 400 wide may shrink to 70,
    // while a word 28 wide keeps 28.
    QSize minimumSizeHint() const override {
        QSize hint = QLabel::minimumSizeHint();
        if (breaksWords())
            hint.setWidth(std::min(hint.width(), chrome() + fontMetrics().averageCharWidth() * narrowestChars));
        return hint;
    }

    // Only a wrapped plain label marked by preferOneLine is measured here. A text with line breaks
    // is as wide as its widest line.
    QSize sizeHint() const override {
        if (!breaksWords() || !property(oneLineProperty).toBool()) return QLabel::sizeHint();
        // Measured as QLabel measures a line, so that at this width it is one.
        const int width = chrome() + fontMetrics()
                                         .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                       Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text())
                                         .width();
        // The height is asked for at this same width, so that both halves of the hint describe one
        // layout.
        return {width, heightForWidth(width)};
    }

    // Where the longest word fits, QLabel's answer holds; below that width the lines are broken
    // and added up here. paintEvent switches at the same width, and the two must stay in step, or
    // the height reserved would not match the lines drawn.
    int heightForWidth(int width) const override {
        if (!breaksWords() || width >= wordsFitFrom()) return QLabel::heightForWidth(width);
        QTextLayout layout;
        return laidOut(layout, width - chrome()) + chrome(Qt::Vertical);
    }

protected:
    // Lays the narrow text out again and places it by hand. Sideways alignment is already in the
    // layout's text option, so only the top has to be worked out.
    void paintEvent(QPaintEvent* event) override {
        if (!breaksWords() || width() >= wordsFitFrom()) return QLabel::paintEvent(event);
        const int m = margin();
        const QRect area = contentsRect().adjusted(m, m, -m, -m);
        QTextLayout layout;
        const int height = laidOut(layout, area.width());
        qreal top = area.top();
        // A text taller than its area starts at the top instead of above it, so its first lines
        // stay in view. In an area 60 high, a text 40 high starts 10 down.
        if (alignment() & Qt::AlignVCenter) top += std::max(0, area.height() - height) / 2.0;
        // QRect::bottom() is the last row inside the area, so one is added to reach the edge on
        // which the text rests.
        if (alignment() & Qt::AlignBottom) top = area.bottom() + 1 - height;
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        layout.draw(&painter, QPointF(area.left(), top));
    }

private:
    // Below this many average characters, words break only where spaces are.
    static constexpr int narrowestChars = 10;

    // Asked anew on each call, so a label whose wrapping or format is changed later follows by
    // itself. Rich or unwrapped text is left to QLabel.
    bool breaksWords() const { return wordWrap() && textFormat() == Qt::PlainText; }
    // The width from which its longest word fits, frame and margins included.
    int wordsFitFrom() const { return QLabel::minimumSizeHint().width(); }
    // The room around the text along one axis, both sides together: a margin of 4 alone counts as
    // 8.
    int chrome(Qt::Orientation o = Qt::Horizontal) const {
        const QMargins frame = contentsMargins();
        const int margins = o == Qt::Horizontal ? frame.left() + frame.right() : frame.top() + frame.bottom();
        return margins + 2 * margin() + frameWidth() * 2;
    }
    // Lays the text out `width` wide, breaking inside words where it must;
    // its height.
    int laidOut(QTextLayout& layout, int width) const {
        QString shown = text();
        // QTextLayout holds a single paragraph and does not end a line at a newline, but it does
        // at a line separator.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        layout.setFont(font());
        QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
        // Breaks at a word boundary where the line has one, and inside a word only where it has
        // none.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        // Lines can be made only between beginLayout and endLayout. Each is placed right below the
        // one before, so y ends as the height of the whole text.
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A label squeezed to less than its margins gives a width of zero or below, so at
            // least 1 is used.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // Rounded up, so that a fraction of a pixel does not cut the last line.
        return static_cast<int>(std::ceil(y));
    }
};

}  // namespace

// Makes a WrappingLabel even when wrap is false; its overrides then step aside. The plain format
// is set before the text, so QLabel never gets to guess whether a text looks like markup.
QLabel* plainLabel(const std::string& text, double pointSize, PaletteToken color, QFont::Weight weight, bool wrap,
                   QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(q(text));
    label->setFont(font(pointSize, weight));
    label->setWordWrap(wrap);
    setColor(label, color);
    return label;
}

// Has an effect only on a wrapped label from plainLabel; others carry the property but do not read
// it. Setting a property does not tell the layout that the size hint has changed, so
// updateGeometry does.
QLabel* preferOneLine(QLabel* label) {
    label->setProperty(oneLineProperty, true);
    label->updateGeometry();
    return label;
}

// Walks once through the escaped text and turns star marks into tags. Escaping comes first, so the
// only tags in the result are those added here; it leaves stars alone, so the marks survive it.
QString markupToHtml(const std::string& markup, Markup marks) {
    const bool emphasis = marks == Markup::emphasis;
    const QString escaped = q(markup).toHtmlEscaped();
    QString out;
    bool bold = false;
    bool italic = false;
    for (int i = 0; i < escaped.size(); ++i) {
        // The pair is tested before the single star; otherwise, with emphasis, two stars would
        // open and close an italic run. Three stars read as a bold mark and then an italic one,
        // or, in bold-only mode, a plain star.
        if (escaped[i] == '*' && i + 1 < escaped.size() && escaped[i + 1] == '*') {
            out += bold ? QStringLiteral("</b>") : QStringLiteral("<b>");
            bold = !bold;
            ++i;
        } else if (emphasis && escaped[i] == '*') {
            out += italic ? QStringLiteral("</i>") : QStringLiteral("<i>");
            italic = !italic;
        } else if (emphasis && escaped[i] == '\n') {
            // Rich text folds a newline into a space, so a break needs a tag. In bold-only mode
            // the newline is copied and folds.
            out += QStringLiteral("<br>");
        } else {
            out += escaped[i];
        }
    }
    // Closes a run whose end mark is missing, so "**a" still gives a bold a and a complete tag.
    if (italic) out += QStringLiteral("</i>");
    if (bold) out += QStringLiteral("</b>");
    return out;
}

QString plainToolTip(const std::string& text) {
    // Normal white space lets a long tooltip wrap; the function's default keeps lines as written,
    // however long.
    return Qt::convertFromPlainText(q(text), Qt::WhiteSpaceNormal);
}

// For fixed texts only, since stars in an outside text would be taken for marks. A long unbroken
// word still holds this label wide, because WrappingLabel breaks words in plain text only.
QLabel* markupLabel(const std::string& markup, double pointSize, PaletteToken color, QWidget* parent,
                    Markup marks) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(markupToHtml(markup, marks));
    label->setFont(font(pointSize));
    label->setWordWrap(true);
    setColor(label, color);
    return label;
}

// "R&D" becomes "R&&D", which the button shows as "R&D".
QString buttonText(const std::string& text) { return q(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QLabel* chip(const ChipState& state, QWidget* parent) {
    auto* label = new ChipLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Capitals are made before the text is set, so the width, the cut and the tooltip all work on
    // the text in capitals.
    label->setText(q(state.text).toUpper());
    auto f = font(text::caption2, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    // The style sheet selects by this name, so a chip given another name loses its colours, border
    // and padding.
    label->setObjectName(QStringLiteral("chip"));
    // A filled chip has its colour as the ground and the background colour as text; an unfilled
    // one has coloured text on a faint tint of it. The filled one keeps a transparent border, so
    // both kinds have the same size.
    label->setStyleSheet(QStringLiteral("QLabel#chip { color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 5px; padding: 1px 6px; }")
                             .arg(state.filled ? css(PaletteToken::background) : css(state.color),
                                  state.filled ? css(state.color) : css(state.color, 0.14),
                                  state.filled ? QStringLiteral("transparent") : css(state.color, 0.28)));
    // Maximum lets a row shrink the chip down to ChipLabel's minimum but not stretch it past its
    // text.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel* eyebrow(const std::string& text, QWidget* parent) {
    auto* label = plainLabel("", text::caption2, PaletteToken::goldDim, QFont::DemiBold, false, parent);
    label->setText(q(text).toUpper());
    // Starts from the label's own font, so the size and weight given to plainLabel are kept and
    // only the spacing changes.
    auto f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    label->setFont(f);
    return label;
}

QWidget* sectionHeader(const std::string& title, const std::string& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(plainLabel(title, text::title3, PaletteToken::text, QFont::DemiBold));
    auto* rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 "
                                       "transparent);")
                            .arg(css(PaletteToken::gold, 0.5)));
    row->addWidget(rule, 1);
    // The title and the rule have no parent until this call; adding the row to the box's layout
    // makes them children of the box.
    column->addLayout(row);
    if (!subtitle.empty())
        column->addWidget(plainLabel(subtitle, text::subheadline, PaletteToken::textSecondary, QFont::Normal, true));
    return box;
}

QWidget* placeholder(const PlaceholderContent& content, QWidget* parent) {
    auto* outer = new QWidget(parent);
    outer->setObjectName(QStringLiteral("placeholder"));
    auto* centre = new QVBoxLayout(outer);
    centre->setContentsMargins(22, 22, 22, 22);
    centre->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* block = new QWidget;
    block->setMaximumWidth(560);
    block->setMinimumWidth(320);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    column->addWidget(chip({content.chip, PaletteToken::textSecondary, false}), 0, Qt::AlignLeft);
    auto* title = plainLabel(content.title, text::title2, PaletteToken::text, QFont::DemiBold);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    column->addWidget(title);
    auto* explanation = plainLabel(content.explanation, text::body, PaletteToken::textSecondary, QFont::Normal, true);
    explanation->setObjectName(QStringLiteral("placeholderExplanation"));
    column->addWidget(explanation);
    auto* arriving = plainLabel(content.arrivingIn, text::callout, PaletteToken::textTertiary, QFont::Normal, true);
    arriving->setObjectName(QStringLiteral("placeholderArriving"));
    column->addWidget(arriving);
    // The stretches 1, 4 and 1 give the block two thirds of the row, within its limits of 320 and
    // 560. A row 600 wide gives it 400; one 1200 wide would give 800, so it stops at 560 and the
    // sides share the rest.
    row->addWidget(block, 4);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
    return outer;
}

QWidget* symbolLine(const std::string& symbol, const std::string& text, PaletteToken color, double pointSize,
                    QFont::Weight weight, bool wrap, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setProperty("symbol", q(symbol));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* glyph = plainLabel("", pointSize, color, weight);
    glyph->setText(symbolGlyph(symbol));
    glyph->setProperty("symbol", q(symbol));
    // Held at the top, so the symbol stays beside the first line when the text wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* label = plainLabel(text, pointSize, color, weight, wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setObjectName(QStringLiteral("symbolLineText"));
    row->addWidget(label, 1);
    return box;
}

// The sheet selects by object name, so the border and fill do not spread to frames laid out inside
// the card. A caller that renames the card loses them.
QFrame* card(QWidget* parent, std::optional<PaletteToken> tint) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(tint ? css(*tint, 0.1) : css(PaletteToken::surface),
                                  tint ? css(*tint, 0.3) : css(PaletteToken::hairline)));
    return frame;
}

// The heading does not wrap, so its spaced capitals set the least width of the box. An empty
// subtitle adds neither a label nor spacing.
QWidget* pageTitle(const std::string& title, const std::string& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* heading = plainLabel("", 20, PaletteToken::text, QFont::DemiBold);
    heading->setText(q(title).toUpper());
    auto f = heading->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    heading->setFont(f);
    heading->setObjectName(QStringLiteral("pageTitle"));
    column->addWidget(heading);
    if (!subtitle.empty())
        column->addWidget(plainLabel(subtitle, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
    return box;
}

QWidget* stat(const std::string& value, const std::string& label, PaletteToken tone, bool isMuted, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // A row of figures fits a small window: a figure or its label wraps
    // at its spaces once the row is short of room.
    auto* figure = plainLabel(value, 22, isMuted ? PaletteToken::textTertiary : tone, QFont::Medium, true, box);
    // QLabel's own guess for a wrapped text may fold a figure of two words even where there is
    // room for one line.
    preferOneLine(figure);
    figure->setObjectName(QStringLiteral("statValue"));
    column->addWidget(figure);
    auto* caption = plainLabel("", text::caption2, PaletteToken::textTertiary, QFont::DemiBold, true, box);
    preferOneLine(caption);
    caption->setText(q(label).toUpper());
    auto f = caption->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    caption->setFont(f);
    column->addWidget(caption);
    return box;
}

QWidget* rule(const std::string& label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Made inside the box: a widget moved to a new parent has its style
    // worked out again.
    if (!label.empty()) row->addWidget(eyebrow(label, box));
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 "
                                       "transparent);")
                            .arg(css(PaletteToken::hairlineStrong)));
    // The line takes the width the label leaves, or all of it when there is no label.
    row->addWidget(line, 1);
    return box;
}

// Empties the layout but leaves it in place to be filled again, as MenuBarView::render does.
// Nested layouts are emptied by the same call on themselves, since deleting a layout does not
// delete the widgets it arranged.
void clearLayout(QLayout* layout) {
    while (layout->count() > 0) {
        auto* item = layout->takeAt(0);
        if (auto* w = item->widget()) {
            // Out of the tree at once, deleted once its events are done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (auto* l = item->layout()) clearLayout(l);
        // For a nested layout the item is the layout itself; for a widget it is only the wrapper,
        // and the widget goes by deleteLater.
        delete item;
    }
}

QPushButton* linkButton(const std::string& text, double pointSize, QWidget* parent) {
    auto* button = new QPushButton(buttonText(text), parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font(pointSize));
    // The disabled colour has to be given here, because the sheet's colour takes the place of the
    // palette that would grey the text.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; "
                                         "text-align: left; } QPushButton:pressed { color: %2; } "
                                         "QPushButton:disabled { color: %3; }")
                              .arg(css(PaletteToken::goldBright), css(PaletteToken::gold, 0.7),
                                   css(PaletteToken::textTertiary)));
    return button;
}

}  // namespace orvel::views
