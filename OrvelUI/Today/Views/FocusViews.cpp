/*
 * Builds three Qt Widgets views over the focus models: a card for starting and ending a focus
 * block, a row for playing its music, and a settings pane for choosing the playlist. Data flows
 * one way: a model change queues one render() on the event loop, which reads the models again and
 * redraws, while clicks and typed text go straight back to the models. Handlers don't touch the
 * widgets themselves, so what is on screen comes from model state. The card and the row rebuild
 * their whole column; the pane keeps its fields and rebuilds just the status line. The models are
 * held by reference and must outlive the callbacks that read them.
 */
#include "OrvelUI/Today/Views/FocusViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// Reads the bytes as UTF-8, which toStdString() writes back, so text survives the trip between
// model and field.
QString focusText(const std::string& s) { return QString::fromStdString(s); }

// Hands the same label back so that naming fits inside an addWidget() call. The name is a lookup
// key too: FocusCardView::render() finds its countdown label by it.
QLabel* focusNamed(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* focusLink(const std::string& title, double size, const char* name) {
    auto* button = linkButton(title, size);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The rule selects by the object name "focusCard", so it colours this frame and leaves child
// frames alone. It has no effect on a frame with another name. Without a tint the card takes the
// plain surface and hairline colours.
void focusStyleCard(QFrame* frame, std::optional<PaletteToken> tint) {
    if (tint)
        frame->setStyleSheet(QStringLiteral("QFrame#focusCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(css(*tint, 0.1), css(*tint, 0.3)));
    else
        frame->setStyleSheet(QStringLiteral("QFrame#focusCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(css(PaletteToken::surface), css(PaletteToken::hairline)));
}

QWidget* focusCautionLine(const std::string& text, const char* name) {
    auto* line = symbolLine("exclamationmark.triangle.fill", text, PaletteToken::caution, text::footnote,
                            QFont::Normal, true);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

}  // namespace

// ---- the focus card ----

FocusCardView::FocusCardView(FocusToday& today, BriefModel& briefs, std::shared_ptr<const Clock> clock, QWidget* parent)
    : QFrame(parent), today_(today), briefs_(briefs), clock_(std::move(clock)), column_(new QVBoxLayout(this)),
      ticker_(new QTimer(this)) {
    // Must match the selector in focusStyleCard(), which the first render() below applies.
    setObjectName(QStringLiteral("focusCard"));
    column_->setContentsMargins(13, 13, 13, 13);
    column_->setSpacing(8);
    // The card draws on four sources, and each one only signals that something changed: the
    // argument is ignored and render() reads all of them afresh. A new input to render() needs its
    // own subscription here, or the card stays stale until the next tick.
    subscriptions_.push_back(today_.sessions().subscribe([this](const auto&) { queueRender(); }));
    subscriptions_.push_back(today_.music().subscribe([this](const auto&) { queueRender(); }));
    subscriptions_.push_back(today_.player().subscribe([this](const auto&) { queueRender(); }));
    subscriptions_.push_back(briefs_.subscribe([this](const auto&) { queueRender(); }));
    // The countdown and the face follow the clock: a lapsed block turns idle.
    ticker_->setInterval(15'000);
    // Only while shown: a card the column has let go of (hidden, waiting
    // for its deferred delete) may outlive the models it reads.
    QObject::connect(ticker_, &QTimer::timeout, this, [this] {
        if (isVisible()) render();
    });
    ticker_->start();
    render();
}

// Folds a burst of changes into one redraw. If a click changes sessions, music and player in one
// call, the first sets the flag and posts the render, and the other two return at once. Passing
// `this` as the context object makes Qt drop the posted call if the card is destroyed first.
void FocusCardView::queueRender() {
    if (queued_) return;
    queued_ = true;
    // After the call that changed a model has returned: a click may come
    // from a widget this redraw replaces.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before render(), so a change that arrives during the redraw queues another
            // pass instead of being swallowed.
            queued_ = false;
            render();
        },
        Qt::QueuedConnection);
}

// Gathers the inputs, lets presentFocusCard() decide what the card says, and rebuilds the column
// only if that answer differs from the one on screen.
void FocusCardView::render() {
    // Read once, so that the test for a running block and the countdown text below work from the
    // same instant.
    const auto now = clock_->now();
    auto& sessions = today_.sessions();
    FocusCardInput in;
    in.running = sessions.running(now);
    in.heldSentence = sessions.heldSentence();
    in.lastEnded = sessions.lastEnded();
    in.lastHeldBack = sessions.lastHeldBack();
    in.rejection = sessions.rejection();
    in.windows = briefs_.brief().focusWindows;
    // Without a configured playlist the name keeps its default, and the presenter sees that no
    // music was given.
    if (today_.music().isConfigured()) in.musicName = today_.music().displayName();
    in.isPlaying = today_.player().isPlaying();
    auto card = presentFocusCard(in, today_.calendar());

    // An unchanged card keeps its widgets, so a tick doesn't take the focus or cursor from the
    // intention field or replace a button under the mouse. Just the countdown moves with time
    // alone, so it is updated in place. The idle face has no such label, and then nothing happens.
    if (shown_ && *shown_ == card) {
        if (auto* countdown = findChild<QLabel*>(QStringLiteral("focusCountdown")))
            countdown->setText(focusText(focusCountdown(card.plannedEnd, now)));
        return;
    }
    shown_ = card;
    clearLayout(column_);
    // The field was in the column just cleared. The pointer is set again only on the idle face, so
    // it stays null while a block runs.
    intention_ = nullptr;
    setProperty("running", card.isRunning);
    focusStyleCard(this, card.tint);

    if (!card.isRunning) {
        auto* presets = new QHBoxLayout;
        presets->setSpacing(8);
        presets->addWidget(plainLabel("Hold some time", text::callout, PaletteToken::text, QFont::Medium));
        presets->addStretch(1);
        for (int minutes : card.presets) {
            auto* button = focusLink(std::to_string(minutes) + "m", text::callout, "focusPreset");
            button->setProperty("minutes", minutes);
            // The length is captured by value because the loop variable is gone by the time of the
            // click. A preset of 25 reads "25m" and calls start(25, adHoc).
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, minutes] { today_.start(minutes, FocusSession::Origin::adHoc); });
            presets->addWidget(button);
        }
        column_->addLayout(presets);

        intention_ = new QLineEdit;
        intention_->setObjectName(QStringLiteral("focusIntention"));
        intention_->setPlaceholderText(QStringLiteral("What for? Optional."));
        intention_->setFont(views::font(text::callout));
        // The typed text lives in the model, so a rebuilt field gets it back. textEdited fires for
        // the user's edits and not for setText(), so filling the field doesn't write to the model.
        intention_->setText(focusText(today_.state().intentionEntry));
        QObject::connect(intention_, &QLineEdit::textEdited, this,
                         [this](const QString& text) { today_.setIntention(text.toStdString()); });
        column_->addWidget(intention_);

        if (card.gap) {
            auto* gap = focusLink(symbolGlyph("calendar.badge.clock").toStdString() + "  " + card.gap->label,
                                  text::callout, "focusGap");
            gap->setProperty("symbol", QStringLiteral("calendar.badge.clock"));
            gap->setProperty("minutes", card.gap->minutes);
            // Starts a block like a preset does, but with the calendar window as its origin. The
            // minutes are copied into the handler because `card` is local to this render.
            QObject::connect(gap, &QPushButton::clicked, this, [this, minutes = card.gap->minutes] {
                today_.start(minutes, FocusSession::Origin::calendarWindow);
            });
            column_->addWidget(gap, 0, Qt::AlignLeft);
        }
        column_->addWidget(focusNamed(
            plainLabel(card.explanation, text::caption, PaletteToken::textTertiary, QFont::Normal, true),
            "focusExplanation"));
        if (card.rejection) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            // The message takes the spare width and may wrap; the top alignment below keeps OK
            // beside its first line.
            row->addWidget(focusCautionLine(*card.rejection, "focusRejection"), 1);
            auto* ok = focusLink("OK", text::footnote, "focusRejectionOK");
            QObject::connect(ok, &QPushButton::clicked, this, [this] { today_.dismissRejection(); });
            row->addWidget(ok, 0, Qt::AlignTop);
            column_->addLayout(row);
        }
        if (card.lastBlockSentence)
            column_->addWidget(focusNamed(
                plainLabel(*card.lastBlockSentence, text::caption, PaletteToken::textTertiary, QFont::Normal, true),
                "focusLastBlock"));
        // The idle face ends here. What follows is built only for a running block, and both faces
        // start from the column cleared above.
        return;
    }

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* holding = symbolLine("shield.lefthalf.filled", "Holding", PaletteToken::vital, text::callout, QFont::DemiBold);
    holding->setObjectName(QStringLiteral("focusHolding"));
    head->addWidget(holding);
    head->addWidget(focusNamed(plainLabel(card.untilText, text::callout, PaletteToken::goldBright), "focusUntil"));
    // The early return in render() finds this label by name. Under another name the countdown
    // would stand still between rebuilds.
    head->addWidget(focusNamed(
        plainLabel(focusCountdown(card.plannedEnd, now), text::caption, PaletteToken::textSecondary), "focusCountdown"));
    head->addStretch(1);
    auto* end = focusLink("End now", text::footnote, "focusEnd");
    end->setToolTip(plainToolTip("Ends the block and records it as ended early. That is a normal ending."));
    QObject::connect(end, &QPushButton::clicked, this, [this] { today_.end(); });
    head->addWidget(end);
    column_->addLayout(head);
    if (card.intention)
        column_->addWidget(focusNamed(plainLabel(*card.intention, text::title3, PaletteToken::text, QFont::Normal, true),
                                      "focusIntentionQuote"));
    column_->addWidget(
        focusNamed(plainLabel(card.scopeSentence, text::footnote, PaletteToken::textSecondary, QFont::Normal, true),
                   "focusScope"));
    column_->addWidget(
        focusNamed(plainLabel(card.heldSentence, text::footnote, card.heldColor, QFont::Normal, true), "focusHeld"));
    if (card.outsideHoursSentence)
        column_->addWidget(focusNamed(
            plainLabel(*card.outsideHoursSentence, text::footnote, PaletteToken::textTertiary, QFont::Normal, true),
            "focusOutsideHours"));
    if (card.musicLine)
        column_->addWidget(focusNamed(
            plainLabel(*card.musicLine, text::caption, PaletteToken::textTertiary, QFont::Normal, true), "focusMusicLine"));
}

// ---- the music row ----

FocusMusicRowView::FocusMusicRowView(FocusToday& today, QWidget* parent)
    : QWidget(parent), today_(today), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("focusMusicRow"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(5);
    // Each subscription gets its own copy of this lambda, but all of them share `queued_` through
    // `this`, so changes from several models in one turn still give one redraw.
    auto queue = [this](const auto&) {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                render();
            },
            Qt::QueuedConnection);
    };
    subscriptions_.push_back(today_.music().subscribe(queue));
    subscriptions_.push_back(today_.player().subscribe(queue));
    // The hand-off caution and the plays-in-app answer are read from `today_` itself, so the row
    // listens to it as well as to the music and the player.
    subscriptions_.push_back(today_.subscribe(queue));
    render();
}

// Rebuilds the row on every call, with no comparison against the last state. A row that isn't to
// be seen is emptied and hidden, and returns before any widget is made.
void FocusMusicRowView::render() {
    shown_ = presentFocusMusicRow(today_.music(), today_.player().state(), today_.playsInApp(),
                                  today_.state().handOffCaution);
    clearLayout(column_);
    setVisible(shown_.visible);
    if (!shown_.visible) return;
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* play = focusLink(symbolGlyph(shown_.symbol).toStdString() + "  " + shown_.title, text::callout,
                           "focusMusicPlay");
    play->setProperty("symbol", focusText(shown_.symbol));
    play->setToolTip(plainToolTip(shown_.help));
    QObject::connect(play, &QPushButton::clicked, this, [this] { today_.playMusic(); });
    row->addWidget(play);
    if (shown_.showsProgress) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("focusMusicProgress"));
        // An equal minimum and maximum of zero turns the bar into Qt's busy indicator, which shows
        // activity without a percentage.
        progress->setRange(0, 0);
        progress->setFixedSize(40, 6);
        progress->setTextVisible(false);
        row->addWidget(progress);
    }
    if (shown_.showsStop) {
        auto* stop = focusLink("Stop", text::footnote, "focusMusicStop");
        QObject::connect(stop, &QPushButton::clicked, this, [this] { today_.stopMusic(); });
        row->addWidget(stop);
    }
    row->addStretch(1);
    column_->addLayout(row);
    // Failure and caution are independent: either, both or neither may stand under the row, with
    // the failure first.
    if (shown_.failure) column_->addWidget(focusCautionLine(*shown_.failure, "focusMusicFailure"));
    if (shown_.caution) column_->addWidget(focusCautionLine(*shown_.caution, "focusMusicCaution"));
}

// ---- Settings › Focus ----

FocusMusicSettingsPane::FocusMusicSettingsPane(FocusMusicModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("focusMusicPane"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(13);
    outer->addWidget(sectionHeader("Focus music", "A playlist for deep work. Orvel plays nothing until you point it at one."));

    auto* frame = card();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(8);

    column->addWidget(plainLabel("Playlist link", text::footnote, PaletteToken::textSecondary));
    link_ = new QLineEdit;
    link_->setObjectName(QStringLiteral("focusMusicLink"));
    link_->setPlaceholderText(QStringLiteral("https://\u2026"));
    auto mono = views::font(text::callout);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    link_->setFont(mono);
    // Filled from the model's entry, not from the saved playlist, so a link typed but not yet
    // saved is still there when the pane is built again.
    link_->setText(focusText(model_.state().linkEntry));
    QObject::connect(link_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setLinkEntry(t.toStdString()); });
    column->addWidget(link_);

    column->addWidget(plainLabel("Name", text::footnote, PaletteToken::textSecondary));
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("focusMusicName"));
    name_->setPlaceholderText(QStringLiteral("Dark cello"));
    name_->setFont(views::font(text::callout));
    name_->setText(focusText(model_.state().labelEntry));
    QObject::connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.setLabelEntry(t.toStdString()); });
    column->addWidget(name_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    save_ = new QPushButton(QStringLiteral("Save"));
    save_->setObjectName(QStringLiteral("focusMusicSave"));
    save_->setFont(views::font(text::footnote, QFont::Medium));
    save_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                        "padding: 4px 12px; } QPushButton:disabled { color: %3; background: %4; }")
                             .arg(css(PaletteToken::background), css(PaletteToken::gold),
                                  css(PaletteToken::textTertiary), css(PaletteToken::surfaceRaised)));
    // The outcome isn't handled here. It comes back through the model's state, where render()
    // shows a rejection or the saved playlist.
    QObject::connect(save_, &QPushButton::clicked, this, [this] { model_.save(); });
    buttons->addWidget(save_);
    auto* remove = linkButton("Remove", text::footnote);
    remove->setObjectName(QStringLiteral("focusMusicRemove"));
    QObject::connect(remove, &QPushButton::clicked, this, [this] { model_.clear(); });
    buttons->addWidget(remove);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The one part that render() clears and refills. The fields and buttons above are created
    // once, so typing isn't interrupted by a redraw.
    status_ = new QVBoxLayout;
    status_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(status_);
    outer->addWidget(frame);

    auto* caption = markupLabel(
        "Every link, an Apple Music playlist included, is handed to the app your desktop opens it with; this build "
        "plays nothing **inside Orvel**. The start is journaled like any other action.",
        text::caption, PaletteToken::textTertiary);
    caption->setObjectName(QStringLiteral("focusMusicCaption"));
    caption->setWordWrap(true);
    outer->addWidget(caption);
    outer->addStretch(1);

    // Queued as in the other two views, so the handler that changed the model finishes before
    // render() runs.
    subscription_ = model_.subscribe([this](const FocusMusicState&) {
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                render();
            },
            Qt::QueuedConnection);
    });
    render();
}

// Brings the lasting widgets in line with the model, then rebuilds the status line.
void FocusMusicSettingsPane::render() {
    const auto& s = model_.state();
    // The fields follow the model only when it changed them (Remove empties both).
    if (link_->text().toStdString() != s.linkEntry) link_->setText(focusText(s.linkEntry));
    // The comparison matters because setText() moves the cursor to the end and clears the undo
    // history. With it, a redraw that follows the user's own keystroke finds equal text and leaves
    // the field alone.
    if (name_->text().toStdString() != s.labelEntry) name_->setText(focusText(s.labelEntry));
    // Despite its name this trims nothing: it returns true when the text is empty or holds only
    // spaces and tabs. "  " finds no other character, gives npos, and Save is disabled; "a " finds
    // one at 0, and Save is enabled.
    auto trimmedSpacesAndTabs = [](const std::string& t) {
        const auto first = t.find_first_not_of(" \t");
        return first == std::string::npos;
    };
    save_->setEnabled(!trimmedSpacesAndTabs(s.linkEntry));
    // Looked up by name because no member holds this button, so the name must match the one given
    // in the constructor.
    if (auto* remove = findChild<QPushButton*>(QStringLiteral("focusMusicRemove"))) remove->setVisible(model_.isConfigured());
    clearLayout(status_);
    // A rejection takes the place of the saved line, so a playlist that is still stored isn't
    // shown until the rejection clears. With neither, the status stays empty.
    if (s.rejection) {
        status_->addWidget(focusCautionLine(*s.rejection, "focusMusicRejection"));
    } else if (s.playlist) {
        auto* saved = symbolLine("music.note", "\u201C" + model_.displayName() + "\u201D \u2014 " + s.playlist->text,
                                 PaletteToken::vital, text::footnote, QFont::Normal, true);
        saved->setObjectName(QStringLiteral("focusMusicSaved"));
        // symbolLine() returns a composite widget, so the labels inside it are made selectable one
        // by one, which lets the user copy the saved link text.
        for (auto* label : saved->findChildren<QLabel*>()) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        status_->addWidget(saved);
    }
}

}  // namespace orvel::views
