/*
 * Builds a widget tree once from a finished state, from top to bottom: a summary row, a card for
 * each section, then the exclusions and the sources where there are some. Nothing is connected or
 * kept for later, so a changed state needs a new panel. Widgets are created without a parent and
 * gain one when their layout joins the tree under the outer box, so a widget that is not added to
 * a layout would have no owner.
 */
#include "OrvelUI/Knowledge/Views/ContextPanelView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// The style names the frame by its object name because QLabel is itself a QFrame: a bare QFrame
// selector would also paint the background and rounded corners on the labels inside.
QFrame* panel(const QString& name, PaletteToken fill, double opacity) {
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 5px; }")
                             .arg(name, css(fill, opacity)));
    return frame;
}

// The capitals come from the font, so the label's text keeps its original spelling when it is read
// back.
QLabel* heading(const std::string& text, PaletteToken color) {
    auto* label = plainLabel(text, text::caption, color, QFont::DemiBold);
    auto f = label->font();
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(f);
    return label;
}

// Ends without a stretch, so the caller decides what follows the chips: the summary adds one and
// then the bundle's id, which pushes the id to the right edge.
QHBoxLayout* chipRow(const std::vector<ChipState>& chips, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    for (const auto& c : chips) row->addWidget(chip(c));
    return row;
}

}  // namespace

QWidget* contextPanel(const ContextPanelState& s, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("contextPanel"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);

    auto* summary = chipRow(s.summary, 8);
    summary->addStretch(1);
    auto* id = plainLabel(s.bundleID, text::caption2, PaletteToken::textTertiary);
    id->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), static_cast<int>(text::caption2)));
    id->setToolTip(plainToolTip(s.bundleHelp));
    id->setObjectName(QStringLiteral("contextBundleID"));
    summary->addWidget(id);
    column->addLayout(summary);

    for (const auto& section : s.sections) {
        auto* card = panel(QStringLiteral("contextStage"), PaletteToken::surface, 1);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->addWidget(heading(section.title, PaletteToken::text));
        top->addStretch(1);
        top->addWidget(plainLabel(section.countLine, text::caption, PaletteToken::textTertiary));
        inner->addLayout(top);
        inner->addWidget(plainLabel(section.description, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        for (const auto& item : section.items) {
            auto* row = new QHBoxLayout;
            row->setSpacing(5);
            // Aligned to the top so that the bullet stays beside the first line when the item's
            // text takes several.
            row->addWidget(plainLabel("\u2022", text::caption, PaletteToken::textTertiary), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* itemText = plainLabel(item.text, text::caption, PaletteToken::text, QFont::Normal, true);
            itemText->setObjectName(QStringLiteral("contextItem"));
            texts->addWidget(itemText);
            if (!item.chips.empty()) {
                auto* chips = chipRow(item.chips, 5);
                chips->addStretch(1);
                texts->addLayout(chips);
            }
            row->addLayout(texts, 1);
            inner->addLayout(row);
        }
        column->addWidget(card);
    }

    // An empty list leaves out the whole block, its heading included.
    if (!s.exclusions.empty()) {
        auto* excluded = panel(QStringLiteral("contextExclusions"), PaletteToken::caution, 0.1);
        auto* inner = new QVBoxLayout(excluded);
        inner->setContentsMargins(8, 8, 8, 8);
        inner->setSpacing(5);
        inner->addWidget(heading(s.exclusionsHeading, PaletteToken::caution));
        for (const auto& e : s.exclusions) {
            auto* row = new QHBoxLayout;
            row->setSpacing(5);
            row->addWidget(chip(e.reason));
            auto* label = plainLabel(e.label, text::caption, PaletteToken::text, QFont::Medium);
            label->setMinimumWidth(10);
            // Ignoring the label's preferred width keeps a long name from forcing the whole panel
            // wider. It takes the room the chip leaves, down to the minimum of 10 set above.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(label, 1);
            inner->addLayout(row);
            inner->addWidget(plainLabel(e.detail, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
        }
        column->addWidget(excluded);
    }

    if (!s.sources.empty()) {
        auto* fresh = new QVBoxLayout;
        fresh->setSpacing(2);
        fresh->addWidget(heading(s.freshnessHeading, PaletteToken::textTertiary));
        for (const auto& source : s.sources) {
            auto* row = new QHBoxLayout;
            row->setSpacing(5);
            auto* dot = plainLabel("\u25CF", text::caption2, source.dot);
            // Keeps the name of the dot's colour as a property, where it can be read without
            // parsing a style. The length is passed along, so the conversion does not rely on a
            // terminating zero.
            dot->setProperty("palette", QString::fromUtf8(theme::name(source.dot).data(), static_cast<qsizetype>(theme::name(source.dot).size())));
            row->addWidget(dot);
            row->addWidget(plainLabel(source.name, text::caption, PaletteToken::text));
            row->addWidget(plainLabel(source.freshness, text::caption, PaletteToken::textSecondary));
            row->addStretch(1);
            fresh->addLayout(row);
        }
        column->addLayout(fresh);
    }
    return box;
}

}  // namespace orvel::views
