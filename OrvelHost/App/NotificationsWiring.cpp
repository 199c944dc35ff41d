// What may interrupt the owner: the notifications model judges every fresh
// brief, the rules model writes the owner's rules, and their two settings
// panes. Notifications go to the desktop's notification service once the
// owner has said yes in Settings › Notifications.

#include "OrvelConnectors/Notifications/ConsentedNotificationCenter.h"
#include "OrvelConnectors/Notifications/FreedesktopNotificationCenter.h"
#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Notifications/FocusSessionBlocks.h"
#include "OrvelUI/Notifications/NotificationsModel.h"
#include "OrvelUI/Notifications/RulesModel.h"
#include "OrvelUI/Notifications/Views/NotificationSettingsPane.h"
#include "OrvelUI/Notifications/Views/RulesSettingsPane.h"

namespace orvel {

namespace {

// The focus blocks as the Focus area's `runningFocus` hook shows them, where
// the Focus area has not handed over its model.
class HookedFocusBlocks final : public FocusBlocks {
public:
    explicit HookedFocusBlocks(OrvelApp::Parts& parts) : parts_(parts) {}

    std::optional<FocusSession> running(Instant at) const override {
        if (!parts_.runningFocus) return std::nullopt;
        auto block = parts_.runningFocus();
        if (block && block->isRunning(at) && block->startedAt() <= at) return block;
        return std::nullopt;
    }
    void noteWithheld(InterruptionLevel, Instant) override {}
    std::string heldSentence() const override { return "Nothing has needed to interrupt you yet."; }

private:
    OrvelApp::Parts& parts_;
};

}  // namespace

void wireNotifications(OrvelApp::Parts& p) {
    auto record = [services = p.services.get()](const OrvelEvent& e) { services->record(e); };
    // A pass's decisions go to the journal as one batch: one transaction and
    // one read of the window however many items the brief holds.
    auto notifications = std::make_shared<NotificationsModel>(NotificationsModel::Wiring{
        .recordEvent = record,
        .executor = p.executor,
        .clock = p.options.clock,
        .recordEvents =
            [services = p.services.get()](std::vector<OrvelEvent> events, std::function<void(bool)> landed) {
                services->recordAll(std::move(events), std::move(landed));
            }});
    // A rule written on screen governs the next pass and the next brief.
    auto rules = std::make_shared<RulesModel>(RulesModel::Wiring{
        .recordEvent = record,
        .onChange =
            [&p, weak = std::weak_ptr<NotificationsModel>(notifications)] {
                if (auto model = weak.lock()) model->reloadPolicy();
                if (p.reloadBrief) p.reloadBrief();
            },
        .executor = p.executor,
        .now = [clock = p.options.clock] { return clock->now(); }});
    p.notificationsModel = notifications;
    p.rulesModel = rules;
    p.areaState.push_back(notifications);
    p.areaState.push_back(rules);
    p.workingHours = [notifications] { return notifications->workingHours(); };
    p.onFocusChanged.push_back([weak = std::weak_ptr<NotificationsModel>(notifications)] {
        if (auto model = weak.lock()) model->focusChanged();
    });

    p.onVaultOpened.push_back([&p, notifications, rules](const OpenedVault& v) {
        auto center = std::make_shared<ConsentedNotificationCenter>(std::make_shared<FreedesktopNotificationCenter>(),
                                                                    p.options.settings);
        notifications->attach(std::make_shared<UserNotificationDelivery>(center));
        notifications->attach(v.store->rules());
        if (p.focusSessions)
            notifications->attach(std::make_shared<FocusSessionBlocks>(p.focusSessions));
        else
            notifications->attach(std::make_shared<HookedFocusBlocks>(p));
        notifications->attach(NotificationsModel::SystemFocusReader([] { return FocusStatusReading::current(); }));
        // The miss ledger's entries of today, so a restart journals none again.
        notifications->attach(NotificationsModel::LedgeredReader(
            [journal = v.store->journal(), calendar = p.options.calendar](Instant now) {
                std::vector<std::string> ids;
                for (const auto& e : journal->events(std::set<OrvelEventKind>{OrvelEventKind::system}, std::nullopt,
                                                     calendar.startOfDay(now), JournalRepository::unlimited))
                    if (e.audit && e.audit->action == MissLedger::auditAction && e.subject &&
                        e.subject->kind == OrvelReference::Kind::briefItem)
                        ids.push_back(e.subject->id);
                return ids;
            }));
        rules->attach(v.store->rules());
    });

    // Every fresh brief is judged once it is built, and so is the brief the
    // owner has just reclassified on screen (a promoted item may now stand
    // at a level that interrupts); a notice that could not be shown for want
    // of permission is said in the window.
    auto judge = [&p, weak = std::weak_ptr<NotificationsModel>(notifications)](const DailyBrief& brief) {
        auto model = weak.lock();
        if (!model || *p.stopping) return;
        model->consider(brief, p.options.clock->now(), p.options.calendar, [&p, weak] {
            auto model = weak.lock();
            if (!model || *p.stopping) return;
            if (auto failure = model->takePendingFailure()) p.services->present(*failure);
        });
    };
    p.afterRebuild.push_back([&p, judge] {
        if (p.briefModel && p.briefModel->state().hasLoaded)
            judge(p.briefModel->brief());
        else if (p.currentBrief)
            if (auto brief = p.currentBrief()) judge(*brief);
    });
    if (p.briefModel) {
        auto levels = [](const DailyBrief& brief) {
            std::vector<std::pair<std::string, InterruptionLevel>> out;
            for (const auto& item : brief.items) out.emplace_back(item.id.rawValue, item.effectiveLevel());
            return out;
        };
        auto last = std::make_shared<std::vector<std::pair<std::string, InterruptionLevel>>>();
        auto subscription = std::make_shared<Subscription>(
            p.briefModel->subscribe([&p, judge, levels, last](const BriefModelState& s) {
                if (!s.hasLoaded || (p.refresh && p.refresh->isRefreshing())) return;
                auto now = levels(s.brief);
                if (now == *last) return;
                *last = std::move(now);
                judge(s.brief);
            }));
        p.areaState.push_back(subscription);
    }

    p.panes[SettingsFramePane::notifications] = [&p, notifications, rules](const SettingsFrameState&) -> QWidget* {
        return new views::NotificationSettingsPane(*notifications, *rules, p.options.clock);
    };
    p.panes[SettingsFramePane::rules] = [&p, rules](const SettingsFrameState&) -> QWidget* {
        return new views::RulesSettingsPane(*rules, p.options.clock);
    };
}

}  // namespace orvel
