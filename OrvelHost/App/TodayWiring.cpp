// The Today area: the outside sources the daily brief reads, the brief
// model every screen shares, the Today screen, and the day's rebuild.

#include <mutex>
#include <utility>

#include "OrvelConnectors/Support/ChangeObservation.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/App/AppSources.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Today/ConnectorBriefSources.h"
#include "OrvelUI/Today/DailyBriefBuilder.h"

namespace orvel {

namespace {

// What the builder reads of the owner's own records: attached whole when the
// Vault opens, read by builds on any thread.
struct BuilderRecords {
    std::shared_ptr<TaskRepository> tasks;
    std::shared_ptr<RuleRepository> rules;
    std::shared_ptr<PersonRepository> people;
    std::shared_ptr<JournalRepository> journal;  // the Vault's own, never the services object
};

class BuilderSnapshot {
public:
    std::shared_ptr<const BuilderRecords> get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void replace(BuilderRecords next) {
        auto records = std::make_shared<const BuilderRecords>(std::move(next));
        std::lock_guard lock(mutex_);
        current_ = std::move(records);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const BuilderRecords> current_ = std::make_shared<const BuilderRecords>();
};

struct TodayArea {
    std::shared_ptr<AppSources> sources;
    std::shared_ptr<BuilderSnapshot> snapshot;
    std::mutex watchMutex;
    std::unique_ptr<ChangeObservation> calendarWatch;
};

// Slack and the mailbox as the brief reads them: through the app's one
// reading of what waits on the owner, read afresh for each build (once for
// both), so Today, its miss ledger and People count the same messages.
class SharedSlack final : public BriefSlackSource {
public:
    explicit SharedSlack(std::shared_ptr<AppSources> s) : s_(std::move(s)) {}
    std::vector<SlackMessage> waitingOnYou(Instant since, Instant now) override {
        const auto reading = s_->waiting(now, 0);
        if (reading->slackFailed) std::rethrow_exception(reading->slackFailed);
        std::vector<SlackMessage> out;
        for (const auto& m : reading->slack)
            if (m.sentAt >= since) out.push_back(m);
        return out;
    }
    SourceHealth health() override { return s_->slack->health(); }

private:
    std::shared_ptr<AppSources> s_;
};

class SharedMail final : public BriefEmailSource {
public:
    explicit SharedMail(std::shared_ptr<AppSources> s) : s_(std::move(s)) {}
    ConnectorID identifier() const override { return s_->email->identifier; }
    bool isConfigured() override { return s_->email->isConfigured(); }
    std::vector<EmailSource::Waiting> messages(Instant since, Instant now) override {
        const auto reading = s_->waiting(now, 0);
        if (reading->mailFailed) std::rethrow_exception(reading->mailFailed);
        // A message without a date cannot be placed before `since`: it is
        // kept, as the server's own search by arrival kept it before.
        std::vector<EmailSource::Waiting> out;
        for (const auto& m : reading->mail)
            if (!m.received || *m.received >= since) out.push_back(m);
        return out;
    }
    SourceHealth health() override { return s_->email->health(); }

private:
    std::shared_ptr<AppSources> s_;
};

// A builder over the sources the owner has set up by now. Calendar, mail
// and Slack are always there (mail and Slack answer for themselves whether
// they are set up); contacts and photos count only once the owner has
// chosen folders for them.
DailyBriefBuilder builderFor(const std::shared_ptr<AppSources>& s, const Calendar& calendar) {
    std::shared_ptr<BriefSlackSource> slack;
    if (s->slack && s->slack->connection().isConnected()) slack = std::make_shared<SharedSlack>(s);
    return DailyBriefBuilder(briefSource(s->calendar), slack,
                             s->photoFolders.folders().empty() ? nullptr : briefSource(s->photos),
                             std::make_shared<SharedMail>(s),
                             s->contactFolders.folders().empty() ? nullptr : briefSource(s->contacts), nullptr,
                             calendar);
}

}  // namespace

void wireToday(OrvelApp::Parts& p) {
    const auto& o = p.options;
    auto sources = p.sources;

    auto state = std::make_shared<TodayArea>();
    state->sources = sources;
    state->snapshot = std::make_shared<BuilderSnapshot>();
    p.areaState.push_back(state);

    // Each build starts from the snapshot as it stands, with the sources
    // the owner has set up by now and the offices it is handed.
    auto build = [snapshot = state->snapshot, sources, clock = o.clock,
                  calendar = o.calendar](const OfficeDirectory& offices) {
        const auto records = snapshot->get();
        auto builder = builderFor(sources, calendar);
        if (records->tasks) builder.attach(records->tasks);
        if (records->rules) builder.attach(records->rules);
        if (records->people || records->journal) builder.attach(records->people, records->journal);
        builder.attach(offices);
        return builder.build(clock->now());
    };
    DailyBrief initial;
    initial.date = o.calendar.startOfDay(o.clock->now());
    initial.generatedAt = o.clock->now();
    p.briefModel = std::make_shared<BriefModel>(initial, build, p.executor);
    p.briefModel->setOffices(p.companyStore->load());
    auto* model = p.briefModel.get();

    // The day's rebuild: the journal window and the brief, each read once;
    // `finished` follows both reads.
    p.rebuildDay = [services = p.services.get(), model](std::function<void()> finished) {
        auto remaining = std::make_shared<int>(2);
        auto one = [remaining, finished = std::move(finished)] {
            if (--*remaining == 0 && finished) finished();
        };
        services->refresh(one);
        model->reload(one);
    };
    p.reloadBrief = [&p, model] {
        if (p.refresh->isRefreshing())
            model->reload();
        else
            p.refresh->refresh();
    };
    p.onOfficesChanged.push_back([&p, model](const OfficeDirectory& offices) {
        model->setOffices(offices);
        p.reloadBrief();
    });

    // Once the Vault opens the builder reads the owner's own records; the
    // corrections come from the Vault's journal itself.
    p.onVaultOpened.push_back([&p, state, model](const OpenedVault& v) {
        state->snapshot->replace(
            BuilderRecords{v.store->tasks(), v.store->rules(), v.store->people(), v.store->journal()});
        model->setOffices(p.companyStore->load());
        p.refresh->refresh();
    });

    // A changed calendar rebuilds the day once the burst has settled, and
    // from the same settled notice tells the areas that read it besides
    // (People's pass reads Slack and mail too, and journals each pass: a
    // sync writing the folder every minute or hundreds of files at once
    // must not cost a pass each), not more often than the coordinator's
    // gap. The notices arrive on the store's thread. The folders watched
    // are those chosen at the time: watched again whenever the owner
    // changes a source.
    if (p.refresh)
        p.refresh->onCalendarSettled([&p] {
            if (*p.stopping) return;
            for (const auto& follow : p.onCalendarFilesChanged) follow();
        });
    auto watchCalendar = [&p, state, sources] {
        auto watch = sources->calendar->observeChanges(
            [executor = p.executor, stopping = p.stopping, parts = &p] {
                if (*stopping) return;
                executor->post([stopping, parts] {
                    if (*stopping) return;
                    if (parts->refresh) parts->refresh->calendarStoreChanged();
                });
            });
        std::unique_ptr<ChangeObservation> old;
        {
            std::lock_guard lock(state->watchMutex);
            old = std::exchange(state->calendarWatch, std::move(watch));
        }
        // The old watch ends here, outside the lock: its thread is joined.
    };
    watchCalendar();
    p.onSourcesChanged.push_back([stopping = p.stopping, watchCalendar] {
        if (*stopping) return;
        try {
            watchCalendar();
        } catch (const std::exception&) {
            // The system refused a new watch: the one there stays, and the
            // day's rebuild still reads the calendar on its interval.
        }
    });
    p.onStop.push_back({"the calendar watch", [state] {
                            std::lock_guard lock(state->watchMutex);
                            state->calendarWatch.reset();
                        }});

    p.screens[OrvelSection::chiefOfStaff] = [&p, model]() -> QWidget* {
        return new views::TodayView(views::TodayView::Wiring{*model, *p.services, *p.companyMode, p.options.clock,
                                                             p.options.calendar, p.todaySlots});
    };
}

}  // namespace orvel
