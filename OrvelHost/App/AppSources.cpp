// The app's one instance of each outside source, and the readings several
// screens share.

#include "OrvelHost/App/AppSources.h"

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Photos/PhotoFolderLibrary.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelUI/People/PeopleIndexer.h"

namespace orvel {

// Runs as the loader behind `waiting_`, so its result is what `waiting()` hands to every screen.
// Slack and mail each have their own try block: if Slack throws, mail is still read, and the
// reading then holds mail messages beside a Slack failure.
AppSources::Waiting AppSources::readWaiting(Instant now) {
    // Each source records its own failure, which its health shows; the
    // reading keeps it too, for the brief to say the source failed.
    Waiting out;
    // Both sources are asked about the same span, ending at `now`, so their messages can be shown
    // side by side.
    const Instant since = now - PeopleIndexer::messageLookBack;
    try {
        // Only a Slack that was never set up is skipped, which leaves no messages and no failure.
        // Any other connection state is still asked, so a broken connection can surface as a
        // failure instead of looking like an empty inbox.
        if (slack->connection().kind() != SlackConnection::Case::notConfigured)
            out.slack = slack->waitingOnYou(since, now);
    } catch (...) {
        out.slackFailed = std::current_exception();
    }
    try {
        if (email->isConfigured()) out.mail = email->messages(since, now);
    } catch (...) {
        out.mailFailed = std::current_exception();
    }
    return out;
}

// Flattens the shared reading into one list, Slack first and then mail, each group in the order
// its source gave. The two failures are not carried over; a caller that must tell "nothing
// waiting" from "could not read" needs `waiting()`.
std::vector<PersonStanding::WaitingPair> AppSources::waitingOnYou(Instant now, const void* reader) {
    // The returned pointer keeps this reading alive through both loops, even if another thread
    // replaces the held one meanwhile. With a reuse of 300 seconds, a reading taken at 10:00
    // serves a call at 10:04, while a call at 10:06 reads afresh.
    const auto reading = waiting(now, waitingReuse, reader);
    std::vector<PersonStanding::WaitingPair> pairs;
    pairs.reserve(reading->slack.size() + reading->mail.size());
    // The prefix keeps ids from the two sources apart: a Slack message 17 and a mail 17 become
    // "slack.17" and "email.17".
    for (const auto& m : reading->slack)
        pairs.push_back({m.authorName, WaitingMessage{"slack." + m.id.rawValue, WaitingMessage::Medium::slack,
                                                      m.conversationName, m.text, m.sentAt, m.sensitivity}});
    // Mail passes no text along and is marked restricted throughout, whereas a Slack message
    // brings its own text and sensitivity.
    for (const auto& m : reading->mail)
        pairs.push_back({m.from, WaitingMessage{"email." + m.id, WaitingMessage::Medium::email,
                                                m.subject.empty() ? std::string("No subject") : m.subject,
                                                std::nullopt, m.received, Sensitivity::restricted}});
    return pairs;
}

// Asks Slack directly rather than through `waiting_`, because the caller picks the start time. It
// is stricter than `readWaiting`: Slack must be connected, not merely set up.
AppSources::Watched AppSources::watchedMessages(Instant from, Instant now) {
    Watched out;
    if (slack->connection().isConnected()) {
        try {
            out.messages = slack->waitingOnYou(from, now);
        } catch (...) {
            // The source keeps the failure; its health below says so.
        }
    }
    // Taken after the read attempt, so it reflects a failure that has just happened. It is filled
    // in when Slack was not asked at all, too.
    out.health = slack->health();
    return out;
}

// Has to run before the other areas, which find the sources through `p.sources`. The folder
// choices are made first because the calendar, contacts and photo stores are each built on a
// reader taken from them.
void wireSources(OrvelApp::Parts& p) {
    const auto& o = p.options;
    auto local = [calendar = o.calendar] { return calendar; };
    auto s = std::make_shared<AppSources>(ChosenFolders(o.settings, ChosenFolders::calendarKey),
                                          ChosenFolders(o.settings, ChosenFolders::contactsKey),
                                          ChosenFolders(o.settings, ChosenFolders::photosKey));
    s->calendar = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(ICalendarFolderStore::Options{
            .folders = s->calendarFolders.reader(), .chooseFolders = {}, .local = local}),
        CalendarClassificationStore(o.settings), o.clock);
    s->contacts = std::make_shared<ContactsSource>(
        std::make_shared<VCardFolderStore>(
            VCardFolderStore::Options{.folders = s->contactFolders.reader(), .chooseFolders = {}}),
        o.clock);
    s->photos = std::make_shared<PhotoSource>(
        std::make_shared<PhotoFolderLibrary>(
            PhotoFolderLibrary::Options{.folders = s->photoFolders.reader(), .chooseFolders = {}, .local = local}),
        o.clock);
    s->email = std::make_shared<EmailSource>(p.secrets, EmailWatchStore(o.settings),
                                             IMAPOptions{.trustAnchorsPEM = o.mailTrustAnchorsPEM});
    s->slack = std::make_shared<SlackSource>(p.secrets, SlackWatchStore(o.settings),
                                             std::make_shared<CurlHttpTransport>(), o.slackBaseURL, o.settings, o.clock);
    // Published once every source is set. `p.calendar` is a second handle on the same calendar
    // source, not another instance.
    p.sources = s;
    p.calendar = s->calendar;
}

}  // namespace orvel
