/*
 * Builds the companies screen and the sheet that adds or edits a company, both drawn from
 * presenter states computed out of the models. User actions go to the models, and a model
 * notification leads to a render that recomputes the shown state. That render rebuilds the upper
 * part of the screen from scratch but updates the weighable offices' widgets in place, so text
 * being typed is not lost. The sheet keeps its draft in a session, re-presents it after edits, and
 * closes when a confirmed change is answered as kept. Answers to writes can arrive after a widget
 * is gone, so their callbacks hold guarded pointers.
 */
#include "OrvelUI/Companies/Views/CompaniesView.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "OrvelUI/Companies/Views/CompaniesWidgets.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace companies;

// Commits on Return and on losing focus, once for one text.
class OfficeNameField final : public QLineEdit {
public:
    // `onCommit` hands on the name, and a function to tell, once its write
    // landed or was refused, whether it was kept.
    using Kept = std::function<void(bool)>;
    OfficeNameField(const WeighableOfficeRowState& row, std::function<void(std::optional<std::string>, Kept)> onCommit)
        : draft_(row.current), commit_(std::move(onCommit)) {
        setObjectName(QStringLiteral("officeName"));
        setText(cq(row.current));
        setPlaceholderText(cq(row.placeholder));
        setFont(views::font(text::body, QFont::DemiBold));
        setMaximumWidth(240);
        setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(css(PaletteToken::text)));
        // textEdited fires for the user's typing and not for setText, so refilling the field from
        // the directory is never mistaken for a new draft.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { draft_.text = t.toStdString(); });
        connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
    }

    // Called on each render with the directory's name. The draft is told whether the field has
    // focus so it can tell a name being typed from one at rest.
    void currentChanged(const std::string& current) {
        draft_.currentChanged(current, hasFocus());
        // While the field has focus its text is left alone, which keeps the cursor and the
        // half-typed name. The comparison avoids resetting text that already matches.
        if (!hasFocus() && text().toStdString() != draft_.text) setText(cq(draft_.text));
    }

protected:
    void focusOutEvent(QFocusEvent* event) override {
        // The base class goes first so that Qt finishes its own focus handling, such as hiding the
        // cursor, before the commit can set off a write and a render.
        QLineEdit::focusOutEvent(event);
        commit();
    }

private:
    // Reached from both Return and focus loss, so pressing Return and then clicking elsewhere
    // calls it twice. The draft decides whether there is something to hand on; an empty result
    // ends it here.
    void commit() {
        if (auto name = draft_.commit())
            commit_(*name, [field = QPointer<OfficeNameField>(this)](bool kept) {
                // The answer may come after the screen has been closed, when the guarded pointer
                // reads as null. A refusal is passed to the draft, while a kept name needs nothing
                // more here.
                if (field && !kept) field->draft_.notKept();
            });
    }

    OfficeNameDraft draft_;
    std::function<void(std::optional<std::string>, Kept)> commit_;
};

// ---- the sheet ---------------------------------------------------------------

CompanySheet::CompanySheet(CompanyModel& model, CompanySheetSession session, QWidget* parent)
    : QDialog(parent), model_(model), session_(std::move(session)) {
    setObjectName(QStringLiteral("companySheet"));
    setModal(true);
    setFixedWidth(460);
    // This first presentation supplies the title and the confirm button's label, which stay as
    // they are for the sheet's lifetime. Everything that follows the draft is set in refresh().
    const auto shown = session_.present(model_.directory());
    setWindowTitle(cq(shown.title));

    auto* column = new QVBoxLayout(this);
    // Margins of 22 on both sides leave 416 of the fixed 460 pixels for the fields and the wrapped
    // labels.
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(13);
    column->addWidget(sectionHeader(shown.title, ""));

    auto* form = new QFormLayout;
    form->setSpacing(8);
    // Makes one line edit bound to one part of the draft through the setter. The value is given to
    // the constructor before the signal is connected, because refresh() uses labels and a button
    // that do not exist yet at this point.
    auto field = [&](const char* name, const std::string& value, auto setter) {
        auto* edit = new QLineEdit(cq(value));
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::textChanged, this, [this, setter](const QString& t) {
            setter(session_.draft, t.toStdString());
            refresh();
        });
        return edit;
    };
    form->addRow(QStringLiteral("Name"),
                 field("nameField", session_.draft.name, [](CompanyDraft& d, std::string v) { d.name = std::move(v); }));
    form->addRow(QStringLiteral("What it is for, in one line"),
                 field("purposeField", session_.draft.purpose,
                       [](CompanyDraft& d, std::string v) { d.purpose = std::move(v); }));
    form->addRow(QStringLiteral("Your role in it"),
                 field("roleField", session_.draft.role, [](CompanyDraft& d, std::string v) { d.role = std::move(v); }));
    auto* sensitivity = new QComboBox;
    sensitivity->setObjectName(QStringLiteral("sensitivityPicker"));
    for (auto s : allCases<Sensitivity>()) sensitivity->addItem(cq(displayName(s)));
    // Set before connecting, for the same reason as the text fields. The cast relies on the enum's
    // values running from 0 in the order of allCases, since the handler below maps the index back
    // through that list.
    sensitivity->setCurrentIndex(static_cast<int>(session_.draft.sensitivity));
    connect(sensitivity, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Qt reports -1 when a combo box has no current entry, and that would become a huge index
        // once cast to size_t.
        if (i < 0) return;
        session_.draft.sensitivity = allCases<Sensitivity>()[static_cast<std::size_t>(i)];
        refresh();
    });
    form->addRow(QStringLiteral("Its material starts as"), sensitivity);
    column->addLayout(form);
    // Created empty, like the other labels that depend on the draft; the refresh at the end of the
    // constructor fills them.
    sensitivityText_ = plainLabel("", text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    sensitivityText_->setObjectName(QStringLiteral("sensitivityText"));
    column->addWidget(sensitivityText_);

    auto* weightBlock = new QVBoxLayout;
    weightBlock->setSpacing(5);
    auto* weightForm = new QFormLayout;
    auto* weight = new QComboBox;
    weight->setObjectName(QStringLiteral("weightPicker"));
    for (const auto& choice : companyWeightChoices()) weight->addItem(cq(choice.label));
    // The session stores a weight, not a position, so the matching entry is looked up here and the
    // handler translates back from index to weight. Both directions must use the same list of
    // choices.
    weight->setCurrentIndex(static_cast<int>(companyWeightChoiceIndex(session_.draft.significance)));
    connect(weight, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0) return;
        session_.draft.significance = companyWeightChoices()[static_cast<std::size_t>(i)].weight;
        refresh();
    });
    weightForm->addRow(QStringLiteral("How much it matters"), weight);
    weightBlock->addLayout(weightForm);
    weightText_ = plainLabel("", text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
    weightText_->setObjectName(QStringLiteral("weightText"));
    weightBlock->addWidget(weightText_);
    column->addLayout(weightBlock);

    idLine_ = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    idLine_->setObjectName(QStringLiteral("idLine"));
    auto mono = idLine_->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    idLine_->setFont(mono);
    column->addWidget(idLine_);

    failure_ = plainLabel("", text::footnote, PaletteToken::alarm, QFont::Medium, true);
    failure_->setObjectName(QStringLiteral("sheetFailure"));
    column->addWidget(failure_);

    auto* buttons = companiesRowOf(8);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return in a text field
    // would press one. With it off on both buttons, Return neither cancels nor confirms.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    confirm_ = companiesButton(shown.confirmLabel);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setAutoDefault(false);
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    // Must come last: it dereferences every label and the confirm button, and it measures the
    // finished layout to set the sheet's first height.
    refresh();
}

// Recomputes everything shown from the draft and the current directory. It runs after each edit
// and after a refused change, and it does not write back to the input fields, so it cannot trigger
// itself.
void CompanySheet::refresh() {
    const auto shown = session_.present(model_.directory());
    sensitivityText_->setText(cq(shown.sensitivityText));
    weightText_->setText(cq(shown.weightText));
    idLine_->setText(cq(shown.idLine));
    confirm_->setEnabled(shown.confirmEnabled);
    failure_->setText(cq(shown.failure.value_or("")));
    // An empty label would still take up a line and its spacing, so it is hidden unless there is a
    // failure to show.
    failure_->setVisible(shown.failure.has_value());
    // A window does not follow its wrapped labels' height by itself: the
    // sheet takes the height its width needs, so a refusal wrapping below
    // the form adds lines instead of squeezing the fields.
    auto* column = layout();
    // The texts have just changed, so the layout's cached sizes are dropped and recalculated
    // before they are measured.
    column->invalidate();
    column->activate();
    // Wrapped labels make the height depend on the width, and the plain size hint does not take
    // the sheet's actual width into account. It serves only when nothing in the layout wraps.
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                   : column->totalSizeHint().height();
    if (needed > 0) setFixedHeight(needed);
}

void CompanySheet::confirm() {
    // Closes once the change landed; Create stays off while it is saved.
    const bool handed = session_.confirm(model_, [sheet = QPointer<CompanySheet>(this)](bool kept) {
        if (!sheet) return;
        // The session settles the answer and says whether the sheet is done. If not, the draft
        // stays and the refresh shows the refusal and sets the confirm button anew.
        if (sheet->session_.answer(kept, sheet->model_)) {
            sheet->accept();
            return;
        }
        sheet->refresh();
    });
    // When the answer came during the call and was accepted, the dialog's result is already
    // Accepted and redrawing a closing sheet is pointless. Otherwise the refresh shows that the
    // change is being saved.
    if (handed && result() != QDialog::Accepted) refresh();
}

// ---- the screen ----------------------------------------------------------------

CompaniesView::CompaniesView(CompanyModel& model, CompanyModeModel& mode, std::shared_ptr<const Clock> clock,
                             QWidget* parent)
    : QWidget(parent), model_(model), mode_(mode), clock_(std::move(clock)), column_(companiesPage(this, 900)) {
    setObjectName(QStringLiteral("companiesView"));
    // Needed before any widget is built, because the weighable and built-in cards below are made
    // from this state.
    shown_ = presentCompanies(model_.state(), mode_.state());

    auto* header = new QVBoxLayout;
    header->setSpacing(13);
    header->addWidget(pageTitle(companies_text::title, companies_text::subtitle));
    auto* add = companiesButton("Add a company");
    add->setObjectName(QStringLiteral("addCompany"));
    connect(add, &QPushButton::clicked, this, [this] { openAddSheet(); });
    auto* addRow = companiesRowOf(0);
    addRow->addWidget(add);
    addRow->addStretch(1);
    header->addLayout(addRow);
    column_->addLayout(header);

    // An empty slot between the fixed header and the fixed cards. render() empties and refills it,
    // so nothing that must outlive a render may be put inside.
    dynamic_ = new QVBoxLayout;
    dynamic_->setSpacing(26);
    column_->addLayout(dynamic_);

    // The weighable offices are built once and updated in place, so a name
    // being typed survives the directory changing underneath it.
    auto* rest = new QVBoxLayout;
    rest->setSpacing(13);
    rest->addWidget(sectionHeader("The rest of it",
                                  "Not companies, and weighed on the same scale — so a Thursday customer visit can be "
                                  "told that it lands on something at home."));
    for (const auto& w : shown_.weighable) {
        // Filled in by companiesCard with the card's inner column, to which the rows below are
        // added.
        QVBoxLayout* col = nullptr;
        auto* card = companiesCard(std::nullopt, 5, col, "weighableRow");
        card->setProperty("office", cq(w.office.rawValue));
        auto* top = companiesRowOf(8);
        auto* name = new OfficeNameField(
            w, [this, office = w.office](std::optional<std::string> n, OfficeNameField::Kept kept) {
                model_.rename(office, n, std::move(kept));
            });
        top->addWidget(name, 1);
        top->addStretch(1);
        auto* picker = new QComboBox;
        picker->setObjectName(QStringLiteral("weightPicker"));
        picker->setFixedWidth(160);
        for (const auto& choice : companyWeightChoices()) picker->addItem(cq(choice.label));
        picker->setCurrentIndex(static_cast<int>(w.weightChoice));
        // activated fires when the user picks an entry and not when the index is set in code, so
        // updating the picker from the directory does not send a weight back to the model.
        connect(picker, &QComboBox::activated, this, [this, office = w.office](int i) {
            if (i < 0) return;
            // The picker shows what the directory says, once the model has it.
            model_.weigh(office, companyWeightChoices()[static_cast<std::size_t>(i)].weight);
        });
        top->addWidget(picker);
        col->addLayout(top);
        col->addWidget(plainLabel(w.description, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        auto* sentence = plainLabel(w.weightSentence, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
        sentence->setObjectName(QStringLiteral("weightSentence"));
        col->addWidget(sentence);
        auto* failure = plainLabel("", text::footnote, PaletteToken::alarm, QFont::Medium, true);
        failure->setObjectName(QStringLiteral("officeFailure"));
        failure->setVisible(false);
        col->addWidget(failure);
        // These four maps are how render() finds the card's widgets again. The widgets belong to
        // the card through Qt's parent ownership, and the maps hold plain pointers to them.
        officeFailures_[w.office] = failure;
        nameFields_[w.office] = name;
        weightPickers_[w.office] = picker;
        weightSentences_[w.office] = sentence;
        rest->addWidget(card);
    }
    column_->addLayout(rest);

    auto* own = new QVBoxLayout;
    own->setSpacing(13);
    own->addWidget(sectionHeader("Orvel's own offices", "Built in. Not companies, and not editable here or anywhere else."));
    // Built once and not touched by render(), so these cards show what the state held when the
    // screen was made.
    for (const auto& b : shown_.builtIn) {
        QVBoxLayout* col = nullptr;
        auto* card = companiesCard(std::nullopt, 5, col, "builtInRow");
        auto* top = companiesRowOf(8);
        top->addWidget(plainLabel(b.name, text::body, PaletteToken::text, QFont::DemiBold));
        top->addWidget(chip({"Built in", PaletteToken::textSecondary, false}));
        top->addStretch(1);
        top->addWidget(plainLabel(symbolGlyph("lock").toStdString(), text::caption, PaletteToken::textTertiary));
        col->addLayout(top);
        col->addWidget(plainLabel(b.description, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        auto* id = plainLabel(b.idLine, text::caption, PaletteToken::textTertiary);
        auto mono = id->font();
        mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
        id->setFont(mono);
        col->addWidget(id);
        own->addWidget(card);
    }
    column_->addLayout(own);
    column_->addWidget(plainLabel(companies_text::footnote, text::footnote, PaletteToken::textTertiary, QFont::Normal, true));
    column_->addStretch(1);

    // Subscribed after the widgets and maps are complete, since a notification runs render(). The
    // subscriptions are the last members declared, so they are destroyed first, before the maps
    // and the state that render() uses.
    companiesSubscription_ = model_.subscribe([this](const auto&) { render(); });
    modeSubscription_ = mode_.subscribe([this](const auto&) { render(); });
    // Fills the dynamic part for the first time and brings the weighable cards up to date,
    // including failures that already exist.
    render();
}

CompaniesView::~CompaniesView() = default;

CompanySheet* CompaniesView::openAddSheet() {
    auto* sheet = new CompanySheet(model_, CompanySheetSession(), this);
    // The sheet deletes itself once it is accepted or rejected, so the returned pointer is valid
    // only while it is open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the sheet as modal and returns at once, unlike exec(), so the models can keep
    // notifying while it is up.
    sheet->open();
    return sheet;
}

CompanySheet* CompaniesView::openEditSheet(const Office& office) {
    const auto* company = model_.directory().company(office);
    // An office the directory does not list as a company has nothing to edit, so the caller gets
    // null and no sheet opens.
    if (!company) return nullptr;
    auto* sheet = new CompanySheet(model_, CompanySheetSession(*company), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void CompaniesView::act(const Office& office, CompanyRowAction action) {
    // Looked up at the moment of the click, because the row holds just the office and the
    // directory may have changed since it was drawn. If the company is gone, the click does
    // nothing.
    const auto* company = model_.directory().company(office);
    if (!company) return;
    switch (action) {
        case CompanyRowAction::enter: mode_.enter(*company, clock_->now()); break;
        case CompanyRowAction::leave: mode_.leave(); break;
        case CompanyRowAction::edit: openEditSheet(office); break;
        case CompanyRowAction::archive: model_.archive(office); break;
        case CompanyRowAction::restore: model_.restore(office); break;
    }
}

// Makes a new card on each render, for the active and the archived list alike. What differs
// between them, such as which actions are offered, comes from the row's state.
QWidget* CompaniesView::companyRow(const CompanyRowState& r) {
    QVBoxLayout* col = nullptr;
    auto* card = companiesCard(std::nullopt, 5, col, "companyRow");
    card->setProperty("office", cq(r.office.rawValue));
    // The name and the row's actions on one line, its chips on the next:
    // one line of all of them does not fit a small window.
    auto* top = companiesRowOf(8);
    auto* name = plainLabel(r.name, text::body, PaletteToken::text, QFont::DemiBold, true);
    name->setObjectName(QStringLiteral("companyName"));
    // The stretch gives the name the remaining width, so a long name wraps and the buttons keep
    // their size at the right.
    top->addWidget(name, 1);
    for (const auto& b : r.buttons) {
        auto* button = linkButton(b.label, text::callout);
        // The object name is built from the label, so changing a button's label also changes the
        // name it can be found by. A label of "Edit" would give "rowEdit".
        button->setObjectName(cq("row" + b.label));
        // Office and action are copied into the handler, as the row state behind r is replaced by
        // the next render while the button may still exist.
        connect(button, &QPushButton::clicked, this, [this, office = r.office, action = b.action] {
            act(office, action);
        });
        top->addWidget(button);
    }
    col->addLayout(top);
    auto* chips = companiesRowOf(8);
    chips->addWidget(chip(r.sensitivity));
    // The role is optional and its chip is left out without leaving a gap: the row then reads
    // sensitivity, weight.
    if (r.role) chips->addWidget(chip(*r.role));
    chips->addWidget(chip(r.weight));
    chips->addStretch(1);
    col->addLayout(chips);
    if (r.purpose) col->addWidget(plainLabel(*r.purpose, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
    auto* id = plainLabel(r.idLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
    auto mono = id->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    id->setFont(mono);
    col->addWidget(id);
    // The failure sits inside the card it concerns, separate from the banners at the top of the
    // screen.
    if (r.failure) {
        auto* failure = plainLabel(*r.failure, text::footnote, PaletteToken::alarm, QFont::Medium, true);
        failure->setObjectName(QStringLiteral("companyRowFailure"));
        col->addWidget(failure);
    }
    return card;
}

// Runs on a change in either model and presents both together, so the screen is never a mix of an
// old and a new state. No difference is computed for the upper part; it is simply rebuilt.
void CompaniesView::render() {
    shown_ = presentCompanies(model_.state(), mode_.state());
    clearLayout(dynamic_);

    // Adds one dismissible card to the dynamic part. The caller supplies what Dismiss does, since
    // the two failures belong to different models.
    auto banner = [&](const CompaniesBanner& b, const char* name, std::function<void()> dismiss) {
        QVBoxLayout* col = nullptr;
        auto* card = companiesCard(b.tone, 5, col, name);
        col->addWidget(symbolLine(b.symbol, b.summary, b.tone, text::callout, QFont::Medium, true));
        if (b.detail) col->addWidget(plainLabel(*b.detail, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        auto* button = linkButton("Dismiss", text::footnote);
        button->setObjectName(QStringLiteral("dismiss"));
        connect(button, &QPushButton::clicked, this, std::move(dismiss));
        auto* r = companiesRowOf(0);
        r->addWidget(button);
        r->addStretch(1);
        col->addLayout(r);
        dynamic_->addWidget(card);
    };
    // Added first, so banners stand above the company lists, with a failed edit above a failed
    // mode change when both are present.
    if (shown_.editFailure) banner(*shown_.editFailure, "companyFailure", [this] { model_.dismissFailure(); });
    if (shown_.modeFailure) banner(*shown_.modeFailure, "modeFailure", [this] { mode_.dismissFailure(); });

    auto* yours = new QVBoxLayout;
    yours->setSpacing(13);
    yours->addWidget(sectionHeader("Your companies", "Each one is an office: a data boundary, not a label."));
    // The heading stays even when there are no companies, with a sentence in place of the cards.
    // The archived section below disappears entirely, heading included, when it is empty.
    if (shown_.companies.empty()) {
        auto* none = plainLabel(companies_text::noCompanies, text::callout, PaletteToken::textSecondary, QFont::Normal, true);
        none->setObjectName(QStringLiteral("noCompanies"));
        yours->addWidget(none);
    }
    for (const auto& r : shown_.companies) yours->addWidget(companyRow(r));
    dynamic_->addLayout(yours);

    if (!shown_.archived.empty()) {
        auto* archived = new QVBoxLayout;
        archived->setSpacing(13);
        auto* header = sectionHeader("Archived", "Not offered for new work. Everything already filed under them is untouched.");
        header->setObjectName(QStringLiteral("archivedHeader"));
        archived->addWidget(header);
        for (const auto& r : shown_.archived) archived->addWidget(companyRow(r));
        dynamic_->addLayout(archived);
    }

    for (const auto& w : shown_.weighable) {
        // Looked up with find, because operator[] would insert a null pointer for an office that
        // had no card when the screen was built. The same holds for the three lookups below.
        if (auto it = nameFields_.find(w.office); it != nameFields_.end()) it->second->currentChanged(w.current);
        if (auto it = weightPickers_.find(w.office); it != weightPickers_.end()) {
            // Keeps the index change from reaching any listener of the picker until the block
            // ends.
            const QSignalBlocker quiet(it->second);
            // Puts the directory's weight back over the user's pick. If index 3 was picked and the
            // directory still holds the weight at index 1, the picker returns to 1 here.
            it->second->setCurrentIndex(static_cast<int>(w.weightChoice));
        }
        if (auto it = weightSentences_.find(w.office); it != weightSentences_.end())
            it->second->setText(cq(w.weightSentence));
        if (auto it = officeFailures_.find(w.office); it != officeFailures_.end()) {
            it->second->setText(cq(w.failure.value_or("")));
            // A later render without a failure clears the text and hides the label, so an old
            // refusal does not linger in the card.
            it->second->setVisible(w.failure.has_value());
        }
    }
}

}  // namespace orvel::views
