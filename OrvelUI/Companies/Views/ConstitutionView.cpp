/*
 * Shows the constitution as a scrolling page and lets the owner edit their part of it in a modal
 * sheet. The page turns the model's state into a page state and rebuilds its widgets from that
 * whenever the model notifies it. The sheet works on a draft held by its own session: the fields
 * write each change into the draft at once, and save() gives the session the model and the current
 * time. A save that lands closes the sheet, while a failure leaves it open with the reason shown.
 * The sheet passes nothing back to the page, which relies on its subscription to pick up a change.
 */
#include "OrvelUI/Companies/Views/ConstitutionView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "OrvelUI/Companies/Views/CompaniesWidgets.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

using namespace companies;

namespace {

// A bare property list without a selector, so it applies to whichever widget it is set on. The
// statement, purpose and virtues fields share it to look alike.
QString constitutionFieldStyle() {
    return QStringLiteral("background: %1; border: none; border-radius: 10px; padding: 8px 10px; color: %2;")
        .arg(css(PaletteToken::surface), css(PaletteToken::text));
}

// The height is fixed from the font's line spacing, so the field shows about `lines` lines and
// scrolls beyond that. With a spacing of 20 and two lines it is 62 high; 16 of the extra 22 are
// the style's own padding above and below. The text is set before a caller can connect to
// textChanged, so filling the field never writes back to the draft.
QPlainTextEdit* constitutionTextArea(const std::string& text, double pointSize, int lines, const char* name) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlainText(cq(text));
    edit->setFont(font(pointSize));
    edit->setStyleSheet(constitutionFieldStyle());
    // Without this, Tab would type a tab character and the keyboard could not move on to the next
    // field.
    edit->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(edit->font()).lineSpacing();
    edit->setFixedHeight(lineHeight * lines + 22);
    return edit;
}

// The fixed width makes the text beside the numbers start at the same x in each row, and right
// alignment lines up the last digits.
QWidget* constitutionNumber(const std::string& number) {
    auto* label = plainLabel(number, text::callout, PaletteToken::textTertiary, QFont::DemiBold);
    label->setFixedWidth(18);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

}  // namespace

// ---- the editor ------------------------------------------------------------

ConstitutionEditor::ConstitutionEditor(ConstitutionModel& model, std::shared_ptr<const Clock> clock, QWidget* parent)
    : QDialog(parent), model_(model), clock_(std::move(clock)), session_(model.state()) {
    // By now the session has been built from the model's state as it was on opening. This dialog
    // doesn't subscribe to the model, so later changes there do not alter what is being typed.
    setObjectName(QStringLiteral("constitutionEditor"));
    setWindowTitle(QStringLiteral("What this is all for"));
    setModal(true);
    setMinimumSize(580, 560);
    resize(640, 700);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = companiesRowOf(8);
    header->setContentsMargins(13, 13, 13, 13);
    header->addWidget(plainLabel("What this is all for", text::title3, PaletteToken::text, QFont::Medium));
    header->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default, so a focused Cancel would otherwise take Return
    // from Save.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    saveButton_ = companiesButton("Save");
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    // Return in a single-line field therefore clicks Save. In the multi-line fields Return still
    // starts a new line.
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    header->addWidget(saveButton_);
    outer->addLayout(header);

    // Starts empty and hidden, and being outside the scrolling body it stays in view wherever the
    // owner has scrolled to. save() fills and shows it after a failure; nothing hides it again
    // while the sheet is open.
    failure_ = plainLabel("", text::footnote, PaletteToken::alarm, QFont::Medium, true);
    failure_->setObjectName(QStringLiteral("editorFailure"));
    failure_->setContentsMargins(13, 0, 13, 8);
    failure_->hide();
    outer->addWidget(failure_);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
    outer->addWidget(divider);

    auto* body = new QWidget;
    auto* column = companiesPage(body, 660);
    // The body takes all spare height, which keeps the header, the failure line and the divider at
    // their own heights.
    outer->addWidget(body, 1);

    // Refers to the draft inside session_, not to a copy. The handlers below outlive this
    // constructor, and they may write to it because the session lives as long as the dialog.
    auto& draft = session_.draft;
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(sectionHeader("The one sentence", "If Orvel only ever knew one thing about you, this would be it."));
        // The handler is connected after the field has been filled, so it reports only later
        // edits. It stores the whole text again on every change, which means save() needs no step
        // to collect the fields.
        auto* statement = constitutionTextArea(draft.statement, text::title3, 2, "statementField");
        connect(statement, &QPlainTextEdit::textChanged, this,
                [this, statement] { session_.draft.statement = statement->toPlainText().toStdString(); });
        block->addWidget(statement);
        block->addWidget(plainLabel("And what you want Orvel carrying, so you can spend your time elsewhere.",
                                    text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        auto* purpose = constitutionTextArea(draft.purpose, text::body, 2, "purposeField");
        connect(purpose, &QPlainTextEdit::textChanged, this,
                [this, purpose] { session_.draft.purpose = purpose->toPlainText().toStdString(); });
        block->addWidget(purpose);
        column->addLayout(block);
    }
    // Builds one editable list: header, rows, then the link that adds a row. `rows` is an output
    // that sets orderRows_ or pillarRows_, and `list` must be a vector inside session_.draft
    // because the click handler keeps referring to it.
    auto listSection = [&](const char* title, const char* subtitle, QVBoxLayout*& rows, bool numbered,
                           std::vector<ConstitutionDraftRow>& list, const char* addName) {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(title, subtitle));
        rows = new QVBoxLayout;
        rows->setSpacing(13);
        block->addLayout(rows);
        renderRows(rows, list, numbered);
        auto* add = linkButton(std::string(symbolGlyph("plus").toStdString()) + " Add another", text::callout);
        add->setObjectName(QString::fromLatin1(addName));
        // Captures the layout pointer by value but the list by reference, so a click still reaches
        // the session's own vector after listSection has returned. A copied list would take the
        // new row without the draft ever seeing it.
        connect(add, &QPushButton::clicked, this, [this, rows, numbered, &list] {
            // The blank row must be in the list before rendering, since renderRows draws only what
            // the list holds. Text already typed in other rows survives the rebuild because each
            // change was stored in the draft as it was made.
            list.push_back(ConstitutionDraft::blankRow());
            renderRows(rows, list, numbered);
        });
        auto* r = companiesRowOf(0);
        r->addWidget(add);
        r->addStretch(1);
        block->addLayout(r);
        column->addLayout(block);
    };
    listSection("What matters, in order", "When two of these collide, the one higher up wins. That is what Orvel needs.",
                orderRows_, true, draft.order, "addOrder");
    listSection("What you will not trade away",
                "The things that are not up for negotiation, whatever the week looks like.", pillarRows_, false,
                draft.pillars, "addPillar");
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(sectionHeader("How you want to be",
                                       "A few words, separated by commas. Orvel uses them for tone, not for scoring."));
        // One line of text for the whole set; the draft keeps it as typed, commas included, and no
        // splitting happens here.
        auto* virtues = new QLineEdit(cq(draft.virtues));
        virtues->setObjectName(QStringLiteral("virtuesField"));
        virtues->setFont(views::font(text::body));
        virtues->setStyleSheet(constitutionFieldStyle());
        connect(virtues, &QLineEdit::textChanged, this,
                [this](const QString& t) { session_.draft.virtues = t.toStdString(); });
        block->addWidget(virtues);
        column->addLayout(block);
    }
    column->addWidget(plainLabel(constitution_text::closingNote, text::footnote, PaletteToken::textTertiary,
                                 QFont::Normal, true));
    // Takes up spare height at the end of the column, so the sections don't spread apart.
    column->addStretch(1);
}

// Throws away the row widgets and builds them again from `rows`, so it has to run after each
// change to the number of rows. Plain typing doesn't need it, as the handlers below update the row
// in place. `rows` must outlive the widgets, because those handlers keep a reference to it.
void ConstitutionEditor::renderRows(QVBoxLayout* into, std::vector<ConstitutionDraftRow>& rows, bool numbered) {
    clearLayout(into);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto id = rows[i].id;
        // Looks the row up by id at each edit instead of keeping a pointer or an index. Adding a
        // row can make the vector reallocate, which would leave a pointer dangling. Ids must be
        // unique within the list, since the first match wins; when no row has the id the result is
        // null and the edit is dropped.
        auto find = [&rows, id]() -> ConstitutionDraftRow* {
            for (auto& r : rows)
                if (r.id == id) return &r;
            return nullptr;
        };
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("draftRow"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        if (numbered) {
            // Positions are shown from 1, so index 0 reads "1". They come from the order in the
            // list and not from the row's id.
            auto* number = constitutionNumber(std::to_string(i + 1));
            // The top margin equals the padding of 13 inside the box beside it, which brings the
            // number level with the name.
            number->setContentsMargins(0, 13, 0, 0);
            h->addWidget(number, 0, Qt::AlignTop);
        }
        QVBoxLayout* fields = nullptr;
        auto* box = companiesBox(fields, 2, 13, "draftRowCard");
        auto* name = new QLineEdit(cq(rows[i].name));
        name->setObjectName(QStringLiteral("rowName"));
        name->setPlaceholderText(QStringLiteral("Name it"));
        name->setFont(views::font(text::body, QFont::DemiBold));
        name->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(css(PaletteToken::text)));
        // Connected after the field has received its text, so building the row does not count as
        // an edit.
        connect(name, &QLineEdit::textChanged, this, [find](const QString& t) {
            if (auto* r = find()) r->name = t.toStdString();
        });
        fields->addWidget(name);
        auto* detail = new QPlainTextEdit(cq(rows[i].detail));
        detail->setObjectName(QStringLiteral("rowDetail"));
        detail->setPlaceholderText(QStringLiteral("What it means, in your words"));
        detail->setFont(views::font(text::callout));
        detail->setTabChangesFocus(true);
        detail->setStyleSheet(
            QStringLiteral("background: transparent; border: none; color: %1;").arg(css(PaletteToken::textSecondary)));
        // Room for about two lines: with a line spacing of 16 the field is 44 high, and longer
        // text scrolls inside it.
        detail->setFixedHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 12);
        connect(detail, &QPlainTextEdit::textChanged, this, [find, detail] {
            if (auto* r = find()) r->detail = detail->toPlainText().toStdString();
        });
        fields->addWidget(detail);
        h->addWidget(box, 1);
        into->addWidget(line);
    }
}

// Runs the save and closes the dialog only when it landed. After a failure the draft and the
// fields are left as they are, so the owner can correct them and try again.
void ConstitutionEditor::save() {
    // A second call while a save is under way does nothing. The disabled button stops clicks, but
    // save() is public and can be called without it.
    if (session_.isSaving()) return;
    saveButton_->setEnabled(false);
    const bool landed = session_.save(model_, clock_->now());
    // Enabled again before the result is looked at, so a failed save can be retried.
    saveButton_->setEnabled(true);
    if (landed) {
        accept();
        return;
    }
    // Dereferenced without a check: this relies on the session having recorded a failure whenever
    // save() returns false.
    const auto& f = *session_.lastFailure();
    // Joins the parts that exist with single spaces. A summary "Not saved." with no detail and the
    // recovery "Try again." gives "Not saved. Try again."
    std::string text = f.summary;
    if (f.detail) text += " " + *f.detail;
    if (f.recoveryAction) text += " " + *f.recoveryAction;
    failure_->setText(cq(text));
    failure_->show();
}

// ---- the page --------------------------------------------------------------

ConstitutionView::ConstitutionView(ConstitutionModel& model, std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), model_(model), clock_(std::move(clock)), column_(companiesPage(this, 720)) {
    // The column already exists here, created in the initialiser list, and render() needs it. The
    // direct call to render() draws the first state, and the subscription handles the changes that
    // follow. Keeping the subscription as a member ties it to this widget, which its callback
    // captures.
    setObjectName(QStringLiteral("constitutionView"));
    subscription_ = model_.subscribe([this](const auto&) { render(); });
    render();
}

// Each call creates a new editor with a fresh draft from the model's current state. The dialog
// deletes itself once closed, so a caller must not use the returned pointer after that. open()
// returns at once and does not wait for the owner to finish.
ConstitutionEditor* ConstitutionView::openEditor() {
    auto* editor = new ConstitutionEditor(model_, clock_, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
    return editor;
}

// Rebuilds the whole page instead of updating widgets, so pointers to widgets inside the column do
// not survive a call. The page state is computed first, and everything below reads shown_ and not
// the model, which keeps the sections consistent with each other and with what shown() returns.
void ConstitutionView::render() {
    shown_ = presentConstitution(model_.state());
    // Has to come before anything is added, or the new sections would pile up below the previous
    // ones.
    clearLayout(column_);

    auto* top = companiesRowOf(8);
    top->addStretch(1);
    auto* edit = linkButton(symbolGlyph("square.and.pencil").toStdString() + " Edit", text::callout);
    edit->setObjectName(QStringLiteral("editConstitution"));
    edit->setToolTip(plainToolTip("Change what you have said this is all for."));
    connect(edit, &QPushButton::clicked, this, [this] { openEditor(); });
    // The editor copies the model's state once, when it is built, so this button stays off until
    // reading is over. The end of reading reaches the button through another render().
    edit->setEnabled(!shown_.isReading);
    if (shown_.isReading) {
        auto* reading = plainLabel("Reading\u2026", text::caption, PaletteToken::textTertiary);
        reading->setObjectName(QStringLiteral("constitutionReading"));
        top->addWidget(reading);
    }
    top->addWidget(edit);
    column_->addLayout(top);

    // The failure, the invitation and the personal part are tested separately, so a failure card
    // can stand above other content instead of replacing it.
    if (shown_.failure) {
        QVBoxLayout* col = nullptr;
        auto* card = companiesCard(std::nullopt, 8, col, "constitutionFailure");
        col->addWidget(plainLabel(shown_.failure->summary, text::title3, PaletteToken::text, QFont::Medium, true));
        col->addWidget(plainLabel(shown_.failure->recovery, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
        column_->addWidget(card);
    }
    if (shown_.invitation) {
        QVBoxLayout* col = nullptr;
        auto* card = companiesCard(std::nullopt, 8, col, "constitutionInvitation");
        col->addWidget(plainLabel(constitution_text::invitationTitle, text::title2, PaletteToken::text, QFont::Medium, true));
        col->addWidget(plainLabel(constitution_text::invitationBody, text::body, PaletteToken::textSecondary,
                                  QFont::Normal, true));
        col->addWidget(plainLabel(constitution_text::invitationNote, text::callout, PaletteToken::textTertiary,
                                  QFont::Normal, true));
        auto* say = companiesButton(constitution_text::invitationButton);
        say->setObjectName(QStringLiteral("sayWhatThisIsFor"));
        connect(say, &QPushButton::clicked, this, [this] { openEditor(); });
        auto* r = companiesRowOf(0);
        r->setContentsMargins(0, 5, 0, 0);
        r->addWidget(say);
        r->addStretch(1);
        col->addLayout(r);
        column_->addWidget(card);
    }
    // Binds to the optional inside shown_ without copying it. The personal part is drawn in two
    // blocks with the laws between them, which is why the same test appears again further down.
    if (const auto& p = shown_.personal) {
        auto* directive = new QVBoxLayout;
        directive->setSpacing(8);
        auto* chipRow = companiesRowOf(0);
        chipRow->addWidget(chip({"Prime Directive", PaletteToken::textSecondary, false}));
        chipRow->addStretch(1);
        directive->addLayout(chipRow);
        auto* statement = plainLabel(p->statement, text::title2, PaletteToken::text, QFont::Medium, true);
        statement->setObjectName(QStringLiteral("primeStatement"));
        directive->addWidget(statement);
        directive->addWidget(plainLabel(p->operatingPurpose, text::body, PaletteToken::textSecondary, QFont::Normal, true));
        column_->addLayout(directive);

        auto* pillars = new QVBoxLayout;
        pillars->setSpacing(13);
        pillars->addWidget(sectionHeader("The Two Pillars", ""));
        for (const auto& pillar : p->pillars) {
            QVBoxLayout* col = nullptr;
            auto* box = companiesBox(col, 2, 13, "pillarBox");
            col->addWidget(plainLabel(pillar.name, text::body, PaletteToken::text, QFont::DemiBold, true));
            col->addWidget(plainLabel(pillar.detail, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
            pillars->addWidget(box);
        }
        column_->addLayout(pillars);
    }

    {
        auto* laws = new QVBoxLayout;
        laws->setSpacing(13);
        auto* head = companiesRowOf(8);
        head->addWidget(sectionHeader("The Three Laws", ""), 1);
        // The chip depends only on the lawsDraft flag, while the laws and the note below them are
        // drawn in either case.
        if (shown_.lawsDraft) {
            auto* draft = chip({"Draft", PaletteToken::caution, true});
            draft->setProperty("role", QStringLiteral("draftChip"));
            head->addWidget(draft);
        }
        laws->addLayout(head);
        auto* list = new QVBoxLayout;
        list->setSpacing(8);
        for (const auto& law : shown_.laws) {
            auto* r = companiesRowOf(8);
            // Aligned to the top so that the number stays beside the first line when the law's
            // title wraps.
            r->addWidget(constitutionNumber(law.number), 0, Qt::AlignTop);
            r->addWidget(plainLabel(law.title, text::callout, PaletteToken::text, QFont::Normal, true), 1);
            list->addLayout(r);
        }
        laws->addLayout(list);
        QFrame* note = new QFrame;
        note->setObjectName(QStringLiteral("lawNote"));
        // The id selector limits the tinted background to the frame itself, so the line inside
        // does not paint it a second time.
        note->setStyleSheet(QStringLiteral("QFrame#lawNote { background: %1; border-radius: 10px; }")
                                .arg(css(PaletteToken::caution, 0.1)));
        auto* noteLayout = new QVBoxLayout(note);
        noteLayout->setContentsMargins(13, 13, 13, 13);
        noteLayout->addWidget(symbolLine("exclamationmark.triangle", shown_.lawNote, PaletteToken::caution,
                                         text::footnote, QFont::Normal, true));
        laws->addWidget(note);
        column_->addLayout(laws);
    }

    // Second half of the personal part: the order and the virtues, placed after the laws.
    if (const auto& p = shown_.personal) {
        auto* order = new QVBoxLayout;
        order->setSpacing(13);
        order->addWidget(sectionHeader("The Four-Part Universal Order", ""));
        for (const auto& clause : p->universalOrder) {
            auto* r = companiesRowOf(8);
            r->addWidget(constitutionNumber(clause.number), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(clause.title, text::body, PaletteToken::text, QFont::DemiBold, true));
            texts->addWidget(plainLabel(clause.detail, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
            // The stretch gives the texts the width left beside the fixed number, so long details
            // wrap there.
            r->addLayout(texts, 1);
            order->addLayout(r);
        }
        column_->addLayout(order);

        auto* virtues = new QVBoxLayout;
        virtues->setSpacing(13);
        virtues->addWidget(sectionHeader("The Five Virtues", ""));
        auto* pills = companiesRowOf(8);
        for (const auto& v : p->virtues) {
            QVBoxLayout* col = nullptr;
            auto* pill = companiesBox(col, 0, 8, "virtuePill");
            // Replaces the even padding of 8 set by companiesBox with 13 at the sides, making the
            // pill wider than it is tall around its text.
            col->setContentsMargins(13, 8, 13, 8);
            col->addWidget(preferOneLine(plainLabel(v, text::callout, PaletteToken::text, QFont::Medium, true)));
            pills->addWidget(pill);
        }
        // Takes the remaining width, so the pills keep to the left instead of spreading over the
        // row.
        pills->addStretch(1);
        virtues->addLayout(pills);
        column_->addLayout(virtues);
    }

    {
        auto* behaviors = new QVBoxLayout;
        behaviors->setSpacing(13);
        behaviors->addWidget(
            sectionHeader("Constitutional Behaviors", "How Orvel is expected to act, not merely what it believes."));
        // Drawn whether or not anything personal has been stated, like the laws and the source
        // line.
        for (const auto& b : shown_.behaviors) {
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(b.name, text::body, PaletteToken::text, QFont::DemiBold, true));
            texts->addWidget(plainLabel(b.detail, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
            behaviors->addLayout(texts);
        }
        column_->addLayout(behaviors);
    }
    auto* source = plainLabel(shown_.sourceLine, text::footnote, PaletteToken::textTertiary, QFont::Normal, true);
    source->setObjectName(QStringLiteral("sourceLine"));
    column_->addWidget(source);
    column_->addStretch(1);
}

}  // namespace orvel::views
