/*
 * Builds one brief item's card as a tree of Qt widgets from a state that has already decided what
 * to show. briefItemCard lays out the level bar, chips, headline, detail and action row, and adds
 * the reasoning panel when the state is expanded. The widgets copy what they need, so the state is
 * read just during the call and a change means building a new card. Small helpers make chips,
 * headings and arrows in one style, and tag chips and arrows with properties that hold the state's
 * raw values.
 */
#include "OrvelUI/Today/Views/BriefItemCardView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString cardText(const std::string& s) { return QString::fromStdString(s); }

// The desktop's own purple and blue, for the two chips that are not
// palette colours.
QColor chipSystemColor(const std::string& name) {
    return name == "purple" ? QColor(191, 90, 242) : QColor(10, 132, 255);
}

// The palette look comes from chip(); a system colour then replaces it. For "purple" the text is
// drawn in 191, 90, 242, the fill in the same colour at 0.14 and the border at 0.28.
QLabel* cardChip(const CardChipState& state) {
    auto* label = chip({state.text, state.tone, state.filled});
    if (state.systemColor) {
        const auto c = chipSystemColor(*state.systemColor);
        const auto rgba = [&](double a) {
            return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
        };
        // The rule selects by object name, so it takes effect while the label is named "chip";
        // another name would drop these colours.
        label->setStyleSheet(QStringLiteral("QLabel#chip { color: %1; background: %2; border: 1px solid %3; "
                                            "border-radius: 5px; padding: 1px 6px; }")
                                 .arg(rgba(1), rgba(0.14), rgba(0.28)));
        label->setProperty("systemColor", cardText(*state.systemColor));
    }
    label->setProperty("chipText", cardText(state.text));
    label->setProperty("tone", QString::fromUtf8(theme::name(state.tone).data()));
    label->setProperty("filled", state.filled);
    return label;
}

QLabel* cardHeading(const std::string& text) {
    // The label starts empty and gets its text through QString::toUpper, which also raises letters
    // outside ASCII.
    auto* label = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::DemiBold);
    label->setText(cardText(text).toUpper());
    // Changing this copy does nothing to the label by itself; the font must be set back for the
    // spacing to show.
    auto f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(f);
    return label;
}

QPushButton* cardArrow(const char* symbol, const char* title, const char* name, bool enabled) {
    auto* button = linkButton("", text::callout);
    button->setText(symbolGlyph(symbol));
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("symbol", QString::fromLatin1(symbol));
    // The button shows a bare glyph, so the accessible name and the tooltip are what say in words
    // which act it is.
    button->setAccessibleName(QString::fromLatin1(title));
    button->setToolTip(plainToolTip(title));
    button->setEnabled(enabled);
    return button;
}

// Builds the part below the divider: summary, factors, open questions and where the item came
// from. The panel is created without a parent and is owned by the card once its layout takes it
// in.
QWidget* cardReasoningPanel(const BriefItemCardState& s) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("cardReasoningPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    auto* summary = plainLabel(s.summary, text::callout, PaletteToken::text, QFont::Normal, true);
    summary->setObjectName(QStringLiteral("cardSummary"));
    column->addWidget(summary);
    if (s.factors) {
        const auto& f = *s.factors;
        // Labels added to this block have no parent until column->addLayout(block) passes them to
        // the panel; without that call they would be unowned and undrawn.
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(cardHeading(f.heading));
        for (const auto& row : f.rows) {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("factorRow"));
            box->setToolTip(plainToolTip(row.help));
            auto* rowColumn = new QVBoxLayout(box);
            rowColumn->setContentsMargins(0, 0, 0, 0);
            rowColumn->setSpacing(2);
            auto* top = new QHBoxLayout;
            top->addWidget(plainLabel(row.name, text::caption, PaletteToken::text, QFont::Medium));
            // The stretch pushes confidence and weight to the right edge; without a confidence the
            // weight stands there alone.
            top->addStretch(1);
            if (row.confidence) top->addWidget(plainLabel(*row.confidence, text::caption2, PaletteToken::textTertiary));
            top->addWidget(plainLabel(row.weight, text::caption, PaletteToken::textSecondary));
            rowColumn->addLayout(top);
            auto* bar = new QProgressBar;
            bar->setRange(0, 1000);
            // The share is scaled to whole thousandths and cut, so 0.4567 sets 456. QProgressBar
            // ignores a value outside its range, so the fraction has to lie between 0 and 1 to
            // move the bar.
            bar->setValue(static_cast<int>(row.fraction * 1000));
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; } "
                                              "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                   .arg(css(PaletteToken::hairline), css(PaletteToken::textSecondary)));
            rowColumn->addWidget(bar);
            rowColumn->addWidget(plainLabel(row.note, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
            block->addWidget(box);
        }
        auto* composite = new QHBoxLayout;
        composite->addWidget(plainLabel(f.compositeLabel, text::caption, PaletteToken::text, QFont::Medium));
        composite->addStretch(1);
        auto* value = plainLabel(f.composite, text::caption, PaletteToken::text);
        value->setObjectName(QStringLiteral("cardComposite"));
        composite->addWidget(value);
        composite->addWidget(cardChip(f.confidence));
        block->addLayout(composite);
        block->addWidget(plainLabel(f.coverageNote, text::caption2, PaletteToken::textTertiary, QFont::Normal, true));
        if (f.whatMattersNote)
            block->addWidget(
                plainLabel(*f.whatMattersNote, text::caption2, PaletteToken::textTertiary, QFont::Normal, true));
        column->addLayout(block);
    }
    // The heading decides the whole block: without one, the questions are not shown even when the
    // list holds some.
    if (s.openQuestionsHeading) {
        auto* block = new QVBoxLayout;
        block->setSpacing(5);
        block->addWidget(cardHeading(*s.openQuestionsHeading));
        for (const auto& question : s.openQuestions)
            block->addWidget(plainLabel(question, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        column->addLayout(block);
    }
    auto* provenance = new QVBoxLayout;
    provenance->setSpacing(5);
    provenance->addWidget(cardHeading(s.provenanceHeading));
    auto* source = plainLabel(s.sourceSentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    source->setObjectName(QStringLiteral("cardSource"));
    provenance->addWidget(source);
    auto* freshness = plainLabel(s.freshnessSentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    freshness->setObjectName(QStringLiteral("cardFreshness"));
    provenance->addWidget(freshness);
    column->addLayout(provenance);
    auto* context = plainLabel(s.contextLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    context->setObjectName(QStringLiteral("cardContext"));
    column->addWidget(context);
    return panel;
}

}  // namespace

// The frame belongs to parent when one is given, otherwise to the caller until a layout or another
// widget takes it in.
QFrame* briefItemCard(const BriefItemCardState& s, BriefItemCardActions actions, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("briefItemCard"));
    frame->setProperty("itemID", cardText(s.id));
    // Selecting by object name keeps the background and the rounding on this frame; a bare
    // declaration would pass down to the child widgets as well.
    frame->setStyleSheet(QStringLiteral("QFrame#briefItemCard { background: %1; border-radius: 10px; }")
                             .arg(css(PaletteToken::surface)));
    auto* outer = new QHBoxLayout(frame);
    // No left margin, so the level bar touches the card's left edge.
    outer->setContentsMargins(0, 8, 13, 8);
    outer->setSpacing(10);
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("cardLevelBar"));
    bar->setProperty("tone", QString::fromUtf8(theme::name(s.levelBar).data()));
    bar->setFixedWidth(3);
    bar->setStyleSheet(QStringLiteral("QFrame#cardLevelBar { background: %1; border-radius: 1px; }").arg(css(s.levelBar)));
    outer->addWidget(bar);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(8);
    outer->addLayout(column, 1);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(5);
    for (const auto& c : s.chips) {
        auto* label = cardChip(c);
        label->setObjectName(QStringLiteral("chip"));
        chips->addWidget(label);
    }
    // The stretch parts the item's own chips on the left from the reclassified chip at the right
    // edge.
    chips->addStretch(1);
    if (s.reclassified) chips->addWidget(cardChip(*s.reclassified));
    column->addLayout(chips);

    auto* headline = plainLabel(s.headline, text::body, PaletteToken::text, QFont::DemiBold, true);
    headline->setObjectName(QStringLiteral("cardHeadline"));
    column->addWidget(headline);
    auto* detail = plainLabel(s.detail, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
    detail->setObjectName(QStringLiteral("cardDetail"));
    column->addWidget(detail);
    if (s.degradation) {
        auto* line = symbolLine(s.degradation->symbol, s.degradation->text, PaletteToken::textSecondary, text::footnote,
                                QFont::Normal, true);
        line->setObjectName(QStringLiteral("cardDegradation"));
        // The line is built in the secondary tone; the first label found inside it, used as the
        // glyph, is then recoloured to the state's own tone.
        if (auto* glyph = line->findChild<QLabel*>())
            glyph->setStyleSheet(QStringLiteral("color: %1;").arg(css(s.degradation->tone)));
        column->addWidget(line);
    }
    if (s.levelReason) {
        auto* line = symbolLine(s.levelReason->symbol, s.levelReason->text, PaletteToken::textSecondary, text::footnote,
                                QFont::Normal, true);
        line->setObjectName(QStringLiteral("cardLevelReason"));
        if (auto* glyph = line->findChild<QLabel*>())
            glyph->setStyleSheet(QStringLiteral("color: %1;").arg(css(s.levelReason->tone)));
        column->addWidget(line);
    }

    auto* actionsRow = new QHBoxLayout;
    actionsRow->setSpacing(13);
    auto* reasoning = linkButton("", text::callout);
    reasoning->setText(symbolGlyph(s.reasoningSymbol) + QStringLiteral(" ") + cardText(s.reasoningTitle));
    reasoning->setObjectName(QStringLiteral("cardReasoning"));
    reasoning->setProperty("symbol", cardText(s.reasoningSymbol));
    actionsRow->addWidget(reasoning);
    actionsRow->addStretch(1);
    auto* promote = cardArrow("arrow.up", "Promote", "cardPromote", s.promoteEnabled);
    auto* demote = cardArrow("arrow.down", "Demote", "cardDemote", s.demoteEnabled);
    actionsRow->addWidget(promote);
    actionsRow->addWidget(demote);
    column->addLayout(actionsRow);
    // Each lambda keeps its own copy of its closure, and an empty one is skipped because calling
    // an empty std::function throws. With the frame as context, the connection ends when the card
    // is destroyed.
    QObject::connect(reasoning, &QPushButton::clicked, frame, [a = actions.onToggleRationale] {
        if (a) a();
    });
    QObject::connect(promote, &QPushButton::clicked, frame, [a = actions.onPromote] {
        if (a) a();
    });
    QObject::connect(demote, &QPushButton::clicked, frame, [a = actions.onDemote] {
        if (a) a();
    });

    // Collapsed cards carry no panel at all, so opening one needs a new card built from a state
    // with isExpanded set.
    if (s.isExpanded) {
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
        column->addSpacing(5);
        column->addWidget(divider);
        column->addSpacing(5);
        column->addWidget(cardReasoningPanel(s));
    }
    return frame;
}

}  // namespace orvel::views
