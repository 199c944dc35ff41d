#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "OrvelUI/Notes/QuickCaptureModel.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

// The capture sheet: one plain text box, "Keep" on Ctrl+Return and "Close"
// on Esc. A kept capture runs `onSaved` and closes the sheet; a refused one
// leaves the words and shows why. Closing keeps the words for the next
// showing. Object names: "quickCapture", "captureText", "captureKept",
// "captureFailure", "captureFailureRecovery", "captureHint", "captureClose",
// "captureKeep".
class QuickCaptureView final : public QDialog {
public:
    QuickCaptureView(QuickCaptureModel& model, std::shared_ptr<const Clock> clock, std::function<void()> onSaved,
                     QWidget* parent = nullptr);
    ~QuickCaptureView() override { *alive_ = false; }

    void keep();

protected:
    void showEvent(QShowEvent* event) override;
    // Ctrl+Return typed in the text keeps it, also where the window
    // shortcut does not reach (the sheet not yet the active window).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render(const QuickCaptureState& state);

    QuickCaptureModel& model_;
    std::shared_ptr<const Clock> clock_;
    std::function<void()> onSaved_;
    QLabel* kept_;
    QPlainTextEdit* text_;
    QVBoxLayout* failure_;
    QPushButton* keep_;
    std::optional<QuickCaptureContent> shown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription subscription_;
};

}  // namespace orvel::views
