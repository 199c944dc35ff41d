#pragma once

// The connector settings panes, the Vault pane's sync and export sections
// and the setup card. Each redraws from its model whenever it changes and
// loads the model when it is built.

#include <memory>
#include <QWidget>
#include <functional>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelUI/Setup/CalendarSettingsModel.h"
#include "OrvelUI/Setup/ContactsSettingsModel.h"
#include "OrvelUI/Setup/EmailSettingsModel.h"
#include "OrvelUI/Setup/PhotoSettingsModel.h"
#include "OrvelUI/Setup/SetupCard.h"
#include "OrvelUI/Setup/SlackSettingsModel.h"
#include "OrvelUI/Setup/SyncSettingsModel.h"
#include "OrvelUI/Setup/VaultExportModel.h"

namespace orvel::views {

// `grant` asks the owner for folders and then the model for access.
QWidget* calendarSettingsPane(CalendarSettingsModel& model, OfficeDirectory offices, std::function<void()> grant,
                              QWidget* parent = nullptr);
QWidget* emailSettingsPane(EmailSettingsModel& model, QWidget* parent = nullptr);
QWidget* slackSettingsPane(SlackSettingsModel& model, OfficeDirectory offices, QWidget* parent = nullptr);
QWidget* contactsSettingsPane(ContactsSettingsModel& model, std::function<void()> grant, QWidget* parent = nullptr);
QWidget* photoSettingsPane(PhotoSettingsModel& model, std::function<void()> grant, QWidget* parent = nullptr);

// The Vault pane's "Between your devices" card and "Take it with you" card.
QWidget* vaultSyncSection(SyncSettingsModel& model, QWidget* parent = nullptr);
QWidget* vaultExportSection(VaultExportModel& model, std::function<Instant()> now, QWidget* parent = nullptr);

// The setup card on Today; ticks while shown.
QWidget* setupCardView(SetupCardModel& model, OrvelNavigator* navigator, QWidget* parent = nullptr);
// The same, sharing the model's ownership for as long as the card lives.
QWidget* setupCardView(std::shared_ptr<SetupCardModel> model, OrvelNavigator* navigator, QWidget* parent = nullptr);

}  // namespace orvel::views
