#pragma once

#include <memory>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelUI/Today/BriefSources.h"

namespace orvel {

// The real connectors seen as the brief's sources; each shares its
// connector with the rest of the app.
std::shared_ptr<BriefCalendarSource> briefSource(std::shared_ptr<CalendarSource> source);
std::shared_ptr<BriefSlackSource> briefSource(std::shared_ptr<SlackSource> source);
std::shared_ptr<BriefEmailSource> briefSource(std::shared_ptr<EmailSource> source);
std::shared_ptr<BriefPhotoSource> briefSource(std::shared_ptr<PhotoSource> source);
std::shared_ptr<BriefContactsSource> briefSource(std::shared_ptr<ContactsSource> source);

}  // namespace orvel
