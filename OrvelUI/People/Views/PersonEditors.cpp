/*
 * Builds the two editing cards for a person and keeps what the owner has typed or ticked apart
 * from the last record handed in. Each card gives both to a presenter function, which decides the
 * texts, the tint and which buttons show or are enabled, and refresh() copies that answer onto the
 * widgets. The standing card keeps its unsaved input in the widgets themselves, while the
 * affiliation card keeps it in chosen_, because its checkboxes are rebuilt on every refresh.
 * Saving only calls the callback; the record held here changes when present() brings a new copy.
 */
#include "OrvelUI/People/Views/PersonEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A card's look for a frame of our own (the shared card keeps its name for
// its style sheet; these frames carry names tests read).
void paintAsCard(QFrame& frame, std::optional<PaletteToken> tint) {
    // The "QFrame#name" selector keeps the border and fill off the child labels, which are QFrames
    // too, so the frame must have its object name before this runs. With a tint, the fill is that
    // colour at 0.1 and the border at 0.3; without one, the plain surface and hairline colours are
    // used.
    frame.setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(frame.objectName(), tint ? css(*tint, 0.1) : css(PaletteToken::surface),
                                 tint ? css(*tint, 0.3) : css(PaletteToken::hairline)));
}

QVBoxLayout* cardColumn(QFrame& frame) {
    // Installing the layout on the frame makes the widgets added to it later children of the
    // frame, which is why the constructors can create labels and fields without a parent.
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(8);
    return column;
}

}  // namespace

StandingEditorView::StandingEditorView(const PersonStanding& standing, Save onSave, QWidget* parent)
    : QFrame(parent), standing_(standing), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("standingEditor"));
    auto* column = cardColumn(*this);
    column->addWidget(eyebrow("Who they are to you"));
    // The record fills the fields only here; later copies go through present(), which leaves the
    // fields alone.
    const auto initial = initialStandingInput(standing);
    relationship_ = new QLineEdit(q(initial.relationship));
    relationship_->setObjectName(QStringLiteral("standingRelationship"));
    relationship_->setPlaceholderText(QStringLiteral("co-founder, my sister, the landlord"));
    column->addWidget(relationship_);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerRow->addWidget(plainLabel("How much they matter", text::callout, PaletteToken::textSecondary));
    significance_ = new QComboBox;
    significance_->setObjectName(QStringLiteral("standingSignificance"));
    const auto options = significanceOptions();
    // Labels and options are matched by position, so the presenter must return one label for each
    // entry of significanceOptions(), in the same order. input() relies on that order too when it
    // turns the index back into a value.
    const auto labels = presentStandingEditor(standing, initial).options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        significance_->addItem(q(labels[i]));
        if (options[i] == initial.significance) significance_->setCurrentIndex(static_cast<int>(i));
    }
    pickerRow->addWidget(significance_);
    pickerRow->addStretch(1);
    column->addLayout(pickerRow);
    explanation_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    explanation_->setObjectName(QStringLiteral("standingExplanation"));
    column->addWidget(explanation_);
    disagree_ = plainLabel("", text::caption, PaletteToken::caution, QFont::Normal, true);
    disagree_->setObjectName(QStringLiteral("standingDisagree"));
    column->addWidget(disagree_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("standingSave"));
    clear_ = linkButton("Clear it", text::caption);
    clear_->setObjectName(QStringLiteral("standingClear"));
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Connected only once every widget exists and the initial values are set, as refresh() writes
    // to the labels and both buttons. The call at the end then draws the first state.
    connect(relationship_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(relationship_, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(significance_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
    refresh();
}

// Swaps the record that the input is judged against; a half-typed relationship stays, and the
// texts and buttons are worked out again from the pair.
void StandingEditorView::present(const PersonStanding& standing) {
    standing_ = standing;
    refresh();
}

StandingInput StandingEditorView::input() const {
    const auto options = significanceOptions();
    // A combo box with nothing selected reports -1, which fails the range check below and gives no
    // significance.
    const int at = significance_->currentIndex();
    return {relationship_->text().toStdString(),
            at >= 0 && at < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(at)] : std::nullopt};
}

// Runs on each change of text or selection. It does not write to the two input fields, so it
// cannot set off its own signals or lose what is typed.
void StandingEditorView::refresh() {
    const auto state = presentStandingEditor(standing_, input());
    paintAsCard(*this, state.tint);
    explanation_->setText(q(state.explanation));
    disagree_->setVisible(state.disagreement.has_value());
    disagree_->setText(q(state.disagreement.value_or("")));
    save_->setEnabled(state.saveEnabled);
    clear_->setVisible(state.showsClear);
}

void StandingEditorView::save() {
    const auto current = input();
    // Return in the text field gets here even while the Save button is disabled, so the check for
    // changes is made here and not left to the button.
    if (!standingHasChanges(standing_, current)) return;
    if (onSave_) onSave_(current.relationship, current.significance);
}

// Passes the empty values straight to the callback and not through save(), so the call is made
// even where the fields hold no change. Emptying the fields fires their change signals, so the
// card is already redrawn when the callback runs.
void StandingEditorView::clear() {
    relationship_->clear();
    significance_->setCurrentIndex(0);
    if (onSave_) onSave_(std::string(), std::nullopt);
}

AffiliationEditorView::AffiliationEditorView(const PersonStanding& standing, OfficeDirectory directory, Save onSave,
                                             QWidget* parent)
    : QFrame(parent),
      standing_(standing),
      directory_(std::move(directory)),
      onSave_(std::move(onSave)),
      chosen_(initialAffiliationInput(standing)) {
    setObjectName(QStringLiteral("affiliationEditor"));
    auto* column = cardColumn(*this);
    column->addWidget(eyebrow("Who they work for"));
    placement_ = plainLabel("", text::caption, PaletteToken::textSecondary, QFont::Normal, true);
    placement_->setObjectName(QStringLiteral("affiliationPlacement"));
    column->addWidget(placement_);
    // Filled by refresh(); a layout of its own lets the checkboxes be replaced without disturbing
    // the rows around them.
    choices_ = new QVBoxLayout;
    choices_->setSpacing(3);
    column->addLayout(choices_);
    column->addWidget(plainLabel("Tick more than one where it is true. Orvel will not work this out from where "
                                 "somebody's messages arrive \u2014 turning up in a company's material and working "
                                 "for it are different things.",
                                 text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    disagree_ = plainLabel("", text::caption, PaletteToken::caution, QFont::Normal, true);
    disagree_->setObjectName(QStringLiteral("affiliationDisagree"));
    column->addWidget(disagree_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("affiliationSave"));
    clear_ = linkButton("Clear it", text::caption);
    clear_->setObjectName(QStringLiteral("affiliationClear"));
    buttons->addWidget(save_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(save_, &QPushButton::clicked, this, [this] {
        // The offices go out in the set's order, each once, whatever order they were ticked in.
        if (onSave_) onSave_(std::vector<Office>(chosen_.begin(), chosen_.end()));
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        chosen_.clear();
        // The boxes take their ticks from chosen_, so they have to be drawn again after it is
        // emptied.
        refresh();
        if (onSave_) onSave_({});
    });
    refresh();
}

// chosen_ is left alone, so ticks not yet saved survive a reload, while the new directory can
// change what is offered.
void AffiliationEditorView::present(const PersonStanding& standing, OfficeDirectory directory) {
    standing_ = standing;
    directory_ = std::move(directory);
    refresh();
}

void AffiliationEditorView::refresh() {
    const auto state = presentAffiliationEditor(standing_, directory_, chosen_);
    paintAsCard(*this, state.tint);
    placement_->setText(q(state.placement));
    placement_->setStyleSheet(QStringLiteral("color: %1;").arg(css(state.placementTone)));
    // The choices can differ from one call to the next, so the old boxes go and new ones are made
    // from the state.
    clearLayout(choices_);
    for (const auto& choice : state.choices) {
        auto* box = new QCheckBox;
        box->setFont(views::font(text::callout));
        // A company's name is the owner's: a long one is cut short, whole in
        // the tooltip, so the editor fits a small window.
        const QString whole = q(choice.label);
        // The cut is measured on the raw name in the box's own font, hence the font is set first.
        // Doubling the ampersands before measuring would count characters that are not drawn: "A &
        // B" becomes "A && B" as box text and shows as "A & B".
        const QString shown = QFontMetrics(box->font()).elidedText(whole, Qt::ElideRight, 260);
        box->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));  // no mnemonic
        if (shown != whole) box->setToolTip(plainToolTip(choice.label));
        box->setObjectName(QStringLiteral("affiliationChoice:") + q(choice.office.rawValue));
        // Set before the signal is connected, so drawing an existing tick does not run the
        // handler.
        box->setChecked(choice.isChecked);
        // Updates only chosen_ and the Save button. Calling refresh() here would clear the layout
        // that holds the very box whose signal is being handled. The office is captured by value
        // because the state it comes from ends with this call.
        connect(box, &QCheckBox::toggled, this, [this, office = choice.office](bool on) {
            if (on)
                chosen_.insert(office);
            else
                chosen_.erase(office);
            const auto next = presentAffiliationEditor(standing_, directory_, chosen_);
            save_->setEnabled(next.saveEnabled);
        });
        choices_->addWidget(box);
    }
    disagree_->setVisible(state.disagreement.has_value());
    disagree_->setText(q(state.disagreement.value_or("")));
    save_->setEnabled(state.saveEnabled);
    clear_->setVisible(state.showsClear);
}

}  // namespace orvel::views
