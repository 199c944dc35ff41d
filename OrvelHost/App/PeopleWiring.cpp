#include <QObject>
#include <chrono>
#include <mutex>

#include "OrvelConnectors/Calendar/ICalendarFolderStore.h"
#include "OrvelConnectors/Contacts/VCardFolderStore.h"
#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelConnectors/Support/ChosenFolders.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/People/ConnectorPeopleSources.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/People/Views/PeopleView.h"

namespace orvel {

namespace {

// The sources the people screens read, made once for the app.
struct PeopleSources {
    std::shared_ptr<CalendarSource> calendar;
    std::shared_ptr<ContactsSource> contacts;
    std::shared_ptr<EmailSource> email;
    std::shared_ptr<SlackSource> slack;

    // Slack takes part only once a token was stored; the others are always
    // there (without chosen folders they read as not permitted).
    PeopleIndexer::Sources forPass() const {
        PeopleIndexer::Sources sources{std::make_shared<CalendarPeopleReader>(calendar), nullptr,
                                       std::make_shared<MailPeopleReader>(email),
                                       std::make_shared<ContactsPeopleReader>(contacts)};
        if (slack->connection().kind() != SlackConnection::Case::notConfigured)
            sources.slack = std::make_shared<SlackPeopleReader>(slack);
        return sources;
    }
};

// The messages waiting on the owner, read at most every few minutes: the
// people screen asks at every load.
class WaitingMessages {
public:
    explicit WaitingMessages(std::shared_ptr<PeopleSources> sources) : sources_(std::move(sources)) {}

    std::vector<PersonStanding::WaitingPair> at(Instant now) {
        {
            std::lock_guard lock(mutex_);
            if (readAt_ && now - *readAt_ < 300 && now >= *readAt_) return pairs_;
        }
        std::vector<PersonStanding::WaitingPair> pairs;
        const Instant since = now - PeopleIndexer::messageLookBack;
        if (sources_->slack->connection().kind() != SlackConnection::Case::notConfigured) {
            try {
                for (const auto& m : sources_->slack->waitingOnYou(since, now))
                    pairs.push_back({m.authorName, WaitingMessage{"slack." + m.id.rawValue, WaitingMessage::Medium::slack,
                                                                  m.conversationName, m.text, m.sentAt, m.sensitivity}});
            } catch (...) {
                // Slack records its own failure, which its health shows; the
                // standings go without its messages.
            }
        }
        if (sources_->email->isConfigured()) {
            try {
                for (const auto& m : sources_->email->messages(since, now))
                    pairs.push_back({m.from, WaitingMessage{"email." + m.id, WaitingMessage::Medium::email,
                                                            m.subject.empty() ? std::string("No subject") : m.subject,
                                                            std::nullopt, m.received, Sensitivity::restricted}});
            } catch (...) {
                // The mailbox records its own failure, which its health
                // shows; the standings go without its messages.
            }
        }
        std::lock_guard lock(mutex_);
        readAt_ = now;
        pairs_ = pairs;
        return pairs;
    }

private:
    std::shared_ptr<PeopleSources> sources_;
    std::mutex mutex_;
    std::optional<Instant> readAt_;
    std::vector<PersonStanding::WaitingPair> pairs_;
};

}  // namespace

void wirePeople(OrvelApp::Parts& p) {
    const auto settings = p.options.settings;
    const auto clock = p.options.clock;
    auto sources = std::make_shared<PeopleSources>();
    sources->calendar = std::make_shared<CalendarSource>(
        std::make_shared<ICalendarFolderStore>(
            ICalendarFolderStore::Options{ChosenFolders(settings, ChosenFolders::calendarKey).reader(), {}}),
        CalendarClassificationStore(settings), clock);
    sources->contacts = std::make_shared<ContactsSource>(
        std::make_shared<VCardFolderStore>(
            VCardFolderStore::Options{ChosenFolders(settings, ChosenFolders::contactsKey).reader(), {}}),
        clock);
    sources->email = std::make_shared<EmailSource>(p.secrets, EmailWatchStore(settings));
    sources->slack = std::make_shared<SlackSource>(p.secrets, SlackWatchStore(settings),
                                                   std::make_shared<CurlHttpTransport>(), "https://slack.com/api",
                                                   settings, clock);
    auto waiting = std::make_shared<WaitingMessages>(sources);

    auto model = std::make_shared<PeopleModel>(
        [services = p.services.get()](const OrvelEvent& e) { services->record(e); }, p.executor, clock);
    model->setOffices(p.companies->directory());
    auto officesFollow = std::make_shared<Subscription>(p.companies->subscribe(
        [model = model.get()](const CompanyModelState& s) { model->setOffices(s.directory); }));
    p.areaState.push_back(sources);
    p.areaState.push_back(model);
    p.peopleModel = model;
    p.areaState.push_back(officesFollow);

    p.onVaultOpened.push_back([model, sources, waiting, clock](const OpenedVault& v) {
        auto people = v.store->people();
        auto tasks = v.store->tasks();
        model->attach(people, tasks, v.store->proposals());
        model->attach(
            [sources, people, tasks](Instant now) { return PeopleIndexer(sources->forPass(), people, tasks).refresh(now); },
            [waiting](Instant now) { return waiting->at(now); },
            [sources] { return PeopleIndexer(sources->forPass()).ownKeys(); });
        // People enter the directory only through a pass: read the sources
        // once now, so the screen is not empty until the owner asks.
        model->reindex(clock->now());
    });

    p.screens[OrvelSection::people] = [&p, model] {
        return new views::PeopleView(*model, *p.companyMode, p.options.clock, p.options.calendar);
    };
}

}  // namespace orvel
