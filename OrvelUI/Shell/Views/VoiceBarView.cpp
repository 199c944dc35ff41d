/*
 * Draws the voice bar: a main row with the toggle, status, turn buttons and mode switch, and above
 * it an optional transcript panel. Nothing is updated in place. A change in the session or the
 * reader calls render(), which has presentVoiceBar compute a fresh state into shown_, empties the
 * column and builds the widgets again. Clicks go the other way, through perform() or setMode to
 * the session, and the redraw comes back through the observers. The reader, the capture and the
 * navigator may each be null, and what depends on them is then left out or does nothing.
 */
#include "OrvelUI/Shell/Views/VoiceBarView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/MarkWidget.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

// Reads the string as UTF-8, as QString::fromStdString does.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives each action's button a fixed object name, so it can be found by name although render()
// keeps replacing the widget. An action matching no case gets an empty name.
QString objectNameFor(VoiceBarAction action) {
    switch (action) {
        case VoiceBarAction::toggle: return QStringLiteral("voiceToggle");
        case VoiceBarAction::stopSpeaking: return QStringLiteral("voiceStopSpeaking");
        case VoiceBarAction::respond: return QStringLiteral("voiceRespond");
        case VoiceBarAction::cancel: return QStringLiteral("voiceCancel");
        case VoiceBarAction::stop: return QStringLiteral("voiceStop");
        case VoiceBarAction::findCommitments: return QStringLiteral("voiceFindCommitments");
        case VoiceBarAction::saveToMemory: return QStringLiteral("voiceSaveToMemory");
        case VoiceBarAction::clear: return QStringLiteral("voiceClear");
        case VoiceBarAction::dismiss: return QStringLiteral("voiceDismiss");
    }
    return {};
}

// A range of 0 to 0 puts QProgressBar into its busy state, which moves without showing a
// percentage. The bar has no parent until the caller adds it to a layout.
QWidget* spinner() {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(28, 6);
    return bar;
}

}  // namespace

VoiceBarView::VoiceBarView(VoiceConversation& session, CommitmentReader* reader, TranscriptCapture* capture,
                           QWidget* parent)
    : QWidget(parent), session_(session), reader_(reader), capture_(capture), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("voiceBar"));
    // A subclass of QWidget doesn't paint a style-sheet background by itself; this attribute makes
    // it do so. The #voiceBar selector below depends on the object name set above and keeps the
    // border off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#voiceBar { background: %1; border-top: 1px solid %2; }")
                      .arg(css(PaletteToken::sidebar), css(PaletteToken::hairline)));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Both observers ignore the value they are handed, since render() reads the session and the
    // reader anew. The members render() needs from the constructor arguments are already set here,
    // so a callback may arrive at once.
    sessionSubscription_ = session_.observe([this](const auto&) { render(); });
    if (reader_) readerSubscription_ = reader_->observeReading([this](const auto&) { render(); });
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), this);
    // The shortcut works wherever the focus is, as long as this window is the active one.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // A QShortcut knows nothing of the button's enabled state, so the last rendered state is
        // checked here. Otherwise the keys would toggle a session whose button is greyed out.
        if (shown_.toggle.enabled) perform(VoiceBarAction::toggle);
    });
    // Draws the first state without relying on the observers to call back when they are
    // registered.
    render();
}

// Carries out an action and does not redraw; the change shows once the session or the reader
// notifies its observers. Finding commitments without a reader, or saving without a capture, does
// nothing.
void VoiceBarView::perform(VoiceBarAction action) {
    const auto& s = session_.conversation();
    switch (action) {
        case VoiceBarAction::toggle: session_.toggle(); break;
        case VoiceBarAction::stopSpeaking: session_.stopSpeaking(); break;
        case VoiceBarAction::respond: session_.respond(); break;
        case VoiceBarAction::cancel: session_.cancel(); break;
        case VoiceBarAction::stop: session_.stop(); break;
        case VoiceBarAction::findCommitments:
            // Only the final text is handed on, marked as restricted.
            if (reader_)
                reader_->read(s.transcript.finalText(), Office::chiefOfStaff(), Sensitivity::restricted,
                              "what you said");
            break;
        case VoiceBarAction::saveToMemory:
            // The verification flag is taken from the same conversation as the text, so the
            // capture learns whether these words still need checking.
            if (capture_) capture_->loadFromTranscript(s.transcript.finalText(), s.needsVerificationBeforeCapture());
            break;
        case VoiceBarAction::clear: session_.clearTranscript(); break;
        case VoiceBarAction::dismiss: session_.dismissError(); break;
    }
}

// The "Open Settings" link exists only while a navigator is set and holds a copy of the pointer,
// so the bar must be drawn again when the navigator changes. Null is allowed and removes the link.
void VoiceBarView::setNavigator(OrvelNavigator* navigator) {
    navigator_ = navigator;
    render();
}

void VoiceBarView::render() {
    // Without a reader, a default-constructed state stands in, so presentVoiceBar gets the same
    // kind of input either way.
    const auto reading = reader_ ? reader_->readingState() : CommitmentReader::State{};
    shown_ = presentVoiceBar(session_.conversation(), expanded_, reading, capture_ != nullptr);
    // The widgets of the previous pass go here, so don't keep pointers to them across renders.
    // State held by a widget, such as the transcript's scroll position or selection, starts
    // afresh.
    clearLayout(column_);

    // Builds the button for an action, as a link or as a push button. A link shows its title
    // alone, while a push button puts the symbol's glyph in front. Both keep the symbol's name as
    // a property.
    auto button = [this](const VoiceButtonState& b, bool link = false) {
        auto* w = link ? linkButton(b.title, text::caption) : new QPushButton(q(b.title));
        if (!link && !b.symbol.empty()) w->setText(symbolGlyph(b.symbol) + QStringLiteral("  ") + q(b.title));
        w->setObjectName(objectNameFor(b.action));
        w->setProperty("symbol", q(b.symbol));
        w->setToolTip(plainToolTip(b.help));
        w->setEnabled(b.enabled);
        // "Return" is the one shortcut text handled here; other values are ignored. Key_Return is
        // the main key, which Qt keeps apart from Key_Enter on the keypad.
        if (b.shortcut == "Return") w->setShortcut(QKeySequence(Qt::Key_Return));
        // Copied because b may refer into shown_, which the next render overwrites, or to a
        // temporary, as with Dismiss below.
        const auto action = b.action;
        QObject::connect(w, &QPushButton::clicked, this, [this, action] { perform(action); });
        return w;
    };

    if (shown_.panelShown) {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("voiceTranscriptPanel"));
        auto* p = new QVBoxLayout(panel);
        p->setContentsMargins(13, 8, 13, 8);
        p->setSpacing(8);
        auto* header = new QHBoxLayout;
        auto* title = plainLabel("", text::caption, PaletteToken::textTertiary, QFont::DemiBold);
        // The label is created empty and filled here, because the upper-casing is done by QString,
        // which also handles letters beyond ASCII.
        title->setText(q(shown_.panelTitle).toUpper());
        title->setObjectName(QStringLiteral("voiceTranscriptTitle"));
        header->addWidget(title);
        if (shown_.uncertainChip) header->addWidget(chip({"Some words uncertain", PaletteToken::caution, false}));
        header->addStretch(1);
        for (const auto& a : shown_.transcriptActions) header->addWidget(button(a, true));
        p->addLayout(header);
        if (!shown_.transcript.empty()) {
            auto* textView = new QTextEdit;
            textView->setObjectName(QStringLiteral("voiceTranscript"));
            textView->setReadOnly(true);
            textView->setFrameShape(QFrame::NoFrame);
            // A longer transcript scrolls inside this height and does not push the main row down
            // further.
            textView->setMaximumHeight(160);
            // The views:: prefix is needed: inside a QWidget member, plain font would name
            // QWidget::font().
            textView->setFont(views::font(text::body));
            // The cursor edits the document directly, which read-only mode permits; that mode only
            // stops the user from typing.
            QTextCursor cursor(textView->document());
            for (const auto& run : shown_.transcript) {
                // A new format for each run keeps one run's colour or underline from carrying over
                // to the next. Provisional words are underlined as well as recoloured, uncertain
                // ones only recoloured.
                QTextCharFormat format;
                format.setForeground(color(run.style == TranscriptRun::Style::uncertain ? PaletteToken::caution
                                           : run.style == TranscriptRun::Style::provisional
                                               ? PaletteToken::textSecondary
                                               : PaletteToken::text));
                format.setFontUnderline(run.style == TranscriptRun::Style::provisional);
                cursor.insertText(q(run.text), format);
            }
            p->addWidget(textView);
        }
        if (shown_.listeningHint) p->addWidget(plainLabel(*shown_.listeningHint, text::callout, PaletteToken::textTertiary));
        if (shown_.spokenAnswer) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(new MarkWidget(15), 0, Qt::AlignTop);
            auto* answer = plainLabel(*shown_.spokenAnswer, text::callout, PaletteToken::text, QFont::Normal, true);
            answer->setObjectName(QStringLiteral("voiceSpokenAnswer"));
            answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(answer, 1);
            p->addLayout(row);
        }
        auto* footer = new QHBoxLayout;
        footer->setSpacing(8);
        // The legend's swatches must use the same tokens as the transcript runs above:
        // textSecondary for provisional words, caution for uncertain ones.
        for (const auto& [legend, swatch] :
             {std::pair{"Provisional", PaletteToken::textSecondary}, std::pair{"Low confidence", PaletteToken::caution}}) {
            auto* item = new QHBoxLayout;
            item->setSpacing(3);
            item->addWidget(plainLabel("\u25CF", text::caption2, swatch));
            item->addWidget(plainLabel(legend, text::caption2, PaletteToken::textTertiary));
            footer->addLayout(item);
        }
        footer->addStretch(1);
        footer->addWidget(plainLabel(shown_.footerNote, text::caption2, PaletteToken::textTertiary));
        p->addLayout(footer);
        column_->addWidget(panel);
        // The dividing line is created inside this branch, so it disappears together with the
        // panel.
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
        column_->addWidget(divider);
    }

    auto* mainRow = new QWidget;
    auto* row = new QHBoxLayout(mainRow);
    row->setContentsMargins(13, 8, 13, 8);
    row->setSpacing(13);
    auto* toggle = button(shown_.toggle);
    toggle->setMinimumWidth(86);
    // The disabled state keeps the tint and scales its alpha by 0.4, so the button fades but still
    // shows which state it belongs to.
    toggle->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 4px 10px; "
                                         "font-weight: 600; } QPushButton:disabled { background: %3; }")
                              .arg(css(shown_.toggleTint), css(PaletteToken::background),
                                   css(shown_.toggleTint, 0.4)));
    row->addWidget(toggle);

    const auto& status = shown_.status;
    auto* statusBox = new QWidget;
    statusBox->setObjectName(QStringLiteral("voiceStatus"));
    auto* statusRow = new QHBoxLayout(statusBox);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(5);
    // The status takes one of four forms. Only the banner can carry a detail line, a settings link
    // and a dismiss button.
    switch (status.kind) {
        case VoiceStatusState::Kind::progress:
            statusRow->addWidget(spinner());
            statusRow->addWidget(plainLabel(status.text, text::callout, status.tone));
            break;
        case VoiceStatusState::Kind::listening: {
            auto* dot = plainLabel("\u25CF", text::callout, PaletteToken::alarm);
            statusRow->addWidget(dot);
            statusRow->addWidget(plainLabel(status.text, text::callout, status.tone, QFont::Medium));
            break;
        }
        case VoiceStatusState::Kind::banner: {
            statusRow->setSpacing(8);
            auto* warn = plainLabel("", text::callout, PaletteToken::caution);
            warn->setText(symbolGlyph(status.symbol));
            statusRow->addWidget(warn);
            auto* texts = new QVBoxLayout;
            auto* bannerTitle = plainLabel(status.text, text::callout, PaletteToken::text, QFont::Medium);
            bannerTitle->setObjectName(QStringLiteral("voiceBannerTitle"));
            texts->addWidget(bannerTitle);
            if (status.detail)
                texts->addWidget(plainLabel(*status.detail, text::caption, PaletteToken::textSecondary, QFont::Normal, true));
            statusRow->addLayout(texts);
            // The link needs both a pane to open and a navigator to open it with; if either is
            // missing, the banner still shows its text and Dismiss.
            if (status.settingsPane && navigator_) {
                auto* open = linkButton("Open Settings", text::caption);
                open->setObjectName(QStringLiteral("voiceOpenSettings"));
                // Captures the navigator and the pane by value, because status refers into shown_
                // and its contents change with the next render.
                connect(open, &QPushButton::clicked, this, [navigator = navigator_, pane = *status.settingsPane] {
                    navigator->go(OrvelSection::settings, OrvelFocus::settingsPane(pane));
                });
                statusRow->addWidget(open);
            }
            // Dismiss is not part of the presented state but is built here, with no symbol,
            // tooltip or shortcut. It still goes through perform() like the other actions.
            statusRow->addWidget(button({VoiceBarAction::dismiss, "Dismiss", "", "", true, ""}, true));
            break;
        }
        case VoiceStatusState::Kind::text:
            if (!status.symbol.empty())
                statusRow->addWidget(symbolLine(status.symbol, status.text, status.tone, text::callout));
            else
                statusRow->addWidget(plainLabel(status.text, text::callout, status.tone));
            break;
    }
    row->addWidget(statusBox, 0);
    // The stretch takes up the spare width, which pushes the turn buttons, the modes and the
    // transcript toggle to the right edge.
    row->addStretch(1);
    for (const auto& b : shown_.turnButtons) row->addWidget(button(b));

    auto* modes = new QWidget;
    modes->setObjectName(QStringLiteral("voiceModes"));
    modes->setAttribute(Qt::WA_StyledBackground);
    modes->setStyleSheet(QStringLiteral("QWidget#voiceModes { background: %1; border: 1px solid %2; border-radius: 7px; }")
                             .arg(css(PaletteToken::surface), css(PaletteToken::hairline)));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(2, 2, 2, 2);
    modeRow->setSpacing(2);
    // Modes are not VoiceBarActions, so they bypass button() and perform(). The buttons aren't
    // checkable: the highlight comes from m.current and moves when a later render reports another
    // mode as current.
    for (const auto& m : shown_.modes) {
        auto* b = new QPushButton(q(m.label));
        b->setObjectName(m.current ? QStringLiteral("voiceModeCurrent") : QStringLiteral("voiceMode"));
        b->setToolTip(plainToolTip(m.help));
        b->setFont(views::font(text::caption, m.current ? QFont::DemiBold : QFont::Normal));
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 5px; "
                                        "padding: 4px 8px; }")
                             .arg(m.current ? css(PaletteToken::background) : css(PaletteToken::textSecondary),
                                  m.current ? css(PaletteToken::gold) : QStringLiteral("transparent")));
        const auto mode = m.mode;
        connect(b, &QPushButton::clicked, this, [this, mode] { session_.setMode(mode); });
        modeRow->addWidget(b);
    }
    // Disabling the container disables the mode buttons inside it.
    modes->setEnabled(shown_.modesEnabled);
    if (!shown_.modesEnabled) {
        // The mode buttons' style sheets fix their colours and have no :disabled rule, so the half
        // opacity is what shows that the switch is off. The container is new in each render, so
        // the effect never has to be removed.
        auto* dim = new QGraphicsOpacityEffect(modes);
        dim->setOpacity(0.5);
        modes->setGraphicsEffect(dim);
    }
    row->addWidget(modes);

    if (shown_.transcriptToggle) {
        auto* t = new QPushButton(symbolGlyph(shown_.transcriptToggle->symbol));
        t->setObjectName(QStringLiteral("voiceTranscriptToggle"));
        t->setProperty("symbol", q(shown_.transcriptToggle->symbol));
        t->setToolTip(plainToolTip(shown_.transcriptToggle->help));
        t->setFlat(true);
        connect(t, &QPushButton::clicked, this, [this] {
            // expanded_ belongs to this view and not to the session, so no observer fires when it
            // changes and render() has to be called here. presentVoiceBar takes it as an input
            // when it works out the new state.
            expanded_ = !expanded_;
            render();
        });
        row->addWidget(t);
    }
    column_->addWidget(mainRow);
}

}  // namespace orvel::views
