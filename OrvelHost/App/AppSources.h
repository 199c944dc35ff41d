#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelConnectors/Contacts/ContactsSource.h"
#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/People/PersonStanding.h"
#include "OrvelUI/Support/SharedReading.h"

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

    // How long one reading of the messages waiting on the owner is reused
    // by a screen that does not ask for a fresh one.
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
    // thirty days, each source's failure kept beside its messages.
    struct Waiting {
        std::vector<SlackMessage> slack;
        std::exception_ptr slackFailed;  // Slack is set up and could not be read
        std::vector<EmailSource::Waiting> mail;
        std::exception_ptr mailFailed;
    };
    // One reading of them shared by Today, the People screen and the week:
    // the one held when it was read at most `reuseFor` seconds before `now`,
    // otherwise a new one, which replaces it for every screen. A read that
    // lands after a newer one is dropped.
    std::shared_ptr<const Waiting> waiting(Instant now, TimeInterval reuseFor, const void* reader = nullptr) {
        return waiting_.get(now, reuseFor, reader);
    }
    // Called, on the reading thread, when a newer reading is held; not for
    // one that `reader` read itself (it shows that reading already).
    void onWaitingReplaced(std::function<void()> listener, const void* reader = nullptr) {
        waiting_.onReplaced(std::move(listener), reader);
    }
    // The held reading as who wrote each message, reused for `waitingReuse`.
    // A source that is not set up or fails adds nothing.
    std::vector<PersonStanding::WaitingPair> waitingOnYou(Instant now, const void* reader = nullptr);

    // The watched Slack conversations' messages waiting on the owner between
    // two times, with Slack's health (which says when Slack is not set up).
    struct Watched {
        std::vector<SlackMessage> messages;
        SourceHealth health;
    };
    Watched watchedMessages(Instant from, Instant now);

private:
    Waiting readWaiting(Instant now);

    SharedReading<Waiting> waiting_{[this](Instant now) { return readWaiting(now); }};
};

}  // namespace orvel
