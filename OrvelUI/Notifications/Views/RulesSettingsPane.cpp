/*
 * Builds the rules pane once, then keeps it in step with the rules model. Edits and clicks go
 * straight to the model; its change notice queues a render(), which takes a fresh state from
 * presentRulesPane and compares it with the one last drawn. The header, the hours in force and the
 * standing rules are cleared and rebuilt when their own part of the state differs. The fields,
 * pickers and the Save and Write buttons are made once and adjusted in place, so a redraw doesn't
 * replace the field being typed in. The model is held by reference and must outlive the pane.
 */
#include "OrvelUI/Notifications/Views/RulesSettingsPane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "OrvelUI/Notifications/Views/NotificationSettingsPane.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString rq(const std::string& s) { return QString::fromStdString(s); }

// Constructing the layout on the frame installs it there, so the frame owns it and the caller has
// only to fill it.
QVBoxLayout* rulesCardColumn(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// A block without margins of its own, so the parent's spacing alone sets the gap around it.
// Nesting one gives render() a layout it can empty without touching its neighbours.
QVBoxLayout* rulesBlock(QVBoxLayout* parent, int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    parent->addLayout(layout);
    return layout;
}

// Both styles spell out a disabled look because render() switches these buttons on and off. The
// fourth colour is the disabled background in the prominent style but the disabled border in the
// plain one, so the argument lists can't be swapped.
QPushButton* rulesButton(const std::string& title, bool prominent) {
    auto* button = new QPushButton(rq(title));
    button->setFont(views::font(text::footnote, QFont::Medium));
    button->setStyleSheet(
        prominent ? QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                   "padding: 4px 10px; } QPushButton:disabled { color: %3; background: %4; }")
                        .arg(css(PaletteToken::background), css(PaletteToken::gold), css(PaletteToken::textTertiary),
                             css(PaletteToken::surfaceRaised))
                  : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                   "border-radius: 6px; padding: 4px 10px; } QPushButton:disabled { color: %3; "
                                   "border-color: %4; }")
                        .arg(css(PaletteToken::goldBright), css(PaletteToken::gold, 0.5),
                             css(PaletteToken::textTertiary), css(PaletteToken::hairline)));
    return button;
}

// Shows hours and minutes without seconds. The picker stands at Qt's default of midnight until the
// first render() gives it the model's minute.
QTimeEdit* picker(const QString& name) {
    auto* edit = new QTimeEdit;
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("h:mm AP"));
    edit->setFont(views::font(text::callout));
    return edit;
}

// The card inside a plain holder that carries the name: the card's own name
// is what its style sheet draws it by.
QWidget* namedHolder(QWidget* inner, const QString& name) {
    auto* holder = new QWidget;
    holder->setObjectName(name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
    return holder;
}

// Splits the minute of the day that pickerMinute allows into hour and minute: a shown 570 gives
// 570 / 60 = 9 and 570 % 60 = 30, so 9:30. The shown minute has to lie in 0 to 1439, as 1440 would
// make QTime(24, 0), which is invalid.
QTime pickerTime(int minute) {
    const int shown = pickerMinute(minute);
    return QTime(shown / 60, shown % 60);
}

}  // namespace

// Lays out the fixed widgets and connects them before it subscribes and draws, since render() uses
// the three block layouts, the fields, the pickers and both buttons without checking for null.
RulesSettingsPane::RulesSettingsPane(RulesModel& model, std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), model_(model), clock_(std::move(clock)) {
    namespace t = rules_pane_text;
    setObjectName(QStringLiteral("rulesPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    auto* head = rulesBlock(column, 13);
    head->addWidget(sectionHeader(t::title, t::subtitle));
    // Stays empty, below the title, until render() has a closed vault or a failure to report.
    header_ = rulesBlock(head, 8);

    auto* hours = rulesBlock(column, 13);
    hours->addWidget(sectionHeader(t::hoursTitle, t::hoursSubtitle));
    auto* inForceCard = card();
    inForce_ = rulesCardColumn(inForceCard, 8);
    hours->addWidget(namedHolder(inForceCard, QStringLiteral("rulesInForce")));

    auto* editor = card();
    auto* inner = rulesCardColumn(editor, 8);
    statement_ = new QLineEdit;
    statement_->setObjectName(QStringLiteral("rulesStatement"));
    statement_->setPlaceholderText(rq(t::fieldPrompt));
    statement_->setAccessibleName(rq(t::fieldTitle));
    statement_->setFont(views::font(text::callout));
    // textEdited fires for the owner's typing but not for setText, so when render() fills the
    // field nothing is written back to the model.
    connect(statement_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setStatementEntry(text.toStdString()); });
    inner->addWidget(statement_);
    auto* times = new QHBoxLayout;
    times->setSpacing(13);
    from_ = picker(QStringLiteral("rulesFrom"));
    to_ = picker(QStringLiteral("rulesTo"));
    for (auto [label, edit] : {std::pair{t::from, from_}, std::pair{t::to, to_}}) {
        times->addWidget(plainLabel(label, text::callout, PaletteToken::text));
        times->addWidget(edit);
    }
    // Unlike textEdited, timeChanged also fires when code sets the time, which is why render()
    // blocks the picker's signals before it calls setTime.
    connect(from_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { model_.setStartMinuteEntry(minuteOfDay(time.hour(), time.minute())); });
    connect(to_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { model_.setEndMinuteEntry(minuteOfDay(time.hour(), time.minute())); });
    times->addStretch(1);
    inner->addLayout(times);
    save_ = rulesButton(t::save, true);
    save_->setObjectName(QStringLiteral("rulesSave"));
    // The clock is read when the button is clicked, so the model gets the moment of saving and not
    // the moment the pane was built.
    connect(save_, &QPushButton::clicked, this, [this] { model_.saveOfficeHours(clock_->now()); });
    inner->addWidget(save_, 0, Qt::AlignLeft);
    inner->addWidget(plainLabel(t::hoursCaption, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    hours->addWidget(editor);

    auto* standing = rulesBlock(column, 13);
    standing->addWidget(sectionHeader(t::standingTitle, t::standingSubtitle));
    standing_ = rulesBlock(standing, 8);
    auto* standingEditor = card();
    auto* standingInner = rulesCardColumn(standingEditor, 8);
    standingEntry_ = new QLineEdit;
    standingEntry_->setObjectName(QStringLiteral("rulesStandingEntry"));
    standingEntry_->setPlaceholderText(rq(t::standingPrompt));
    standingEntry_->setAccessibleName(rq(t::standingFieldTitle));
    standingEntry_->setFont(views::font(text::callout));
    connect(standingEntry_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setStandingEntry(text.toStdString()); });
    standingInner->addWidget(standingEntry_);
    write_ = rulesButton(t::write, false);
    write_->setObjectName(QStringLiteral("rulesWrite"));
    connect(write_, &QPushButton::clicked, this, [this] { model_.saveStanding(clock_->now()); });
    standingInner->addWidget(write_, 0, Qt::AlignLeft);
    standingInner->addWidget(
        markupLabel(t::standingCaption, text::caption, PaletteToken::textTertiary, nullptr, Markup::emphasis));
    standing->addWidget(standingEditor);

    column->addWidget(plainLabel(t::footer, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
    column->addStretch(1);

    // Queued rather than drawn at once: a Remove button's click calls the model, and a direct
    // redraw would clear the row whose button is still emitting its signal. With the pane as
    // context the call runs on the pane's thread and is dropped if the pane is destroyed first.
    // Several changes in a row queue several renders, and those that find the state already drawn
    // return early.
    subscription_ = model_.subscribe([this](const RulesModelState&) {
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
    // Draws the first state directly, so the pane is filled before the event loop runs.
    render();
}

void RulesSettingsPane::render() {
    namespace t = rules_pane_text;
    const auto pane = presentRulesPane(model_);
    // The state includes the entries as well as the rules. Typing one letter therefore gets past
    // this check, yet leaves the three blocks below alone and reaches only the fields and buttons
    // at the end.
    if (shown_ && *shown_ == pane) return;
    // Made only once a redraw is certain and before the first block is cleared; it stays in scope
    // until render() returns.
    const PanePlace place(this);

    // With nothing drawn yet, the first test is true and the rest are not evaluated, so the empty
    // shown_ is not dereferenced. The two blocks below follow the same pattern. Both lines can
    // show together, and with neither the header is left empty.
    if (!shown_ || shown_->vaultClosed != pane.vaultClosed || shown_->failure != pane.failure) {
        clearLayout(header_);
        if (pane.vaultClosed) {
            auto* line = symbolLine("clock", t::vaultClosed, PaletteToken::textSecondary, text::callout, QFont::Normal,
                                    true);
            line->setObjectName(QStringLiteral("rulesVaultClosed"));
            header_->addWidget(line);
        }
        if (pane.failure) {
            auto* line = symbolLine("exclamationmark.triangle.fill", pane.failure->summary, PaletteToken::alarm,
                                    text::callout, QFont::Normal, true);
            line->setObjectName(QStringLiteral("rulesFailure"));
            header_->addWidget(line);
            if (pane.failure->recovery) {
                auto* recovery =
                    plainLabel(*pane.failure->recovery, text::footnote, PaletteToken::textSecondary, QFont::Normal, true);
                recovery->setObjectName(QStringLiteral("rulesRecovery"));
                header_->addWidget(recovery);
            }
        }
    }

    if (!shown_ || shown_->inForce != pane.inForce) {
        clearLayout(inForce_);
        // A quoted rule must come with its times line, which is dereferenced below without a
        // check. The rule to remove is optional by itself: without it the hours are shown with no
        // Remove button.
        if (pane.inForce.quotedRule) {
            inForce_->addWidget(symbolLine("checkmark.seal", *pane.inForce.quotedRule, PaletteToken::vital,
                                           text::callout, QFont::Normal, true));
            auto* times = plainLabel(*pane.inForce.timesLine, text::footnote, PaletteToken::textSecondary,
                                     QFont::Normal, true);
            times->setObjectName(QStringLiteral("rulesTimes"));
            inForce_->addWidget(times);
            if (pane.inForce.removes) {
                auto* remove = linkButton(t::remove, text::footnote);
                remove->setObjectName(QStringLiteral("rulesRemoveInForce"));
                // The rule is copied into the handler because the state it comes from is local to
                // render() and gone by the time of a click.
                connect(remove, &QPushButton::clicked, this,
                        [this, rule = *pane.inForce.removes] { model_.retire(rule, clock_->now(), false); });
                inForce_->addWidget(remove, 0, Qt::AlignLeft);
            }
        } else {
            inForce_->addWidget(symbolLine("questionmark.circle", pane.inForce.assumption, PaletteToken::textSecondary,
                                           text::callout, QFont::Normal, true));
        }
    }

    if (!shown_ || shown_->standing != pane.standing) {
        clearLayout(standing_);
        if (pane.standing.empty()) {
            auto* none = plainLabel(t::noneWritten, text::callout, PaletteToken::textSecondary);
            none->setObjectName(QStringLiteral("rulesNoneWritten"));
            standing_->addWidget(none);
        }
        for (const auto& standing : pane.standing) {
            auto* c = card();
            auto* row = new QHBoxLayout(c);
            row->setContentsMargins(13, 13, 13, 13);
            row->setSpacing(8);
            // The stretch of 1 gives the text the spare width, so long rules wrap while the Remove
            // button keeps its own size at the right edge.
            row->addWidget(plainLabel(standing.quoted, text::callout, PaletteToken::text, QFont::Normal, true), 1,
                           Qt::AlignTop);
            row->addSpacing(13);
            auto* remove = linkButton(t::remove, text::footnote);
            // The rule's id makes the name distinct for each row, as does the holder's name below.
            remove->setObjectName(QStringLiteral("rulesRemoveStanding:") + rq(standing.rule.id.rawValue));
            connect(remove, &QPushButton::clicked, this,
                    [this, rule = standing.rule] { model_.retire(rule, clock_->now(), false); });
            row->addWidget(remove, 0, Qt::AlignTop);
            standing_->addWidget(namedHolder(c, QStringLiteral("rulesStanding:") + rq(standing.rule.id.rawValue)));
        }
    }
    // Kept even when only an entry or a button changed, so the next comparison is with the latest
    // state.
    shown_ = pane;

    // Compared with the field's own text, not with shown_, because typing changes the field before
    // the model hears of it. Setting the same text again would send the cursor to the end in the
    // middle of an edit; text the model changed itself, such as a cleared entry, still gets
    // through.
    if (statement_->text().toStdString() != pane.statementEntry) statement_->setText(rq(pane.statementEntry));
    if (standingEntry_->text().toStdString() != pane.standingEntry) standingEntry_->setText(rq(pane.standingEntry));
    for (auto [edit, minute] : {std::pair{from_, pane.startMinute}, std::pair{to_, pane.endMinute}}) {
        if (edit->time() != pickerTime(minute)) {
            // Without the blocker, setTime would fire timeChanged and write the picker's minute
            // over the model's own, which may differ from what pickerMinute shows. Signals resume
            // when the blocker leaves scope.
            QSignalBlocker blocker(edit);
            edit->setTime(pickerTime(minute));
        }
    }
    save_->setEnabled(pane.saveEnabled);
    write_->setEnabled(pane.writeEnabled);
}

}  // namespace orvel::views
