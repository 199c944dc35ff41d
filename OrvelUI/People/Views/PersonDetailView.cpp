/*
 * Shows the record of the person selected in the people model: a header, two editors, and the
 * cards below them. render() is called by the owning page and compares the new presentation with
 * the last one, rebuilding the header and cards only when they read differently. The editors
 * follow another rule: they are kept while the same person stays selected and replaced when
 * someone else is picked. Buttons and editors only call the model with the current time, and their
 * effect appears when the page calls render() again.
 */
#include "OrvelUI/People/Views/PersonDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/People/Views/PersonEditors.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A lasting slot in the page's column. render() clears and refills what is in it, so the editors
// stay between the header and the cards whichever part is rebuilt.
QVBoxLayout* section(QVBoxLayout* parent) {
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(13);
    parent->addLayout(box);
    return box;
}

// Gives back two things: the frame, for callers that set properties on it, and through the
// reference the column that takes the content. Whatever the column pointer held before is
// overwritten.
QFrame* cardIn(QVBoxLayout* parent, std::optional<PaletteToken> tint, QVBoxLayout*& column, int spacing = 8) {
    auto* frame = card(nullptr, tint);
    column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    parent->addWidget(frame);
    return frame;
}

QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A row: an optional chip or symbol, the text, then the date at the end.
QHBoxLayout* datedRow(const DatedRowState& row, bool dateFirst = false) {
    // Made without a parent, so the caller must add it to a layout or set it on a widget, which
    // then owns it and its labels.
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // The date label has no parent yet. Exactly one of the two date branches below adds it, at the
    // start or at the end, so it is neither lost nor added twice.
    auto* date = row.date ? plainLabel(*row.date, text::caption2, dateFirst ? PaletteToken::goldDim
                                                                            : PaletteToken::textTertiary)
                          : nullptr;
    if (date && dateFirst) {
        // A fixed width lines up the texts of rows stacked under each other, however long each
        // date is.
        date->setFixedWidth(84);
        line->addWidget(date, 0, Qt::AlignTop);
    }
    if (row.symbol) {
        auto* symbol = plainLabel("", text::caption2, PaletteToken::textTertiary);
        symbol->setText(symbolGlyph(*row.symbol));
        // Keeps the symbol's own name beside the drawn glyph, so the row can still be told by
        // name.
        symbol->setProperty("symbol", q(*row.symbol));
        line->addWidget(symbol, 0, Qt::AlignTop);
    }
    if (row.chip) line->addWidget(chip(*row.chip), 0, Qt::AlignTop);
    // The text takes all spare width, which pushes a date that comes last to the right edge.
    line->addWidget(plainLabel(row.text, dateFirst ? text::caption : text::callout, PaletteToken::text, QFont::Normal,
                               true),
                    1);
    if (date && !dateFirst) line->addWidget(date, 0, Qt::AlignTop);
    return line;
}

}  // namespace

// Ends by rendering, so the three slots must exist first. Nothing has been shown yet, so this
// first render always builds the header.
PersonDetailView::PersonDetailView(PeopleModel& model, std::shared_ptr<const Clock> clock, Calendar calendar,
                                   QWidget* parent)
    : QWidget(parent), model_(model), clock_(std::move(clock)), calendar_(std::move(calendar)) {
    setObjectName(QStringLiteral("personDetail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);
    header_ = section(column);
    editors_ = section(column);
    rest_ = section(column);
    column->addStretch(1);
    render(model.state());
}

// Works in two steps with separate tests. The editors are settled first, by whose record it is and
// whether it changed, because a record can change in ways the presented detail does not show. Only
// then may an equal detail end the call early.
void PersonDetailView::render(const PeopleState& state) {
    const auto* standing = model_.selectedStanding();
    auto detail = presentPersonDetail(standing, state, state.offices, calendar_);
    // True only when someone is selected and the present editors were built for that same id.
    const bool samePerson = standing && editorsFor_ && *editorsFor_ == standing->id();
    // The editor pointers are reset together with the clearing, since the widgets they point to
    // are being removed. With nobody selected they stay null until the next person is picked.
    if (!standing || !samePerson) {
        clearLayout(editors_);
        standingEditor_ = nullptr;
        affiliationEditor_ = nullptr;
        editorsFor_.reset();
    }
    if (standing) {
        if (!samePerson) {
            editorsFor_ = standing->id();
            // The callback reads standing_ when it runs, not the record the editor was built with.
            // An editor can outlive several versions of the same person, and a change is then made
            // against the latest one rendered.
            standingEditor_ = new StandingEditorView(*standing, [this](std::string relationship,
                                                                       std::optional<Significance> significance) {
                if (standing_) model_.setStanding(*standing_, std::move(relationship), significance, clock_->now());
            });
            affiliationEditor_ = new AffiliationEditorView(*standing, state.offices, [this](std::vector<Office> offices) {
                if (standing_) model_.setAffiliation(*standing_, std::move(offices), clock_->now());
            });
            editors_->addWidget(standingEditor_);
            editors_->addWidget(affiliationEditor_);
        } else if (!standing_ || !(*standing_ == *standing)) {
            // Same person, changed record: the editors are given the new values and not rebuilt.
            // The test needs the previous copy, so standing_ may be replaced only after it.
            standingEditor_->present(*standing);
            affiliationEditor_->present(*standing, state.offices);
        }
        // A copy, because the pointer belongs to the model while the editor callbacks run later,
        // between renders.
        standing_ = *standing;
    } else {
        standing_.reset();
    }
    // Skips the rebuild when the person would read the same, as on renders caused by a change
    // elsewhere on the page.
    if (shown_ && *shown_ == detail) return;
    clearLayout(header_);
    clearLayout(rest_);
    buildHeader(header_, detail);
    if (standing) buildRest(rest_, detail, *standing);
    // Moved last, since both builders above still read it.
    shown_ = std::move(detail);
}

// Expects a column that has already been cleared. With a placeholder, that card is the whole
// header and the rest of the detail is not read.
void PersonDetailView::buildHeader(QVBoxLayout* column, const PersonDetailState& detail) {
    QVBoxLayout* inner = nullptr;
    if (detail.placeholder) {
        cardIn(column, std::nullopt, inner, 5)->setProperty("panel", QStringLiteral("detailPlaceholder"));
        inner->addWidget(named(plainLabel(detail.placeholder->title, text::callout, PaletteToken::text, QFont::Medium),
                               "detailPlaceholder"));
        inner->addWidget(plainLabel(detail.placeholder->note.value_or(""), text::caption, PaletteToken::textTertiary,
                                    QFont::Normal, true));
        return;
    }
    cardIn(column, std::nullopt, inner);
    auto* top = new QHBoxLayout;
    top->setSpacing(5);
    top->addWidget(named(plainLabel(detail.name, text::title2, PaletteToken::text, QFont::DemiBold, true), "detailName"),
                   1);
    top->addWidget(chip(detail.sensitivity), 0, Qt::AlignTop);
    inner->addLayout(top);
    inner->addWidget(
        named(plainLabel(detail.headline, text::callout, PaletteToken::textSecondary, QFont::Normal, true),
              "detailHeadline"));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(5);
    for (const auto& c : detail.chips) chips->addWidget(chip(c));
    // Takes the spare width, so the chips stay together at the left.
    chips->addStretch(1);
    inner->addLayout(chips);
    inner->addWidget(
        named(plainLabel(detail.heardLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true), "detailHeard"));
}

// Adds the cards from top to bottom in the order they are read. Called only when someone is
// selected, as the buttons need a real record to act on.
void PersonDetailView::buildRest(QVBoxLayout* column, const PersonDetailState& detail, const PersonStanding& standing) {
    QVBoxLayout* inner = nullptr;
    auto* provenance = cardIn(column, detail.provenanceTint, inner);
    provenance->setProperty("panel", QStringLiteral("provenanceCard"));
    // Records whether a tint was given, so that can be read from the card without comparing
    // colours.
    provenance->setProperty("tinted", detail.provenanceTint.has_value());
    inner->addWidget(eyebrow("Where this record came from"));
    inner->addWidget(plainLabel(detail.confidenceNote, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
    // The rows carry only an id, while separate() needs the whole Person, so the records are
    // fetched here to be matched by id.
    const auto records = standing.person.all();
    for (const auto& row : detail.records) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* first = new QHBoxLayout;
        first->setSpacing(5);
        first->addWidget(preferOneLine(plainLabel(row.name, text::callout, PaletteToken::text, QFont::Normal, true)));
        first->addWidget(chip(row.channel));
        if (row.nameOnly) first->addWidget(chip(*row.nameOnly));
        first->addStretch(1);
        texts->addLayout(first);
        if (row.sentence)
            texts->addWidget(plainLabel(row.sentence->text, text::caption2, row.sentence->tone, QFont::Normal, true));
        line->addLayout(texts, 1);
        if (row.canSeparate) {
            auto* button = linkButton("Not the same person", text::caption);
            button->setObjectName(QStringLiteral("separate:") + q(row.id.rawValue));
            // The matching Person is copied into the click handler, because the records list ends
            // with this function while the button stays on screen.
            auto record = std::find_if(records.begin(), records.end(), [&](const Person& p) { return p.id == row.id; });
            if (record != records.end())
                connect(button, &QPushButton::clicked, this,
                        [this, person = *record] { model_.separate(person, clock_->now()); });
            line->addWidget(button, 0, Qt::AlignTop);
        }
        inner->addLayout(line);
    }

    // An empty list adds no card at all, so a person with nothing open gets none of the three
    // headings below.
    auto listCard = [&](const std::vector<DatedRowState>& rows, const char* title, std::optional<PaletteToken> tint) {
        if (rows.empty()) return;
        QVBoxLayout* c = nullptr;
        cardIn(column, tint, c);
        c->addWidget(eyebrow(title));
        for (const auto& row : rows) c->addLayout(datedRow(row));
    };
    listCard(detail.waitingOnYou, "Waiting on you", PaletteToken::caution);
    listCard(detail.youAreWaitingOn, "You are waiting on them", std::nullopt);
    listCard(detail.openWithThem, "Open with them", std::nullopt);

    QVBoxLayout* contacts = nullptr;
    // Unlike the lists above, this card is drawn even without entries, which leaves a place for
    // the note that says so.
    cardIn(column, std::nullopt, contacts);
    contacts->addWidget(eyebrow("When Orvel heard from them"));
    if (detail.noContacts)
        contacts->addWidget(plainLabel(*detail.noContacts, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    for (const auto& row : detail.contacts) {
        // Each row gets a widget of its own to carry the object name. The name is shared, so a
        // person with four contacts has four widgets called "contactRow".
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("contactRow"));
        auto* line = datedRow(row, true);
        // A layout set directly on a widget takes the style's default margins, unlike one nested
        // in another layout. Zeroing them keeps these rows as tight as the others.
        line->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(line);
        contacts->addWidget(holder);
    }

    QVBoxLayout* followUp = nullptr;
    cardIn(column, std::nullopt, followUp, 5);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(13);
    auto* propose = new QPushButton(QStringLiteral("Propose a follow-up"));
    propose->setObjectName(QStringLiteral("proposeFollowUp"));
    propose->setEnabled(detail.canPropose);
    // The handler holds its own copy of the standing, since the reference passed in can't be
    // relied on once this call has returned.
    connect(propose, &QPushButton::clicked, this,
            [this, standing] { model_.proposeFollowUp(standing, clock_->now()); });
    buttonRow->addWidget(propose);
    buttonRow->addWidget(plainLabel(detail.followUpNote, text::caption2, PaletteToken::textTertiary, QFont::Normal, true),
                         1);
    followUp->addLayout(buttonRow);
    if (detail.nudge)
        followUp->addWidget(
            named(plainLabel(*detail.nudge, text::caption, PaletteToken::textSecondary, QFont::Normal, true),
                  "followUpNudge"));
}

}  // namespace orvel::views
