// The Focus area: the focus block and its card on Today, the focus music
// and its settings pane, the meeting preparation card and the miss ledger.

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/App/AppSources.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Today/FocusToday.h"
#include "OrvelUI/Today/MeetingPrepBuilder.h"
#include "OrvelUI/Today/MeetingPrepModel.h"
#include "OrvelUI/Today/MissLedgerModel.h"
#include "OrvelUI/Today/Views/FocusViews.h"
#include "OrvelUI/Today/Views/MeetingPrepCardView.h"
#include "OrvelUI/Today/Views/MissLedgerView.h"

namespace orvel {

namespace {

// The builder the meeting pulse reads, replaced whole when the Vault opens;
// read by builds on a worker.
class MeetingBuilderSlot {
public:
    explicit MeetingBuilderSlot(MeetingPrepBuilder builder)
        : current_(std::make_shared<const MeetingPrepBuilder>(std::move(builder))) {}
    std::shared_ptr<const MeetingPrepBuilder> get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void replace(MeetingPrepBuilder next) {
        auto b = std::make_shared<const MeetingPrepBuilder>(std::move(next));
        std::lock_guard lock(mutex_);
        current_ = std::move(b);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MeetingPrepBuilder> current_;
};

struct FocusArea {
    std::unique_ptr<FocusMusicModel> music;
    std::unique_ptr<FocusMusicPlayer> player;
    std::unique_ptr<FocusToday> today;
    std::shared_ptr<MeetingBuilderSlot> builder;
    std::unique_ptr<MeetingPrepModel> meetings;
    std::unique_ptr<MissLedgerModel> ledger;
};

// What the meeting preparation reads: the owner's chosen calendar folders,
// Slack and the mailbox, each answering for itself whether it is set up.
MeetingPrepSources meetingSources(OrvelApp::Parts& p) {
    auto calendar = p.sources->calendar;
    auto email = p.sources->email;
    auto slack = p.sources->slack;
    MeetingPrepSources s;
    s.events = [calendar](Instant from, Instant to, Instant now) { return calendar->events(from, to, now); };
    s.slackWaiting = [slack](Instant since, Instant now) {
        if (!slack->connection().isConnected()) return std::vector<SlackMessage>{};
        return slack->waitingOnYou(since, now);
    };
    s.emailConfigured = [email] { return email->isConfigured(); };
    s.emailWaiting = [email](Instant since, Instant now) {
        std::vector<MeetingPrepMail> out;
        for (const auto& w : email->messages(since, now)) out.push_back({w.id, w.from, w.subject, w.received});
        return out;
    };
    return s;
}

}  // namespace

void wireFocus(OrvelApp::Parts& p) {
    auto record = [services = p.services.get()](const OrvelEvent& event) { services->record(event); };

    // The focus block. Its journal entries go through the services object's
    // writer (the screens' window follows); its changes reach the
    // notifications side through `onFocusChanged` and the widget through
    // `runningFocus`.
    p.focusSessions = std::make_shared<FocusSessionModel>(
        record,
        [&p] {
            for (const auto& changed : p.onFocusChanged) changed();
            // The day's rebuild writes the widget's snapshot with the block.
            if (p.reloadBrief) p.reloadBrief();
        },
        p.scheduler, p.options.clock);
    p.areaState.push_back(p.focusSessions);
    p.runningFocus = [model = p.focusSessions.get(), clock = p.options.clock] {
        return model->running(clock->now());
    };

    // Focus music: no in-app backend on this build, so every saved link is
    // handed to the desktop's default handler.
    auto area = std::make_shared<FocusArea>();
    area->music = std::make_unique<FocusMusicModel>(p.options.settings, record, p.options.clock, p.executor);
    area->player = std::make_unique<FocusMusicPlayer>(nullptr, p.executor);
    area->today = std::make_unique<FocusToday>(FocusToday::Wiring{
        *p.focusSessions, *area->music, *area->player,
        [open = p.options.openLink](const std::string& link) {
            if (open) return open(link);
            return QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
        },
        [&p] { return p.workingHours ? p.workingHours() : WorkingHours::stated(); }, p.options.clock,
        p.options.calendar});
    p.areaState.push_back(area);

    auto* today = area->today.get();
    p.todaySlots.focusCard = [&p, today]() -> QWidget* {
        return new views::FocusCardView(*today, *p.briefModel, p.options.clock);
    };
    p.todaySlots.musicRow = [today]() -> QWidget* { return new views::FocusMusicRowView(*today); };
    // Meeting preparation: a pulse every 180 seconds, and a refresh with
    // every rebuild of the day.
    area->builder = std::make_shared<MeetingBuilderSlot>(MeetingPrepBuilder(meetingSources(p), p.options.calendar));
    area->meetings = std::make_unique<MeetingPrepModel>(
        [slot = area->builder](Instant now) { return slot->get()->next(now); }, record, p.executor, p.scheduler,
        p.options.clock);
    auto* meetings = area->meetings.get();
    p.onVaultOpened.push_back([&p, area](const OpenedVault& v) {
        auto next = *area->builder->get();
        next.attach(v.store->tasks(), v.store->memory());
        next.attach(v.store->people());
        area->builder->replace(std::move(next));
        area->ledger->attach(v.store->journal());
    });
    if (auto previous = p.rebuildDay) {
        p.rebuildDay = [previous, meetings, clock = p.options.clock](std::function<void()> finished) {
            auto remaining = std::make_shared<int>(2);
            auto one = [remaining, finished = std::move(finished)] {
                if (--*remaining == 0 && finished) finished();
            };
            previous(one);
            meetings->refresh(clock->now(), one);
        };
    }
    p.onSettled.push_back([meetings] { meetings->start(); });
    p.onStop.push_back({"the meeting preparation", [meetings] { meetings->stop(); }});
    p.todaySlots.meetingPrep = [&p, meetings]() -> QWidget* {
        return new views::MeetingPrepSlot(*meetings, *p.briefModel, p.options.calendar, [&p](const MeetingDossier& d) {
            p.navigator->go(OrvelSection::notes, OrvelFocus::meetingNotes(MeetingLink::to(d.event)));
        });
    };

    // The miss ledger reads the Vault's own journal, never the services
    // object; its one write, a level correction, goes through the writer.
    area->ledger = std::make_unique<MissLedgerModel>(record, p.executor);
    p.todaySlots.missLedgerFooter = [&p, ledger = area->ledger.get()]() -> QWidget* {
        return views::missLedgerFooter([&p, ledger] {
            auto* sheet = new views::MissLedgerView(*ledger, *p.briefModel, p.options.clock, p.options.calendar,
                                                    p.window ? static_cast<QWidget*>(p.window.get()) : nullptr);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->show();
        });
    };

    p.panes[SettingsFramePane::focus] = [music = area->music.get()](const SettingsFrameState&) -> QWidget* {
        return new views::FocusMusicSettingsPane(*music);
    };
}

}  // namespace orvel
