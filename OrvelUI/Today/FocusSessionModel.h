#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct FocusSessionState {
    std::optional<FocusSession> session;     // the current block; cleared when it ends
    std::optional<FocusSession> lastEnded;   // the most recent ended block, with its end time
    std::vector<InterruptionLevel> lastHeldBack;  // held back during `lastEnded`, in arrival order
    std::vector<InterruptionLevel> heldBack;      // held back during the current block
    std::optional<std::string> rejection;    // why the last start was refused

    friend bool operator==(const FocusSessionState&, const FocusSessionState&) = default;
};

// The owner's focus block: at most one at a time, in memory only. It counts
// the interruptions the notifications side withheld because of it, settles
// itself at its planned end through the scheduler, and journals its start
// and end through `recordEvent`. It touches nothing outside Orvel.
//
// The block's expiry is one scheduler timer. A timer that fires late (the
// machine slept) still stamps the block with its planned end; one that fires
// before the wall clock has reached the end is set again for the rest.
//
// Lives on the screen thread; every call comes from it.
class FocusSessionModel final : public Observable<FocusSessionState> {
public:
    // Writes one journal entry; must not call back into the model.
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    // After every successful start and every end, once the entry is written.
    using OnChange = std::function<void()>;

    FocusSessionModel(RecordEvent recordEvent, OnChange onChange, std::shared_ptr<Scheduler> scheduler,
                      std::shared_ptr<const Clock> clock);
    ~FocusSessionModel();
    FocusSessionModel(const FocusSessionModel&) = delete;
    FocusSessionModel& operator=(const FocusSessionModel&) = delete;

    const std::optional<FocusSession>& session() const { return state().session; }
    const std::optional<FocusSession>& lastEnded() const { return state().lastEnded; }
    const std::vector<InterruptionLevel>& lastHeldBack() const { return state().lastHeldBack; }
    const std::vector<InterruptionLevel>& heldBack() const { return state().heldBack; }
    const std::optional<std::string>& rejection() const { return state().rejection; }

    // The current block when it runs at that date (not ended, before its
    // planned end), else none.
    std::optional<FocusSession> running(Instant at) const;
    // Whether a block runs at the clock's time.
    bool isHolding() const;
    // What has been held back so far in the current block.
    std::string heldSentence() const;

    // Starts a block; false when refused (the reason is in `rejection`).
    // A block whose planned end has passed but that has not yet been
    // settled is settled first (journaled as run to the end).
    bool start(int minutes, std::optional<std::string> intention, FocusSession::Origin origin,
               const WorkingHours& hours, Instant now, const Calendar& calendar);
    // Ends the running block at `now`; false when none runs at `now`.
    bool endEarly(Instant now);
    // Ends a block whose planned end has passed, stamped with that end.
    void settle(Instant now);
    // Counts one withheld interruption when a block runs at that date.
    void noteWithheld(InterruptionLevel level, Instant at);
    void dismissRejection();

    // Timers pending (tests look at it).
    bool hasPendingExpiry() const { return expiry_ != nullptr; }

    // "3 interruptions held back (1 important, 2 routine). They are on your
    // brief, and they will not arrive in a rush when this ends."
    static std::string heldSentence(const std::vector<InterruptionLevel>& heldBack);

private:
    void scheduleExpiry(const FocusSession& block, Instant now);
    void cancelExpiry();
    void finish(const FocusSession& block, Instant at);

    RecordEvent recordEvent_;
    OnChange onChange_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<ScheduledAction> expiry_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
