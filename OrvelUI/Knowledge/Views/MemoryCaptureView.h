#pragma once

#include <QDialog>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"
#include "OrvelUI/Knowledge/MemorySheetPresenter.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

// The "Save to memory" sheet: a window-modal form over the shared capture
// model. It never resets the model (the page that opens it does) and
// closes itself once a save it started has stored the record. The
// multi-line fields keep Return for new lines; Ctrl+Return saves while
// Save is enabled, and Escape closes without saving.
class MemoryCaptureView final : public QDialog {
public:
    MemoryCaptureView(MemoryCaptureModel& model, OfficeDirectory offices, QWidget* parent = nullptr);

    const MemorySheetState& shown() const { return shown_; }

private:
    void render(const MemoryCaptureState& state);
    void save();

    MemoryCaptureModel& model_;
    OfficeDirectory offices_;
    MemorySheetState shown_;
    bool saving_ = false;

    QWidget* transcriptBox_;
    QCheckBox* confirmed_;
    QButtonGroup* kinds_;
    QLabel* kindExplanation_;
    QLineEdit* title_;
    QLabel* bodyLabel_;
    QPlainTextEdit* body_;
    QWidget* rationaleBox_;
    QPlainTextEdit* rationale_;
    QComboBox* office_;
    QComboBox* sensitivity_;
    QButtonGroup* confidence_;
    QLabel* sensitivityNote_;
    QVBoxLayout* failureHolder_;
    QLabel* blocked_;
    QPushButton* saveButton_;
    Subscription subscription_;
};

}  // namespace orvel::views
