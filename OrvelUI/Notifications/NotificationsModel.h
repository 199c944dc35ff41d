#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/DeliveryPolicy.h"
#include "OrvelCore/Interruptions/FocusStatusReading.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Interruptions/NotificationDelivering.h"
#include "OrvelCore/Interruptions/OrvelNotification.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Notifications/FocusBlocks.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

struct NotificationsModelState {
    CapabilityAvailability availability =
        CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications);
    DeliveryPolicy policy = DeliveryPolicy::stated();
    std::vector<OrvelNotification> sent{};      // accepted by the desktop, oldest first
    std::vector<OrvelNotification> withheld{};  // not shown for want of permission, oldest first
    std::optional<std::string> lastWithholding{};
    std::optional<OrvelFailure> lastFailure{};
    bool isConnected = false;  // a delivery service is attached
    // Moves on every attachment and every change of the focus blocks, so
    // that the screens hear of them.
    int revision = 0;

    friend bool operator==(const NotificationsModelState&, const NotificationsModelState&) = default;
};

// The one place that decides whether to interrupt the owner. Each pass over
// a fresh brief refreshes the permission, re-reads the rules into a
// delivery policy, announces the brief once a day and raises one
// notification for each item newly standing at a level the rules let
// through, unless the working hours or a focus block hold it back. Items
// held back below the bar, outside the hours or during a focus block are
// journaled once each for the miss ledger ("orvel.withheld"); so are
// notifications that could not be shown, and every delivery. Nothing an
// item says goes into a notification. Lives on the screen thread; the
// delivery service and the rule store are called through the executor.
class NotificationsModel final : public Observable<NotificationsModelState> {
public:
    struct Wiring {
        std::function<void(const OrvelEvent&)> recordEvent{};
        std::shared_ptr<Executor> executor{};
        std::shared_ptr<const Clock> clock{};  // the time of a read's failure and of the quiet sentence
        // Where set, a pass's journal entries go as one batch in place of
        // `recordEvent`; `landed` is called on the screen thread with whether
        // the batch was written.
        std::function<void(std::vector<OrvelEvent> events, std::function<void(bool written)> landed)>
            recordEvents{};
    };
    using SystemFocusReader = std::function<FocusStatusReading()>;
    // The brief items already journaled as held back on the day of `now`;
    // runs off the screen thread.
    using LedgeredReader = std::function<std::vector<std::string>(Instant now)>;

    explicit NotificationsModel(Wiring wiring);
    ~NotificationsModel() { *alive_ = false; }

    // ---- attachments (the host, when the parts exist) ----
    // Refreshes the permission.
    void attach(std::shared_ptr<NotificationDelivering> delivery);
    // Reloads the policy.
    void attach(std::shared_ptr<RuleRepository> rules);
    void attach(std::shared_ptr<FocusBlocks> sessions);
    void attach(SystemFocusReader systemFocus);
    // What an earlier run of the app already put in the miss ledger today:
    // read before the next pass decides, so no item is journaled twice a
    // day across restarts. A read that fails is tried again next pass.
    void attach(LedgeredReader ledgered);
    // A focus block started or ended: the quiet sentence may read otherwise.
    void focusChanged();

    // ---- read by the screens, the setup reading and the focus blocks ----
    bool isConnected() const { return state().isConnected; }
    const CapabilityAvailability& availability() const { return state().availability; }
    const DeliveryPolicy& policy() const { return state().policy; }
    // The hours focus blocks are judged against.
    const WorkingHours& workingHours() const { return state().policy.hours; }
    const std::vector<OrvelNotification>& sent() const { return state().sent; }
    const std::vector<OrvelNotification>& withheld() const { return state().withheld; }
    const std::optional<std::string>& lastWithholding() const { return state().lastWithholding; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    // One sentence on the permission (the setup reading quotes it).
    std::string permissionSentence() const { return permissionSentence(availability()); }
    static std::string permissionSentence(const CapabilityAvailability& availability);
    // The headline of the warning Today shows for `count` notices held back,
    // naming the same reason as permissionSentence, which is its detail.
    static std::string withheldSentence(const CapabilityAvailability& availability, std::size_t count);
    // A short account of the session's quiet, as of the clock's now.
    std::string quietSentence() const;
    // "You are holding time until …, so Orvel is not interrupting you — …"
    static std::string holdingSentence(const FocusSession& block);

    // ---- operations; `done` hears on the screen thread when each is over ----
    void refreshAuthorization(std::function<void()> done = nullptr);
    void reloadPolicy(std::function<void()> done = nullptr);
    // Asks the owner and journals a change of answer.
    void requestAccess(Instant now, std::function<void()> done = nullptr);
    // One pass over a fresh brief. Item identifiers must stay the same across
    // rebuilds of one day for each item to be decided once.
    void consider(const DailyBrief& brief, Instant now, const Calendar& calendar, std::function<void()> done = nullptr);
    // The failure waiting for the host, handed out once.
    std::optional<OrvelFailure> takePendingFailure();

private:
    struct Step;
    struct Read;
    // Each shows a read unless one that began later is shown.
    void applyPolicyRead(const std::optional<std::vector<Rule>>& rules, const std::exception_ptr& error,
                         ReadOrder::Stamp stamp);
    void applyAvailability(const CapabilityAvailability& availability, ReadOrder::Stamp stamp);
    void decide(const DailyBrief& brief, Instant now, const Calendar& calendar, std::function<void()> done);
    void announceBrief(const DailyBrief& brief, Instant now, const Calendar& calendar,
                       const std::optional<FocusSession>& block, std::vector<Step>& steps);
    void considerItems(const DailyBrief& brief, Instant now, const Calendar& calendar,
                       const std::optional<FocusSession>& block, std::vector<Step>& steps);
    void ledgerBelowTheBar(const DailyBrief& brief, Instant now, std::vector<Step>& steps);
    // The held-back item's journal entry, written in step order.
    static Step judgment(const BriefItem& item, const MissLedger::Judgment::Cause& cause, Instant now);
    void finishSends(const std::vector<Step>& steps, Instant now);
    void record(OrvelEvent event);
    // A pass's entries, as one batch where the wiring takes batches.
    void recordPass(std::vector<OrvelEvent> events);
    Instant clockNow() const;

    Wiring wiring_;
    std::shared_ptr<NotificationDelivering> delivery_;
    std::shared_ptr<RuleRepository> rules_;
    std::shared_ptr<FocusBlocks> sessions_;
    SystemFocusReader systemFocus_;
    LedgeredReader ledgeredReader_;
    bool ledgerRead_ = false;
    std::optional<Instant> announcedOn_;
    std::optional<std::set<std::string>> seen_;
    std::set<std::string> ledgered_;
    std::optional<OrvelFailure> pendingFailure_;
    ReadOrder availabilityOrder_;  // of the reads and requests of the permission
    ReadOrder policyOrder_;        // of the reads of the rules
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
