/*
 * Builds and refreshes the pane where the owner sees the notification permission, what may reach
 * them, a field for changing it and what happened this session. The constructor lays out the fixed
 * parts once and wires edits and clicks to the two models. A change in either model queues a
 * render, which computes a new pane state, compares it with the one last shown and rebuilds only
 * the sections that differ. The entry field, the switches and the save button live as long as the
 * pane and are updated in place, so typing is not interrupted.
 */
#include "OrvelUI/Notifications/Views/NotificationSettingsPane.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelCore/Support/Enum.h"
#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString paneText(const std::string& s) { return QString::fromStdString(s); }

// Passing the frame to the layout's constructor installs it there, so the frame owns the column
// and callers keep only a pointer for filling it.
QVBoxLayout* notificationCardColumn(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// The new layout has no widget of its own; adding it to the parent hands over ownership, and
// widgets placed in it become children of the widget the outer layout serves.
QVBoxLayout* block(QVBoxLayout* parent, int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    parent->addLayout(layout);
    return layout;
}

}  // namespace

// Both models are held by reference and used from later clicks and redraws, so they must outlive
// the pane.
NotificationSettingsPane::NotificationSettingsPane(NotificationsModel& model, RulesModel& rules,
                                                   std::shared_ptr<const Clock> clock, QWidget* parent)
    : QWidget(parent), model_(model), rules_(rules), clock_(std::move(clock)) {
    namespace t = notification_pane_text;
    setObjectName(QStringLiteral("notificationPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);

    column->addWidget(sectionHeader(t::title, t::subtitle));

    auto* permissionCard = card();
    permission_ = notificationCardColumn(permissionCard, 8);
    column->addWidget(permissionCard);

    auto* reach = block(column, 13);
    reach->addWidget(sectionHeader(t::reachTitle, t::reachSubtitle));
    auto* reachCard = card();
    reach_ = notificationCardColumn(reachCard, 8);
    reach->addWidget(reachCard);
    reach->addWidget(plainLabel(t::reachCaption, text::caption, PaletteToken::textTertiary, QFont::Normal, true));

    auto* change = block(column, 13);
    change->addWidget(sectionHeader(t::changeTitle, t::changeSubtitle));
    auto* changeCard = card();
    auto* inner = notificationCardColumn(changeCard, 8);
    entry_ = new QLineEdit;
    entry_->setObjectName(QStringLiteral("notificationEntry"));
    entry_->setPlaceholderText(paneText(t::fieldPrompt));
    entry_->setAccessibleName(paneText(t::fieldTitle));
    entry_->setFont(views::font(text::callout));
    // This signal fires for the owner's typing but not for setText, so when render writes the
    // field the text is not sent back to the model.
    connect(entry_, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_.setNotifyingEntry(text.toStdString()); });
    inner->addWidget(entry_);
    auto* row = new QHBoxLayout;
    row->setSpacing(13);
    for (auto level : {InterruptionLevel::critical, InterruptionLevel::important, InterruptionLevel::routine}) {
        auto* toggle = new QCheckBox(paneText(displayName(level)));
        toggle->setObjectName(QStringLiteral("notificationSwitch:") + paneText(std::string(rawValue(level))));
        toggle->setFont(views::font(text::callout));
        // Unlike textEdited, this signal also fires when code changes the box, which is why render
        // blocks it. The new set is built from the model's current one, so the other levels keep
        // their setting.
        connect(toggle, &QCheckBox::toggled, this, [this, level](bool on) {
            rules_.setNotifyingLevelsEntry(flippedLevels(rules_.state().notifyingLevelsEntry, level, on));
        });
        switches_.emplace_back(level, toggle);
        row->addWidget(toggle);
    }
    save_ = new QPushButton(paneText(t::save));
    save_->setObjectName(QStringLiteral("notificationSave"));
    save_->setFont(views::font(text::footnote, QFont::Medium));
    save_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                        "padding: 4px 10px; } QPushButton:disabled { color: %3; background: %4; }")
                             .arg(css(PaletteToken::background), css(PaletteToken::gold),
                                  css(PaletteToken::textTertiary), css(PaletteToken::surfaceRaised)));
    // The clock is read at the click, so the rule carries the time of saving and not the time the
    // pane was built.
    connect(save_, &QPushButton::clicked, this, [this] { rules_.saveNotifyingLevels(clock_->now()); });
    row->addWidget(save_);
    row->addStretch(1);
    inner->addLayout(row);
    inner->addWidget(markupLabel(t::changeCaption, text::caption, PaletteToken::textTertiary, nullptr, Markup::emphasis));
    change->addWidget(changeCard);

    auto* session = block(column, 13);
    session->addWidget(sectionHeader(t::sessionTitle, t::sessionSubtitle));
    // A nested layout below the header, so that clearing the session rows leaves the header in
    // place.
    session_ = block(session, 13);

    auto* contains = block(column, 8);
    contains->addWidget(eyebrow(t::containsEyebrow));
    contains->addWidget(markupLabel(t::contains, text::footnote, PaletteToken::textSecondary, nullptr, Markup::emphasis));
    // The only stretch in the column, so spare height gathers at the bottom and the sections stay
    // together at the top.
    column->addStretch(1);

    // Passing the pane as context also means that a queued call is dropped if the pane is
    // destroyed first. Several changes in a row queue several renders, and those that find nothing
    // new return early.
    auto redraw = [this] {
        // After the call that changed the model has returned: a click may
        // come from a widget this redraw replaces.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    };
    // The handlers ignore the state they are given, because render reads both models afresh and a
    // pane state depends on the two together.
    modelSubscription_ = model_.subscribe([redraw](const NotificationsModelState&) { redraw(); });
    rulesSubscription_ = rules_.subscribe([redraw](const RulesModelState&) { redraw(); });
    // Called directly and not queued, so the sections are filled before the constructor returns.
    // Nothing has been shown yet, so each section is drawn.
    render();

    // The permission first, then the policy it is shown beside.
    QPointer<NotificationSettingsPane> self(this);
    // The answer may arrive after the pane has been closed. The guarded pointer is then null and
    // the policy is not reloaded.
    model_.refreshAuthorization([self] {
        if (self) self->model_.reloadPolicy();
    });
}

void NotificationSettingsPane::render() {
    const auto pane = presentNotificationPane(model_, rules_);
    // Equal states end here, so a model change that does not alter what this pane shows touches no
    // widget.
    if (shown_ && *shown_ == pane) return;
    const PanePlace place(this);
    // Each condition must name every field its section draws from. A field that is drawn but not
    // compared would stay stale on screen until another one changed.
    if (!shown_ || shown_->permission != pane.permission) renderPermission(pane);
    if (!shown_ || shown_->levels != pane.levels || shown_->hours != pane.hours) renderReach(pane);
    if (!shown_ || shown_->quietSentence != pane.quietSentence || shown_->quietIsAlarm != pane.quietIsAlarm ||
        shown_->lastWithholding != pane.lastWithholding || shown_->sent != pane.sent || shown_->failure != pane.failure)
        renderSession(pane);
    // Stored only after the comparisons above, which need the previous state.
    shown_ = pane;

    // Writing the text moves the cursor to the end, so it happens only on a difference. Typed text
    // comes back from the model unchanged and is left alone, while an entry changed by the model
    // replaces what the field shows.
    if (entry_->text().toStdString() != pane.entry) entry_->setText(paneText(pane.entry));
    for (const auto& [level, toggle] : switches_) {
        // Switches are matched by level and not by position, so the order in the pane state does
        // not matter, and a switch without an entry there keeps its setting.
        for (const auto& s : pane.switches)
            if (s.level == level && toggle->isChecked() != s.isOn) {
                // Without the blocker, setting the box would emit toggled and write the level back
                // to the rules model as if the owner had clicked. It ends with this block, so
                // later clicks are heard again.
                QSignalBlocker blocker(toggle);
                toggle->setChecked(s.isOn);
            }
    }
    save_->setEnabled(pane.saveEnabled);
}

void NotificationSettingsPane::renderPermission(const NotificationPaneState& pane) {
    clearLayout(permission_);
    auto* line = symbolLine(pane.permission.symbol, pane.permission.line, pane.permission.color, text::callout,
                            QFont::Normal, true);
    line->setObjectName(QStringLiteral("notificationPermission"));
    permission_->addWidget(line);
    if (pane.permission.offersAsk) {
        auto* ask = new QPushButton(paneText(notification_pane_text::ask));
        ask->setObjectName(QStringLiteral("notificationAsk"));
        ask->setFont(views::font(text::footnote, QFont::Medium));
        // Borrows the save button's style, including its disabled colors, so the constructor has
        // to create that button before the first render.
        ask->setStyleSheet(save_->styleSheet());
        ask->setEnabled(pane.permission.askEnabled);
        // The click changes the model, whose redraw may replace this very button; that is why
        // redraws are queued.
        connect(ask, &QPushButton::clicked, this, [this] { model_.requestAccess(clock_->now()); });
        permission_->addWidget(ask, 0, Qt::AlignLeft);
    }
}

void NotificationSettingsPane::renderReach(const NotificationPaneState& pane) {
    clearLayout(reach_);
    // Levels and hours share one row shape: a label and value on top, and beneath them the source
    // of the value.
    auto addRow = [this](const NotificationPaneState::Reach& reach, const QString& name) {
        auto* row = new QWidget;
        row->setObjectName(name);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        top->addWidget(plainLabel(reach.label, text::footnote, PaletteToken::textTertiary), 0, Qt::AlignBaseline);
        // The stretch of 1 gives the value all the width the label leaves, so long values wrap
        // there.
        top->addWidget(plainLabel(reach.value, text::callout, PaletteToken::text, QFont::Normal, true), 1,
                       Qt::AlignBaseline);
        stack->addLayout(top);
        // A value that comes from a rule is shown with the rule's quoted words; otherwise the
        // assumption behind it is stated, so the row always says where its value comes from.
        if (reach.quotedRule)
            stack->addWidget(
                symbolLine("checkmark.seal", *reach.quotedRule, PaletteToken::vital, text::footnote, QFont::Normal, true));
        else
            stack->addWidget(plainLabel(reach.assumption, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        reach_->addWidget(row);
    };
    addRow(pane.levels, QStringLiteral("notificationLevels"));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(css(PaletteToken::hairline)));
    reach_->addWidget(divider);
    addRow(pane.hours, QStringLiteral("notificationHours"));
}

// Rebuilds the whole list from top to bottom: the quiet sentence is always present, then the last
// withholding if there is one, a card for each notification sent, and any failure last.
void NotificationSettingsPane::renderSession(const NotificationPaneState& pane) {
    clearLayout(session_);
    auto* quiet = plainLabel(pane.quietSentence, text::callout,
                             pane.quietIsAlarm ? PaletteToken::alarm : PaletteToken::textSecondary, QFont::Normal, true);
    quiet->setObjectName(QStringLiteral("notificationQuiet"));
    session_->addWidget(quiet);
    if (pane.lastWithholding) {
        auto* line = plainLabel(*pane.lastWithholding, text::footnote, PaletteToken::textTertiary, QFont::Normal, true);
        line->setObjectName(QStringLiteral("notificationWithholding"));
        session_->addWidget(line);
    }
    for (const auto& sent : pane.sent) {
        auto* holder = new QWidget;
        // The identifier is part of the object name, so each sent notification can be found on its
        // own.
        holder->setObjectName(QStringLiteral("notificationSent:") + paneText(sent.id));
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        auto* c = card();
        holderLayout->addWidget(c);
        auto* inner = notificationCardColumn(c, 2);
        inner->addWidget(plainLabel(sent.title, text::callout, PaletteToken::text));
        inner->addWidget(plainLabel(sent.body, text::footnote, PaletteToken::textSecondary, QFont::Normal, true));
        inner->addWidget(plainLabel(sent.permission, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        session_->addWidget(holder);
    }
    if (pane.failure) {
        auto* line = symbolLine("exclamationmark.triangle.fill", *pane.failure, PaletteToken::alarm, text::callout,
                                QFont::Normal, true);
        line->setObjectName(QStringLiteral("notificationFailure"));
        session_->addWidget(line);
    }
}

}  // namespace orvel::views
