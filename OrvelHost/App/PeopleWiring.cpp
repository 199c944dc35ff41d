#include <QObject>
#include <chrono>
#include <mutex>

#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/App/AppSources.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/People/ConnectorPeopleSources.h"
#include "OrvelUI/People/PeopleIndexer.h"
#include "OrvelUI/People/PeopleModel.h"
#include "OrvelUI/People/Views/PeopleView.h"

namespace orvel {

namespace {

// What one indexing pass reads: the app's shared sources. Slack takes part
// only once a token was stored; the others are always there (without
// chosen folders they read as not permitted).
PeopleIndexer::Sources forPass(const AppSources& s) {
    PeopleIndexer::Sources sources{std::make_shared<CalendarPeopleReader>(s.calendar), nullptr,
                                   std::make_shared<MailPeopleReader>(s.email),
                                   std::make_shared<ContactsPeopleReader>(s.contacts)};
    if (s.slack->connection().kind() != SlackConnection::Case::notConfigured)
        sources.slack = std::make_shared<SlackPeopleReader>(s.slack);
    return sources;
}

}  // namespace

void wirePeople(OrvelApp::Parts& p) {
    const auto clock = p.options.clock;
    auto sources = p.sources;

    auto model = std::make_shared<PeopleModel>(
        [services = p.services.get()](const OrvelEvent& e) { services->record(e); }, p.executor, clock);
    model->setOffices(p.companies->directory());
    auto officesFollow = std::make_shared<Subscription>(p.companies->subscribe(
        [model = model.get()](const CompanyModelState& s) { model->setOffices(s.directory); }));
    p.areaState.push_back(model);
    p.peopleModel = model;
    p.areaState.push_back(officesFollow);

    // People shows the app's one reading of who waits on a reply: when a
    // newer one is held (the day's rebuild reads afresh), it loads again, so
    // it counts what Today and the miss ledger count. A reading its own load
    // made is the one that load shows: no second load for it.
    const void* peopleReads = model.get();
    sources->onWaitingReplaced(
        [executor = p.executor, stopping = p.stopping, weak = std::weak_ptr<PeopleModel>(model), clock] {
            if (*stopping) return;
            executor->post([stopping, weak, clock] {
                if (*stopping) return;
                if (auto m = weak.lock()) m->load(clock->now());
            });
        },
        peopleReads);

    p.onVaultOpened.push_back([model, sources, clock, peopleReads](const OpenedVault& v) {
        auto people = v.store->people();
        auto tasks = v.store->tasks();
        model->attach(people, tasks, v.store->proposals());
        model->attach(
            [sources, people, tasks](Instant now) { return PeopleIndexer(forPass(*sources), people, tasks).refresh(now); },
            [sources, peopleReads](Instant now) { return sources->waitingOnYou(now, peopleReads); },
            [sources] { return PeopleIndexer(forPass(*sources)).ownKeys(); });
        // People enter the directory only through a pass: read the sources
        // once now, so the screen is not empty until the owner asks.
        model->reindex(clock->now());
    });

    // A source granted, changed or stopped, or a refresh asked for: the
    // last read follows at once. The calendar folders changed on disk: it
    // follows once the burst has settled, at most once in five minutes
    // (each pass reads Slack and mail and is journaled).
    auto passAgain = [weak = std::weak_ptr<PeopleModel>(model), clock] {
        if (auto m = weak.lock()) m->sourcesChanged(clock->now());
    };
    p.onSourcesChanged.push_back(passAgain);
    p.onCalendarFilesChanged.push_back(passAgain);

    // Once a pass has landed the brief is built again where the pass moved
    // what the brief shows: the people records it gathers from, or the
    // address book's health (the brief shows it once the owner has chosen
    // contact folders, and only a pass reads the address book). The brief
    // reads the calendar and the mailbox itself. A pass that changed neither
    // leaves the brief as built: at the start that is a second build of it,
    // on the database's one connection beside every other first read.
    auto lastPass = std::make_shared<std::optional<PeopleIndexer::Pass>>();
    p.areaState.push_back(std::make_shared<Subscription>(
        model->subscribe([&p, lastPass, sources](const PeopleState& s) {
            if (!s.lastPass || s.lastPass == *lastPass) return;
            *lastPass = s.lastPass;
            if (!s.lastPass->changedPeople() && sources->contactFolders.folders().empty()) return;
            if (p.reloadBrief) p.reloadBrief();
        })));

    p.screens[OrvelSection::people] = [&p, model] {
        return new views::PeopleView(*model, *p.companyMode, p.options.clock, p.options.calendar);
    };
}

}  // namespace orvel
