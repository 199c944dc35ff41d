#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Notifications/NotificationPanePresenter.h"
#include "OrvelUI/Notifications/NotificationsModel.h"
#include "OrvelUI/Notifications/RulesModel.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvel::views {

// Settings › Notifications: whether Orvel may interrupt, what may reach the
// owner and why, the sentence and switches that write a new notifications
// rule, and what this session said and could not. Refreshes the permission
// and then the policy each time it is built. The field, switches and Save
// button stay put while the rest redraws. Object names:
// "notificationPane", "notificationPermission" (its line's `symbol`
// property names the symbol), "notificationAsk", "notificationLevels",
// "notificationHours", "notificationEntry", "notificationSwitch:<level>",
// "notificationSave", "notificationQuiet", "notificationWithholding",
// "notificationSent:<id>", "notificationFailure".
class NotificationSettingsPane final : public QWidget {
public:
    NotificationSettingsPane(NotificationsModel& model, RulesModel& rules, std::shared_ptr<const Clock> clock,
                             QWidget* parent = nullptr);

private:
    void render();
    void renderPermission(const NotificationPaneState& pane);
    void renderReach(const NotificationPaneState& pane);
    void renderSession(const NotificationPaneState& pane);

    NotificationsModel& model_;
    RulesModel& rules_;
    std::shared_ptr<const Clock> clock_;
    QVBoxLayout* permission_ = nullptr;
    QVBoxLayout* reach_ = nullptr;
    QVBoxLayout* session_ = nullptr;
    QLineEdit* entry_ = nullptr;
    std::vector<std::pair<InterruptionLevel, QCheckBox*>> switches_;
    QPushButton* save_ = nullptr;
    std::optional<NotificationPaneState> shown_;
    Subscription modelSubscription_;
    Subscription rulesSubscription_;
};

}  // namespace orvel::views
