#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/People/PersonStanding.h"

namespace orvel {

// The outside sources, one of each kind for the whole app: every screen
// reads these instances, so a source one screen read is current for all of
// them, and each source's health is the same wherever it is shown. Made by
// `wireSources`, before any area. Thread-safe, as each source is.
class AppSources {
public:
    AppSources(ChosenFolders calendarFolders, ChosenFolders contactFolders, ChosenFolders photoFolders)
        : calendarFolders(std::move(calendarFolders)),
          contactFolders(std::move(contactFolders)),
          photoFolders(std::move(photoFolders)) {}

    // How long one reading of the messages waiting on the owner is reused.
    static constexpr TimeInterval waitingReuse = 300;

    const ChosenFolders calendarFolders;
    const ChosenFolders contactFolders;
    const ChosenFolders photoFolders;
    std::shared_ptr<CalendarSource> calendar;
    std::shared_ptr<ContactsSource> contacts;
    std::shared_ptr<PhotoSource> photos;
    std::shared_ptr<EmailSource> email;
    std::shared_ptr<SlackSource> slack;

    // The Slack and mail messages waiting on the owner's reply over the last
    // thirty days, with who wrote each: one reading shared by the People
    // screen and the week, reused for a few minutes. A source that is not
    // set up or fails adds nothing.
    std::vector<PersonStanding::WaitingPair> waitingOnYou(Instant now);

    // The watched Slack conversations' messages waiting on the owner between
    // two times, with Slack's health (which says when Slack is not set up).
    struct Watched {
        std::vector<SlackMessage> messages;
        SourceHealth health;
    };
    Watched watchedMessages(Instant from, Instant now);

private:
    std::mutex mutex_;
    std::optional<Instant> waitingReadAt_;
    std::vector<PersonStanding::WaitingPair> waiting_;
};

}  // namespace orvel
