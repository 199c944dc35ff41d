#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Companies/ConstitutionPresenter.h"

class QVBoxLayout;
class QLabel;
class QPushButton;

namespace orvel::views {

// The sheet in which the owner states their part of the constitution. It
// closes after Cancel or after a save that landed; a refused save keeps
// everything typed and says why ("editorFailure").
class ConstitutionEditor final : public QDialog {
public:
    ConstitutionEditor(ConstitutionModel& model, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

    ConstitutionEditorSession& session() { return session_; }
    // Save's action (also Return).
    void save();

private:
    void renderRows(QVBoxLayout* into, std::vector<ConstitutionDraftRow>& rows, bool numbered);

    ConstitutionModel& model_;
    std::shared_ptr<const Clock> clock_;
    ConstitutionEditorSession session_;
    QVBoxLayout* orderRows_ = nullptr;
    QVBoxLayout* pillarRows_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

// The constitution in force: the failure first when there is one, the
// invitation while nothing personal is stated, the owner's parts, then the
// laws, the behaviours and the source line. "Edit" and the invitation open
// the editor.
class ConstitutionView final : public QWidget {
public:
    ConstitutionView(ConstitutionModel& model, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

    const ConstitutionPageState& shown() const { return shown_; }
    // Opens the editor sheet (non-blocking); returns it.
    ConstitutionEditor* openEditor();

private:
    void render();

    ConstitutionModel& model_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* column_;
    ConstitutionPageState shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
