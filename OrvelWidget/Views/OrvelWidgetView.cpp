/*
 * Draws a prepared widget state with Qt labels and layouts inside a window area of fixed size.
 * Construction sets the size, background and an empty column; each render then clears that column
 * and builds its contents again. An empty state shows just the mark and a message. Other states
 * stack a header, the next commitment or a fallback line, and a row of figures held at the bottom.
 * Labels carry object names and properties that identify what they show.
 */
#include "OrvelWidget/Views/OrvelWidgetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/MarkWidget.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* label(const std::string& text, QFont font, PaletteToken tone, const char* name, int maxLines = 1) {
    auto* l = new QLabel;
    // Titles are data. Plain text stops Qt from detecting markup, so a title such as "<b>x</b>"
    // appears literally.
    l->setTextFormat(Qt::PlainText);
    l->setText(q(text));
    l->setFont(font);
    l->setObjectName(QString::fromLatin1(name));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color(tone));
    l->setPalette(palette);
    // The palette holds only the resolved colour, so the tone's name is kept as a property for
    // code that inspects the label.
    l->setProperty("tone", q(std::string(theme::name(tone))));
    if (maxLines > 1) {
        // Wraps to at most `maxLines` lines; the rest is cut, never half shown.
        l->setWordWrap(true);
        // Top alignment keeps the first lines in view when the height limit cuts the text.
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines);
    }
    return l;
}

// The theme's text sizes are three quarters of the points the layout names.
constexpr double points(double size) { return size * 0.75; }

QFont spaced(double size, QFont::Weight weight, double spacing) {
    auto f = views::font(size, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

}  // namespace

QSize OrvelWidgetView::sizeOf(WidgetFamily family) {
    return family == WidgetFamily::small ? QSize(170, 170) : QSize(364, 170);
}

OrvelWidgetView::OrvelWidgetView(WidgetFamily family, QWidget* parent) : QWidget(parent), family_(family) {
    setObjectName(QStringLiteral("orvelWidget"));
    setFixedSize(sizeOf(family));
    // A child QWidget does not normally paint its own background, so without this the palette
    // colour set below would not be filled in.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(PaletteToken::background));
    setPalette(palette);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
}

void OrvelWidgetView::render(const WidgetViewState& state) {
    // Kept as a copy, so shown() stays valid after the caller's state is gone.
    shown_ = state;
    // The contents are built anew on each call, so pointers to labels from an earlier render must
    // not be kept.
    clearLayout(column_);
    using Layout = WidgetViewState::Layout;
    if (state.layout == Layout::empty) {
        column_->setSpacing(4);
        // Equal stretches above and below centre the mark and message vertically.
        column_->addStretch(1);
        column_->addWidget(new MarkWidget(18, PaletteToken::gold, PaletteToken::goldBright));
        auto* empty = label(state.emptyText, views::font(text::caption), PaletteToken::textSecondary, "widgetEmpty", 4);
        column_->addWidget(empty);
        column_->addStretch(1);
        return;
    }
    // The arrangement follows the state's layout and not the family given at construction, so the
    // two have to match. Whatever is neither empty nor small is drawn as medium.
    const bool small = state.layout == Layout::small;
    column_->setSpacing(small ? 2 : 6);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    header->addWidget(new MarkWidget(13, PaletteToken::gold, PaletteToken::goldBright));
    header->addWidget(label(state.headerLabel, spaced(text::caption2, QFont::DemiBold, 1), state.headerColor,
                            "widgetHeader"));
    header->addStretch(1);
    if (state.showsBlindSymbol) {
        auto* blind = label("", views::font(text::caption2), PaletteToken::caution, "widgetBlind");
        // The glyph is set after construction, and the property keeps the symbol's name, which
        // cannot be read back from the glyph.
        blind->setText(symbolGlyph("eye.slash"));
        blind->setProperty("symbol", QStringLiteral("eye.slash"));
        header->addWidget(blind);
    }
    column_->addLayout(header);
    if (small) column_->addSpacing(2);

    auto monospacedDigits = [](double size) {
        auto f = views::font(size, QFont::Medium);
        f.setStyleHint(QFont::Monospace);
        return f;
    };
    // A next commitment wins over the fallback. With neither, the middle stays blank and the
    // stretch below fills it.
    if (state.next) {
        const auto& next = *state.next;
        // The layout sizes 22 and 20 become font sizes of 16.5 and 15.
        auto* time = label(next.time, monospacedDigits(points(small ? 22 : 20)), PaletteToken::goldBright, "widgetNextTime");
        auto* title = label(next.title, views::font(small ? text::caption : text::callout), PaletteToken::text,
                            "widgetNextTitle", next.titleLines);
        auto* distance = label(next.distance, views::font(text::caption2), PaletteToken::textTertiary, "widgetNextDistance");
        if (small) {
            column_->addWidget(time);
            column_->addWidget(title);
            column_->addWidget(distance);
        } else {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            // Baseline alignment makes the three texts sit on one line although their font sizes
            // differ.
            row->addWidget(time, 0, Qt::AlignBaseline);
            // Ignoring the title's preferred width lets a long title shrink and be cut, instead of
            // squeezing the time and distance. Its stretch of 1 gives it the width they leave
            // over.
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(title, 1, Qt::AlignBaseline);
            row->addWidget(distance, 0, Qt::AlignBaseline);
            column_->addLayout(row);
        }
    } else if (state.fallback) {
        column_->addWidget(label(*state.fallback, views::font(text::callout, small ? QFont::Medium : QFont::Normal),
                                 state.fallbackColor, "widgetFallback", small ? 1 : 2));
    }
    // Takes up the spare height, which pushes the figures to the bottom edge.
    column_->addStretch(1);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(small ? 8 : 14);
    for (const auto& c : state.cells) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(0);
        auto* value = label(c.value, monospacedDigits(points(small ? 15 : 18)), c.color, "widgetCellValue");
        // Replaces the shared name with one that includes the cell's label, so a single figure can
        // be looked up.
        value->setObjectName(q("widgetCellValue:" + c.label));
        // QString does the upper-casing so that letters outside ASCII are handled too. The object
        // name below keeps the original case.
        auto caps = QString::fromStdString(c.label).toUpper().toStdString();
        auto* name = label(caps, spaced(points(9), QFont::DemiBold, 0.5), PaletteToken::textTertiary, "widgetCellLabel");
        name->setObjectName(q("widgetCellLabel:" + c.label));
        cell->addWidget(value);
        cell->addWidget(name);
        // The same stretch for every cell shares out the row's spare width evenly.
        stats->addLayout(cell, 1);
    }
    column_->addLayout(stats);
}

}  // namespace orvel::views
