#pragma once

#include <QFrame>
#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/FocusCardPresenter.h"
#include "OrvelUI/Today/FocusToday.h"

class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace orvel::views {

// The focus card on Today: the idle face (presets, intention, the day's
// first gap, what a block does, a refusal, the last block) or the running
// face (until when, the countdown, "End now", what is held back). It
// follows the focus model, the music and the brief by itself. Object names:
// "focusCard" (property "running"), "focusPreset" (property "minutes"),
// "focusIntention", "focusGap", "focusExplanation", "focusRejection",
// "focusRejectionOK", "focusLastBlock", "focusUntil", "focusCountdown",
// "focusEnd", "focusIntentionQuote", "focusScope", "focusHeld",
// "focusOutsideHours", "focusMusicLine".
class FocusCardView final : public QFrame {
public:
    FocusCardView(FocusToday& today, BriefModel& briefs, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

    const FocusCardState& shown() const { return *shown_; }
    void render();

private:
    void queueRender();

    FocusToday& today_;
    BriefModel& briefs_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* column_;
    QLineEdit* intention_ = nullptr;
    QTimer* ticker_;
    std::optional<FocusCardState> shown_;
    bool queued_ = false;
    std::vector<Subscription> subscriptions_;
};

// The focus music row under the card, shown while a playlist is saved.
// Object names: "focusMusicRow", "focusMusicPlay" (property "symbol"),
// "focusMusicProgress", "focusMusicStop", "focusMusicFailure",
// "focusMusicCaution".
class FocusMusicRowView final : public QWidget {
public:
    explicit FocusMusicRowView(FocusToday& today, QWidget* parent = nullptr);

    const FocusMusicRowState& shown() const { return shown_; }
    void render();

private:
    FocusToday& today_;
    QVBoxLayout* column_;
    FocusMusicRowState shown_;
    bool queued_ = false;
    std::vector<Subscription> subscriptions_;
};

// Settings › Focus: the playlist's link and name, Save and Remove, and
// what is saved. Object names: "focusMusicPane", "focusMusicLink",
// "focusMusicName", "focusMusicSave", "focusMusicRemove",
// "focusMusicRejection", "focusMusicSaved", "focusMusicCaption".
class FocusMusicSettingsPane final : public QWidget {
public:
    explicit FocusMusicSettingsPane(FocusMusicModel& model, QWidget* parent = nullptr);

    void render();

private:
    FocusMusicModel& model_;
    QLineEdit* link_;
    QLineEdit* name_;
    QPushButton* save_;
    QVBoxLayout* status_;
    Subscription subscription_;
    bool queued_ = false;
};

}  // namespace orvel::views
