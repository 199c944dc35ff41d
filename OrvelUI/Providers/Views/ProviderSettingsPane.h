#pragma once

#include <QWidget>
#include <optional>

#include "OrvelUI/Providers/ProviderPanePresenter.h"
#include "OrvelUI/Providers/ProviderSettingsModel.h"

class QVBoxLayout;
class QPushButton;

namespace orvel::views {

// The Providers pane of Settings: the models on this computer, the owner's
// own endpoints with their add form, the cloud model's switch, choice and
// key, the daily budget and what may reach which model. Reads the spend
// each time it is built. Object names: "providersPane", "onDeviceProvider",
// "onDeviceNote", "endpointCard:<id>" (with "endpointResidency",
// "endpointCeiling", "endpointURL", "endpointConsequence", "endpointUnpriced",
// "endpointTest", "endpointRemove", "endpointSpinner", "endpointAnswer"),
// "endpointModelField", "endpointURLField", "endpointWindow",
// "endpointKeyField", "endpointAdd", "endpointFailure", "cloudCard",
// "cloudSwitch", "cloudModel", "cloudKeyField", "cloudStore", "cloudRemove",
// "cloudFailure", "budgetCard", "budgetPreset", "budgetNoCap",
// "budgetSentence", "reachRow".
class ProviderSettingsPane final : public QWidget {
public:
    explicit ProviderSettingsPane(ProviderSettingsModel& model, QWidget* parent = nullptr);

private:
    void render();

    ProviderSettingsModel& model_;
    QVBoxLayout* column_;
    std::optional<ProviderPaneState> shown_;
    QPushButton* add_ = nullptr;
    QPushButton* store_ = nullptr;
    Subscription subscription_;
};

}  // namespace orvel::views
