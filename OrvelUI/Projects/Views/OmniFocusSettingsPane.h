#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Projects/OmniFocusImportModel.h"
#include "OrvelUI/Projects/OmniFocusPanePresenter.h"

class QVBoxLayout;

namespace orvel::views {

// The OmniFocus pane of Settings: the import explained, the database
// chosen, the plan shown and imported, every folder filed under an office.
// Loads the model each time it is built and redraws when what the
// presenter gives changes. Object names: "omnifocusPane", "omnifocusChoose",
// "omnifocusChangeDatabase", "omnifocusPath", "omnifocusFreshness",
// "omnifocusPlanLine", "omnifocusPlanNote", "omnifocusProgress",
// "omnifocusIncludeCompleted", "omnifocusPreview", "omnifocusImport",
// "omnifocusFoldersSubtitle", "omnifocusFolder:<name>" (with "folderOffice"
// and "folderSensitivity" inside), "omnifocusFailure", "omnifocusDismiss".
class OmniFocusSettingsPane final : public QWidget {
public:
    OmniFocusSettingsPane(OmniFocusImportModel& model, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

private:
    void render();

    OmniFocusImportModel& model_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* column_;
    std::optional<OmniFocusPaneState> shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
