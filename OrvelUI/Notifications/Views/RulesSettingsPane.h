#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Notifications/RulesModel.h"
#include "OrvelUI/Notifications/RulesPanePresenter.h"

class QLineEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;

namespace orvel::views {

// Settings › Rules: the office hours in force with their Remove button, the
// office-hours editor, the standing rules and their editor. Holds no state:
// fields and pickers write the model's entries at once, buttons call the
// model. Object names: "rulesPane", "rulesVaultClosed", "rulesFailure",
// "rulesRecovery", "rulesInForce", "rulesTimes", "rulesRemoveInForce",
// "rulesStatement", "rulesFrom", "rulesTo", "rulesSave", "rulesNoneWritten",
// "rulesStanding:<id>", "rulesRemoveStanding:<id>", "rulesStandingEntry",
// "rulesWrite".
class RulesSettingsPane final : public QWidget {
public:
    RulesSettingsPane(RulesModel& model, std::shared_ptr<const Clock> clock, QWidget* parent = nullptr);

private:
    void render();

    RulesModel& model_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* header_ = nullptr;
    QVBoxLayout* inForce_ = nullptr;
    QVBoxLayout* standing_ = nullptr;
    QLineEdit* statement_ = nullptr;
    QTimeEdit* from_ = nullptr;
    QTimeEdit* to_ = nullptr;
    QPushButton* save_ = nullptr;
    QLineEdit* standingEntry_ = nullptr;
    QPushButton* write_ = nullptr;
    std::optional<RulesPaneState> shown_;
    Subscription subscription_;
};

}  // namespace orvel::views
