/*
 * Builds the form once in the constructor, then keeps it in step with the capture model. The
 * user's edits go to the model's setters, and the subscription brings each new state to render,
 * which writes it into the existing widgets. Those writes must not return to the model as edits,
 * so the inputs either listen to signals that only the user raises or are blocked while render
 * writes. Between renders, shown_ holds the last presented state for the office picker and the
 * shortcuts, and saving_ marks a save begun from this sheet.
 */
#include "OrvelUI/Knowledge/Views/MemoryCaptureView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Capitals come from the font and not from the string, so render can later replace the text of
// bodyLabel_ and the new wording keeps the same look.
QLabel* fieldLabel(const std::string& text) {
    auto* label = plainLabel(text, text::caption, PaletteToken::textTertiary, QFont::DemiBold);
    auto f = label->font();
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(f);
    return label;
}

// The returned layout has no parent yet. The caller must add it to another layout or set it on a
// widget, which is what gives the label and the field their owner.
QVBoxLayout* labelled(QLabel* label, QWidget* field) {
    auto* box = new QVBoxLayout;
    box->setSpacing(3);
    box->addWidget(label);
    box->addWidget(field);
    return box;
}

// A row of checkable buttons that acts as a segmented picker.
QButtonGroup* segments(const std::vector<std::string>& names, QHBoxLayout* row, const QString& prefix) {
    // Each button's id is its index in names, and the callers cast that id to an enum value. The
    // names must stay in enum order: a click on "Decision" sends id 1 as the MemoryKind.
    auto* group = new QButtonGroup(row);
    group->setExclusive(true);
    row->setSpacing(0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* b = new QPushButton(q(names[i]));
        b->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return in the title
        // field could then press one of them.
        b->setAutoDefault(false);
        b->setFont(views::font(text::footnote));
        b->setObjectName(prefix + QString::number(i));
        group->addButton(b, static_cast<int>(i));
        row->addWidget(b);
    }
    row->addStretch(1);
    return group;
}

// Adds 12 pixels of fixed room to the text itself: with a line spacing of 16, four lines give 4 *
// 16 + 12 = 76.
int lineHeight(QWidget* w, int lines) { return lines * QFontMetrics(w->font()).lineSpacing() + 12; }

void setPlain(QPlainTextEdit* edit, const std::string& text) {
    // Equal text is left alone because setPlainText resets the cursor and the undo history, which
    // would disturb the user whenever a render follows a keystroke.
    if (edit->toPlainText().toStdString() == text) return;
    // textChanged also fires for changes made by code, so without the blocker this write would go
    // back to the model as an edit.
    QSignalBlocker block(edit);
    edit->setPlainText(q(text));
}

}  // namespace

MemoryCaptureView::MemoryCaptureView(MemoryCaptureModel& model, OfficeDirectory offices, QWidget* parent)
    : QDialog(parent), model_(model), offices_(std::move(offices)) {
    setObjectName(QStringLiteral("memoryCaptureSheet"));
    setWindowTitle(QStringLiteral("Save to memory"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(560, 620);
    const MemorySheetState texts;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(13, 13, 13, 13);
    header->setSpacing(2);
    header->addWidget(plainLabel(texts.title, text::title3, PaletteToken::text, QFont::DemiBold));
    header->addWidget(plainLabel(texts.subtitle, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
    outer->addLayout(header);
    auto line = [] {
        auto* l = new QFrame;
        l->setFixedHeight(1);
        l->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairlineStrong)));
        return l;
    };
    outer->addWidget(line());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    scroll->setWidget(form);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(18);
    outer->addWidget(scroll, 1);

    // Transcript check.
    transcriptBox_ = new QFrame;
    transcriptBox_->setObjectName(QStringLiteral("memoryTranscriptCheck"));
    transcriptBox_->setStyleSheet(QStringLiteral("QFrame#memoryTranscriptCheck { background: %1; border-radius: 10px; }")
                                      .arg(css(PaletteToken::caution, 0.1)));
    auto* tc = new QVBoxLayout(transcriptBox_);
    tc->setContentsMargins(13, 13, 13, 13);
    tc->setSpacing(8);
    tc->addWidget(symbolLine("waveform.badge.exclamationmark", "Orvel was not sure it heard all of this",
                             PaletteToken::caution, text::callout, QFont::Medium));
    tc->addWidget(plainLabel("Read it through and fix anything wrong. Uncertain speech does not become a durable "
                             "record on its own.",
                             text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
    confirmed_ = new QCheckBox(QStringLiteral("I have read this and it is correct"));
    confirmed_->setObjectName(QStringLiteral("memoryTranscriptConfirmed"));
    confirmed_->setFont(views::font(text::callout));
    // toggled fires for setChecked as well, which is why render blocks this signal while it copies
    // the model's value.
    connect(confirmed_, &QCheckBox::toggled, this, [this](bool on) { model_.setTranscriptConfirmed(on); });
    tc->addWidget(confirmed_);
    column->addWidget(transcriptBox_);

    // Kind.
    auto* kindBox = new QVBoxLayout;
    kindBox->setSpacing(5);
    auto* kindRow = new QHBoxLayout;
    kinds_ = segments({"Fact", "Decision", "Event", "Narrative"}, kindRow, QStringLiteral("memoryKind"));
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { model_.setKind(static_cast<MemoryKind>(id)); });
    kindBox->addLayout(kindRow);
    kindExplanation_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    kindExplanation_->setObjectName(QStringLiteral("memoryKindExplanation"));
    kindBox->addWidget(kindExplanation_);
    column->addLayout(kindBox);

    // Fields.
    auto* fields = new QVBoxLayout;
    fields->setSpacing(13);
    title_ = new QLineEdit;
    title_->setObjectName(QStringLiteral("memoryTitle"));
    title_->setPlaceholderText(q(texts.titleField.placeholder));
    if (title_->placeholderText().isEmpty()) title_->setPlaceholderText(QStringLiteral("Short and findable"));
    // textEdited is raised by typing and not by setText, so render can write the title without a
    // blocker.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setTitle(t.toStdString()); });
    fields->addLayout(labelled(fieldLabel("Title"), title_));
    body_ = new QPlainTextEdit;
    body_->setObjectName(QStringLiteral("memoryBody"));
    body_->setPlaceholderText(QStringLiteral("The thing worth remembering"));
    body_->setTabChangesFocus(true);
    body_->setFixedHeight(lineHeight(body_, 4));
    connect(body_, &QPlainTextEdit::textChanged, this, [this] { model_.setBody(body_->toPlainText().toStdString()); });
    bodyLabel_ = fieldLabel("Content");
    bodyLabel_->setObjectName(QStringLiteral("memoryBodyLabel"));
    fields->addLayout(labelled(bodyLabel_, body_));
    rationaleBox_ = new QWidget;
    rationale_ = new QPlainTextEdit;
    rationale_->setObjectName(QStringLiteral("memoryRationale"));
    rationale_->setPlaceholderText(QStringLiteral("The reasoning, so future-you can check it"));
    rationale_->setTabChangesFocus(true);
    rationale_->setFixedHeight(lineHeight(rationale_, 2));
    connect(rationale_, &QPlainTextEdit::textChanged, this,
            [this] { model_.setRationale(rationale_->toPlainText().toStdString()); });
    auto* rb = labelled(fieldLabel("Why"), rationale_);
    rb->setContentsMargins(0, 0, 0, 0);
    rationaleBox_->setLayout(rb);
    fields->addWidget(rationaleBox_);
    column->addLayout(fields);

    // Classification.
    auto* classes = new QVBoxLayout;
    classes->setSpacing(13);
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(13);
    office_ = new QComboBox;
    office_->setObjectName(QStringLiteral("memoryOffice"));
    // The row is looked up in officeChoices, while render fills the rows from shown_.offices, so
    // both lists must keep the same order. The range check ignores a row that has no matching
    // choice.
    connect(office_, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < static_cast<int>(shown_.officeChoices.size()))
            model_.setOffice(shown_.officeChoices[static_cast<std::size_t>(i)]);
    });
    sensitivity_ = new QComboBox;
    sensitivity_->setObjectName(QStringLiteral("memorySensitivity"));
    // The row number is the Sensitivity value: row 2, "Confidential", is sent as 2, and render
    // selects the row by the reverse cast. A new level must be added at its enum position.
    for (const char* name : {"General", "Internal", "Confidential", "Restricted"})
        sensitivity_->addItem(QString::fromLatin1(name));
    connect(sensitivity_, &QComboBox::activated, this,
            [this](int i) { model_.setSensitivity(static_cast<Sensitivity>(i)); });
    auto* officeBox = new QWidget;
    officeBox->setLayout(labelled(fieldLabel("Office"), office_));
    // A layout set on a widget takes margins from the style; zero keeps the pickers in line with
    // the fields above.
    officeBox->layout()->setContentsMargins(0, 0, 0, 0);
    auto* sensitivityBox = new QWidget;
    sensitivityBox->setLayout(labelled(fieldLabel("Sensitivity"), sensitivity_));
    sensitivityBox->layout()->setContentsMargins(0, 0, 0, 0);
    pickers->addWidget(officeBox, 1);
    pickers->addWidget(sensitivityBox, 1);
    classes->addLayout(pickers);
    auto* confidenceRow = new QHBoxLayout;
    // As with the kinds, ids 0 to 3 are cast, here to Confidence::Band, so the four names must
    // follow the order of the bands.
    confidence_ = segments({"Unknown confidence", "Low confidence", "Medium confidence", "High confidence"},
                           confidenceRow, QStringLiteral("memoryConfidence"));
    connect(confidence_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setConfidence(static_cast<Confidence::Band>(id)); });
    auto* confidenceBox = new QVBoxLayout;
    confidenceBox->setSpacing(3);
    confidenceBox->addWidget(fieldLabel("How sure are you?"));
    confidenceBox->addLayout(confidenceRow);
    classes->addLayout(confidenceBox);
    sensitivityNote_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    sensitivityNote_->setObjectName(QStringLiteral("memorySensitivityNote"));
    classes->addWidget(sensitivityNote_);
    column->addLayout(classes);

    failureHolder_ = new QVBoxLayout;
    column->addLayout(failureHolder_);
    column->addStretch(1);

    outer->addWidget(line());
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(13, 13, 13, 13);
    blocked_ = plainLabel("", text::caption, PaletteToken::textSecondary, QFont::Normal, true);
    blocked_->setObjectName(QStringLiteral("memoryBlockedReason"));
    footer->addWidget(blocked_, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("memoryCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Save"));
    saveButton_->setObjectName(QStringLiteral("memorySave"));
    saveButton_->setAutoDefault(false);
    saveButton_->setToolTip(plainToolTip("Save (Ctrl+Return)"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    footer->addWidget(saveButton_);
    outer->addLayout(footer);

    // Qt treats the keypad's Enter as a key of its own, hence two sequences. Disabling the Save
    // button does not disable the shortcuts, so the handler tests the flag itself.
    for (const auto* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (shown_.saveEnabled) save();
        });
    }

    // Must come after all widgets are made, because their pointers are unset until then and render
    // uses them. The direct call to render fills the form without relying on subscribe to deliver
    // the current state.
    subscription_ = model_.subscribe([this](const MemoryCaptureState& s) { render(s); });
    render(model_.state());
}

// Sets saving_ before calling the model, because a notification may arrive while the call is still
// running. The render afterwards catches a save that has already ended; if a notification has
// handled it, saving_ is false again and accept() does not run twice. The model must report
// isSaving from its first notification on, or render takes the save as ended.
void MemoryCaptureView::save() {
    if (!model_.state().canSave()) return;
    saving_ = true;
    model_.save();
    render(model_.state());
}

// Values the user enters come from s, while wording, visibility and the state of Save come from
// shown_. shown_ is replaced first so that the handlers and the widgets work from the same state.
void MemoryCaptureView::render(const MemoryCaptureState& s) {
    shown_ = presentMemorySheet(s, offices_);
    transcriptBox_->setVisible(shown_.transcriptCheck);
    {
        QSignalBlocker block(confirmed_);
        confirmed_->setChecked(s.transcriptConfirmed);
    }
    // The group is exclusive, so checking one button unchecks the others. setChecked does not
    // raise idClicked, so nothing goes back to the model. A kind without a button would make
    // button() return null, so a new enum value needs a new segment.
    kinds_->button(static_cast<int>(s.kind))->setChecked(true);
    kindExplanation_->setText(q(shown_.kindExplanation));
    if (title_->text().toStdString() != s.title) title_->setText(q(s.title));
    setPlain(body_, s.body);
    setPlain(rationale_, s.rationale);
    bodyLabel_->setText(q(shown_.bodyField.label));
    body_->setPlaceholderText(q(shown_.bodyField.placeholder));
    // Hiding the box does not clear the field; its text still follows s.rationale.
    rationaleBox_->setVisible(shown_.rationaleField.has_value());
    {
        QSignalBlocker block(office_);
        office_->clear();
        // Row 0 is the fallback when no office is flagged. With three offices and the third
        // flagged, selected ends as 2; if several were flagged, the last would win.
        int selected = 0;
        for (std::size_t i = 0; i < shown_.offices.size(); ++i) {
            office_->addItem(q(shown_.offices[i].name));
            if (shown_.offices[i].selected) selected = static_cast<int>(i);
        }
        office_->setCurrentIndex(selected);
    }
    {
        QSignalBlocker block(sensitivity_);
        sensitivity_->setCurrentIndex(static_cast<int>(s.sensitivity));
    }
    confidence_->button(static_cast<int>(s.confidence))->setChecked(true);
    sensitivityNote_->setText(q(shown_.sensitivityNote));

    // The note is rebuilt on each render, so it disappears once the state has no failure, and
    // repeated failures do not stack up.
    clearLayout(failureHolder_);
    if (shown_.failure) {
        auto* note = new QFrame;
        note->setObjectName(QStringLiteral("memoryFailure"));
        note->setStyleSheet(QStringLiteral("QFrame#memoryFailure { background: %1; border-radius: 10px; }")
                                .arg(css(PaletteToken::alarm, 0.1)));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(13, 13, 13, 13);
        auto* icon = plainLabel("", text::callout, PaletteToken::alarm);
        icon->setText(symbolGlyph("exclamationmark.triangle.fill"));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* summary = plainLabel(shown_.failure->summary, text::callout, PaletteToken::text, QFont::Medium, true);
        summary->setObjectName(QStringLiteral("memoryFailureSummary"));
        texts->addWidget(summary);
        if (shown_.failure->detail)
            texts->addWidget(
                plainLabel(*shown_.failure->detail, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
        if (shown_.failure->recovery)
            texts->addWidget(
                plainLabel(*shown_.failure->recovery, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        row->addLayout(texts, 1);
        failureHolder_->addWidget(note);
    }
    blocked_->setText(shown_.blockedReason ? q(*shown_.blockedReason) : QString());
    saveButton_->setEnabled(shown_.saveEnabled);

    // Without saving_, a saved outcome left in the shared model would close a newly opened sheet
    // on its first render. The flag is also cleared when the save fails: the sheet then stays
    // open, and the next attempt sets it again.
    if (saving_ && !s.isSaving) {
        saving_ = false;
        if (s.outcome.kind == MemoryCaptureOutcome::Case::saved) accept();
    }
}

}  // namespace orvel::views
