#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SetupReadiness.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/Setup/CalendarSettingsModel.h"
#include "OrvelUI/Setup/EmailSettingsModel.h"
#include "OrvelUI/Setup/SlackSettingsModel.h"

namespace orvel {

// What the office-hours step reads of the rules model.
struct SetupRulesFacts {
    bool isAttached = false;  // the Vault's rules are readable
    std::optional<std::string> failure{};  // the model's last failure, by its summary
    std::vector<Rule> rules{};
};

// What the notifications step reads of the notifications model.
struct SetupNotificationsFacts {
    bool hasDelivery = false;  // a delivery service is attached
    CapabilityAvailability availability =
        CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications);
    std::string permissionSentence{};
};

// The seven setup steps judged afresh from what the models hold now.
// Nothing here is stored; every reader is pure and never throws.
namespace SetupReading {

SetupStepState calendarState(const CalendarSettingsState& calendar, Instant now);
SetupStepState companiesState(const OfficeDirectory& directory, Instant now);
SetupStepState officeHoursState(const SetupRulesFacts& rules, Instant now, const Calendar& calendar);
SetupStepState peopleState(const PeopleState& people, Instant now);
SetupStepState slackState(const SlackSettingsState& slack, Instant now);
SetupStepState emailState(const EmailSettingsState& email, Instant now);
SetupStepState notificationsState(const SetupNotificationsFacts& notifications, Instant now);

struct Inputs {
    CalendarSettingsState calendar;
    OfficeDirectory companies;
    SetupRulesFacts rules;
    PeopleState people;
    SlackSettingsState slack;
    EmailSettingsState email;
    SetupNotificationsFacts notifications;
};

SetupReadiness read(const Inputs& inputs, Instant now, const Calendar& calendar);

}  // namespace SetupReading

}  // namespace orvel
