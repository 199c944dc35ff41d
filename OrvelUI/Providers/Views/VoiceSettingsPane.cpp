/*
 * Draws the voice settings as a column of sections from the state that presentVoicePane computes,
 * and turns clicks and typing into calls on the model. Control runs in a circle: a handler calls
 * the model, the model notifies its subscriber, and a queued render reads the model afresh. The
 * switch and the picker put the kept value back before they pass on a choice, so the pane shows
 * the model's state and not the click. A change in saveEnabled or voiceID alone keeps the widgets;
 * any other difference in the pane's state empties the column and rebuilds it.
 */
#include "OrvelUI/Providers/Views/VoiceSettingsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrvelUI/Shell/Views/Components.h"
#include "OrvelUI/Shell/Views/PanePlace.h"
#include "OrvelUI/Shell/Views/Theme.h"

namespace orvel::views {

namespace {

QString qv(const std::string& s) { return QString::fromStdString(s); }

// The layout is installed on the frame, which then owns it, so callers only have to add to it.
QVBoxLayout* padded(QFrame* frame, int spacing) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(13, 13, 13, 13);
    column->setSpacing(spacing);
    return column;
}

// The symbol becomes part of the button's text, not an icon. Without one the title stands alone,
// with no leading space.
QPushButton* plainButton(const std::string& title, const std::string& symbol = {}) {
    auto* b = new QPushButton(symbol.empty() ? qv(title) : symbolGlyph(symbol) + QStringLiteral(" ") + qv(title));
    b->setFont(views::font(text::callout));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

VoiceSettingsPane::VoiceSettingsPane(VoiceSettingsModel& model, std::function<ConversationMode()> currentMode,
                                     QWidget* parent)
    : QWidget(parent), model_(model), currentMode_(std::move(currentMode)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("voicePane"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(26);
    // Loading comes before the first render, which can then draw what was loaded, and before
    // subscribing, so a notice sent during the load does not queue a second render.
    model_.load();
    render();
    subscription_ = model_.subscribe([this](const VoiceSettingsState&) {
        // Queued because a notice may come while a click in this pane is still being handled, and
        // a rebuild at that moment would take away the very button that is emitting. The state
        // passed in is ignored: render reads the model when it runs, so it draws the latest state
        // even if several notices have piled up.
        QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    });
}

void VoiceSettingsPane::render() {
    // The mode is asked for at each render, so the "Current" chip is as fresh as the last one.
    // Without a currentMode function the command mode is taken.
    auto pane = presentVoicePane(model_.state(), currentMode_ ? currentMode_() : ConversationMode::command);
    if (shown_) {
        // The two fields that change while the owner types are made equal in a copy before
        // comparing. If the voice ID goes from "ab" to "abc" and nothing else differs, the copy
        // equals pane and the widgets stay. If a failure sentence appears as well, the copy
        // differs and the pane is rebuilt.
        auto before = *shown_;
        before.saveEnabled = pane.saveEnabled;
        before.voiceID = pane.voiceID;  // the field shows what is typed
        if (before == pane) {
            // The button exists only while no key is stored; otherwise save_ is null and there is
            // nothing to enable.
            if (save_) save_->setEnabled(pane.saveEnabled);
            shown_ = pane;
            return;
        }
    }
    shown_ = pane;
    // The old button goes with the column, and the new pane may not build another. Left as it was,
    // the pointer would dangle and the short path above would use it.
    save_ = nullptr;
    // A redraw must not take the field being typed in away from the owner,
    // nor move the caret in it.
    const PanePlace place(this);
    // Comes after place is made, which needs the old field still there. As a local, place lives
    // until render returns, when the new fields exist.
    clearLayout(column_);
    const auto& s = model_.state();
    // Builds the alarm line for a refused change. Each use sits right under the control it
    // concerns and gives its own object name, so the refusals can be told apart.
    auto refusal = [](const std::string& sentence, const char* name) {
        auto* line = symbolLine("exclamationmark.octagon.fill", sentence, PaletteToken::alarm, text::footnote,
                                QFont::Normal, true);
        line->setObjectName(QString::fromLatin1(name));
        return line;
    };

    if (pane.fallback) {
        auto* c = card(nullptr, PaletteToken::vital);
        c->setObjectName(QStringLiteral("voiceFallback"));
        auto* row = new QHBoxLayout(c);
        row->setContentsMargins(13, 13, 13, 13);
        row->setSpacing(8);
        auto* shield = new QLabel(symbolGlyph("shield.lefthalf.filled"));
        shield->setProperty("symbol", QStringLiteral("shield.lefthalf.filled"));
        shield->setStyleSheet(QStringLiteral("color: %1;").arg(css(PaletteToken::vital)));
        row->addWidget(shield, 0, Qt::AlignTop);
        row->addWidget(plainLabel(*pane.fallback, text::footnote, PaletteToken::text, QFont::Normal, true), 1);
        auto* dismiss = linkButton("Dismiss", text::footnote);
        dismiss->setObjectName(QStringLiteral("voiceFallbackDismiss"));
        // The button only tells the model. The card goes when a later render finds pane.fallback
        // empty.
        connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissFallback(); });
        row->addWidget(dismiss, 0, Qt::AlignTop);
        column_->addWidget(c);
    }

    // The cloud voice.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(pane.cloudHeading.title, pane.cloudHeading.subtitle));
        auto* c = card(nullptr, pane.cloudTint);
        c->setObjectName(QStringLiteral("cloudVoiceCard"));
        auto* col = padded(c, 8);
        auto* toggle = new QCheckBox(QStringLiteral("Use the ElevenLabs voice"));
        toggle->setObjectName(QStringLiteral("cloudVoiceSwitch"));
        toggle->setFont(views::font(text::callout));
        toggle->setChecked(pane.cloudEnabled);
        // The box shows what is kept: it turns once the write has landed.
        connect(toggle, &QCheckBox::clicked, this, [this, toggle](bool on) {
            // Qt has already flipped the box when clicked arrives. Turning it on from a kept "off"
            // gives on = true; the box is set back to off, and the model is then asked for true.
            // setChecked does not emit clicked, so this handler is not entered again.
            toggle->setChecked(model_.state().isCloudVoiceEnabled);
            model_.setCloudVoiceEnabled(on);
        });
        col->addWidget(toggle);
        if (pane.switchFailure) col->addWidget(refusal(*pane.switchFailure, "cloudVoiceSwitchFailure"));
        col->addWidget(markupLabel(pane.cloudExplanation, text::caption, PaletteToken::textTertiary));
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        auto* status = chip(pane.status);
        status->setProperty("part", QStringLiteral("cloudVoiceStatus"));  // chips keep their own name
        chips->addWidget(status);
        chips->addWidget(chip(pane.reach));
        chips->addStretch(1);
        col->addLayout(chips);
        col->addSpacing(5);
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(PaletteToken::hairline)));
        col->addWidget(divider);
        col->addSpacing(5);
        col->addWidget(plainLabel("Voice ID", text::footnote, PaletteToken::text));
        auto* voiceID = new QLineEdit(qv(pane.voiceID));
        voiceID->setObjectName(QStringLiteral("cloudVoiceID"));
        voiceID->setPlaceholderText(QStringLiteral("From your ElevenLabs voice library"));
        voiceID->setMaximumWidth(360);
        // textEdited is emitted for the owner's typing only, not for text set by code, so filling
        // the field during a rebuild writes nothing back to the model.
        connect(voiceID, &QLineEdit::textEdited, this,
                [this](const QString& t) { model_.setCloudVoiceID(t.toStdString()); });
        col->addWidget(voiceID);
        if (pane.voiceIDFailure) col->addWidget(refusal(*pane.voiceIDFailure, "cloudVoiceIDFailure"));
        col->addWidget(plainLabel("API key", text::footnote, PaletteToken::text));
        // A stored key and the entry field exclude each other: to enter another key, the owner
        // first removes the stored one.
        if (pane.hasKey) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* stored = symbolLine("key.fill", "A key is stored in the keyring", PaletteToken::vital, text::callout);
            stored->setObjectName(QStringLiteral("cloudVoiceStored"));
            row->addWidget(stored);
            auto* remove = linkButton("Remove", text::footnote);
            remove->setObjectName(QStringLiteral("cloudVoiceRemove"));
            connect(remove, &QPushButton::clicked, this, [this] { model_.removeCloudKey(); });
            row->addWidget(remove);
            row->addStretch(1);
            col->addLayout(row);
        } else {
            if (pane.keyAsking) {
                auto* asking = plainLabel(*pane.keyAsking, text::caption, PaletteToken::textSecondary);
                asking->setObjectName(QStringLiteral("cloudVoiceKeyAsking"));
                col->addWidget(asking);
            }
            // The entry is read from the model, where each keystroke puts it, so a key half typed
            // survives a rebuild of the pane.
            auto* key = new QLineEdit(qv(s.cloudKeyEntry));
            key->setObjectName(QStringLiteral("cloudVoiceKeyField"));
            key->setEchoMode(QLineEdit::Password);
            key->setPlaceholderText(QStringLiteral("sk_…"));
            key->setMaximumWidth(360);
            connect(key, &QLineEdit::textEdited, this,
                    [this](const QString& t) { model_.setCloudKeyEntry(t.toStdString()); });
            col->addWidget(key);
            // Kept in a member, unlike the other buttons, so that render can enable or disable it
            // as the key is typed without a rebuild.
            save_ = plainButton("Save key");
            save_->setObjectName(QStringLiteral("cloudVoiceSave"));
            save_->setEnabled(pane.saveEnabled);
            connect(save_, &QPushButton::clicked, this, [this] { model_.saveCloudKey(); });
            col->addWidget(save_, 0, Qt::AlignLeft);
        }
        col->addWidget(plainLabel(pane.keyNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        if (pane.cloudFailure) {
            col->addSpacing(5);
            // The sentence and its button share one named widget. The sentence has the stretch, so
            // it wraps in the width left beside the button.
            auto* failure = new QWidget;
            failure->setObjectName(QStringLiteral("cloudVoiceFailure"));
            auto* row = new QHBoxLayout(failure);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(symbolLine("exclamationmark.octagon.fill", *pane.cloudFailure, PaletteToken::alarm,
                                      text::footnote, QFont::Normal, true),
                           1);
            auto* dismiss = linkButton("Dismiss", text::footnote);
            dismiss->setObjectName(QStringLiteral("cloudVoiceDismiss"));
            connect(dismiss, &QPushButton::clicked, this, [this] { model_.dismissCloudOutcome(); });
            row->addWidget(dismiss, 0, Qt::AlignTop);
            col->addWidget(failure);
        }
        block->addWidget(c);
        column_->addLayout(block);
    }

    // The system voice.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(pane.systemHeading.title, pane.systemHeading.subtitle));
        auto* c = card();
        auto* col = padded(c, 8);
        // With voices there is a picker with its preview buttons; without them, only the noVoices
        // sentence if the presenter gives one. The note below is shown in both cases.
        if (!pane.voices.empty()) {
            auto* picker = new QComboBox;
            picker->setObjectName(QStringLiteral("systemVoicePicker"));
            picker->setMaximumWidth(340);
            picker->setFont(views::font(text::callout));
            for (const auto& [id, label] : pane.voices) {
                // The label is what the owner sees and the id goes along as item data. The handler
                // below works with the id, so labels need not be unique.
                picker->addItem(qv(label), qv(id));
                if (pane.selectedID == id) picker->setCurrentIndex(picker->count() - 1);
            }
            connect(picker, &QComboBox::activated, this, [this, picker](int index) {
                const auto chosen = picker->itemData(index).toString().toStdString();
                // The kept voice stays shown until the choice has landed.
                const auto kept = model_.state().selectedID;
                // If A at index 0 is kept and the owner picks C at index 2, the picker returns to
                // 0 and the model is asked for C. With no kept voice, or one that is not in the
                // list, the index is -1 and the picker shows no choice. activated comes from the
                // owner's choice alone, so setting the index here does not call the handler again.
                picker->setCurrentIndex(kept ? picker->findData(QString::fromStdString(*kept)) : -1);
                model_.select(chosen, true);
            });
            col->addWidget(picker);
            if (pane.voiceFailure) col->addWidget(refusal(*pane.voiceFailure, "systemVoiceFailure"));
            auto* row = new QHBoxLayout;
            row->setSpacing(13);
            auto* hear = plainButton("Hear it", "play.circle");
            hear->setObjectName(QStringLiteral("voiceHearIt"));
            // Both buttons are there at all times, as the pane does not follow whether a preview
            // is playing. Which voice is heard is left to the model.
            connect(hear, &QPushButton::clicked, this, [this] { model_.preview(); });
            auto* stop = plainButton("Stop", "stop.circle");
            stop->setObjectName(QStringLiteral("voiceStop"));
            connect(stop, &QPushButton::clicked, this, [this] { model_.stopPreview(); });
            row->addWidget(hear);
            row->addWidget(stop);
            row->addStretch(1);
            col->addLayout(row);
            if (pane.compactAdvice) {
                auto* advice = plainLabel(*pane.compactAdvice, text::caption, PaletteToken::textTertiary, QFont::Normal, true);
                advice->setObjectName(QStringLiteral("voiceCompactAdvice"));
                col->addWidget(advice);
            }
        } else if (pane.noVoices) {
            auto* none = plainLabel(*pane.noVoices, text::callout, PaletteToken::caution, QFont::Normal, true);
            none->setObjectName(QStringLiteral("voiceNoVoices"));
            col->addWidget(none);
        }
        col->addWidget(plainLabel(pane.systemNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        block->addWidget(c);
        column_->addLayout(block);
    }

    // The conversation modes.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(13);
        block->addWidget(sectionHeader(pane.modesHeading.title, pane.modesHeading.subtitle));
        for (const auto& m : pane.modes) {
            auto* c = card();
            // The name is built from the mode's raw value and not its title, so it does not change
            // when the wording shown does.
            c->setObjectName(qv("modeCard:" + std::string(rawValue(m.mode))));
            auto* col = padded(c, 5);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(plainLabel(m.title, text::body, PaletteToken::text, QFont::DemiBold));
            if (m.isCurrent) {
                auto* current = chip({"Current", PaletteToken::gold, false});
                current->setProperty("part", QStringLiteral("modeCurrent"));  // chips keep their own name
                row->addWidget(current);
            }
            row->addStretch(1);
            row->addWidget(chip(m.answers));
            col->addLayout(row);
            col->addWidget(plainLabel(m.explanation, text::callout, PaletteToken::textSecondary, QFont::Normal, true));
            block->addWidget(c);
        }
        column_->addLayout(block);
    }

    // The limits.
    {
        auto* block = new QVBoxLayout;
        block->setSpacing(5);
        block->addWidget(sectionHeader(pane.limitsHeading.title, pane.limitsHeading.subtitle));
        for (const auto& [c, line] : pane.limits) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("voiceLimit"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            auto* holder = new QWidget;
            // The minimum width makes the sentences start at the same place. A chip 90 wide still
            // takes 130, and with the spacing of 8 its sentence begins at 138; a chip wider than
            // 130 pushes only its own sentence further right.
            holder->setMinimumWidth(130);
            auto* hh = new QHBoxLayout(holder);
            hh->setContentsMargins(0, 0, 0, 0);
            hh->addWidget(chip(c));
            // Keeps the chip at its own size on the left; without the stretch it could be drawn
            // out over the holder's width.
            hh->addStretch(1);
            h->addWidget(holder, 0, Qt::AlignTop);
            h->addWidget(plainLabel(line, text::footnote, PaletteToken::textSecondary, QFont::Normal, true), 1);
            block->addWidget(row);
        }
        block->addSpacing(5);
        block->addWidget(plainLabel(pane.limitsNote, text::caption, PaletteToken::textTertiary, QFont::Normal, true));
        column_->addLayout(block);
    }
    // Takes up the spare height below the limits, so the sections are not spread apart in a tall
    // window.
    column_->addStretch(1);
}

}  // namespace orvel::views
