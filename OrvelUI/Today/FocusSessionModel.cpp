/*
 * Runs one focus block at a time, from start() through its timer to its journal entry. start()
 * refuses a second block, stores the new one and schedules its expiry; noteWithheld() gathers what
 * is held back meanwhile. The timer leads to settle(), and both that and endEarly() close the
 * block in finish(), which moves it and its held-back list into the "last" fields. A block can
 * stay in the state past its planned end until its timer runs, so callers ask running() rather
 * than testing whether a session is stored.
 */
#include "OrvelUI/Today/FocusSessionModel.h"

#include <algorithm>
#include <utility>

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

FocusSessionModel::FocusSessionModel(RecordEvent recordEvent, OnChange onChange, std::shared_ptr<Scheduler> scheduler,
                                     std::shared_ptr<const Clock> clock)
    : recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      scheduler_(std::move(scheduler)),
      clock_(std::move(clock)) {}

// The flag falls before the timer is cancelled, so a callback that still arrives finds it false
// and leaves the model alone.
FocusSessionModel::~FocusSessionModel() {
    *alive_ = false;
    cancelExpiry();
}

std::optional<FocusSession> FocusSessionModel::running(Instant at) const {
    const auto& s = state().session;
    if (s && s->isRunning(at)) return s;
    return std::nullopt;
}

bool FocusSessionModel::isHolding() const { return running(clock_->now()).has_value(); }

std::string FocusSessionModel::heldSentence() const { return heldSentence(state().heldBack); }

std::string FocusSessionModel::heldSentence(const std::vector<InterruptionLevel>& heldBack) {
    if (heldBack.empty()) return "Nothing has needed to interrupt you yet.";
    const auto n = heldBack.size();
    const bool one = n == 1;
    return std::to_string(n) + " interruption" + (one ? "" : "s") + " held back (" +
           FocusSession::levelPhrase(heldBack) + "). " + (one ? "It is" : "They are") + " on your brief, and " +
           (one ? "it" : "they") + " will not arrive in a rush when this ends.";
}

bool FocusSessionModel::start(int minutes, std::optional<std::string> intention, FocusSession::Origin origin,
                              const WorkingHours& hours, Instant now, const Calendar& calendar) {
    // An earlier refusal is dropped first, so after a successful start no old sentence is left on
    // the card.
    mutate([](FocusSessionState& s) { s.rejection.reset(); });

    if (auto current = running(now)) {
        auto sentence = "You are already holding time until " + current->endClock() +
                        ". End that one first \u2014 two blocks is two answers to how long you have got.";
        mutate([&](FocusSessionState& s) { s.rejection = std::move(sentence); });
        return false;
    }

    // Filled just when the block starts outside working hours; empty means it starts within them.
    std::optional<WorkingHours> outside;
    if (!hours.contains(now, calendar)) outside = hours;

    auto block = FocusSession::make(Uuid::random().uuidString(), minutes, std::move(intention), origin, now,
                                    std::move(outside));
    // This refusal comes before a lapsed block is settled and before the session is replaced, so a
    // bad length changes nothing but the rejection.
    if (!block) {
        mutate([](FocusSessionState& s) { s.rejection = "A block needs a length. Pick one of the times above."; });
        return false;
    }

    // A block past its planned end whose timer has not run yet is settled
    // first, so its end entry and its held-back count are not lost.
    if (auto lapsed = state().session) finish(*lapsed, lapsed->plannedEnd());

    mutate([&](FocusSessionState& s) {
        s.session = *block;
        s.heldBack.clear();
    });
    // Scheduled after the session is stored, because the timer's callback compares its block's id
    // with the stored one.
    scheduleExpiry(*block, now);
    if (recordEvent_) recordEvent_(block->startEntry());
    if (onChange_) onChange_();
    return true;
}

// A block already past its end is not running, so this returns false and leaves it to be settled
// at its planned end rather than at now.
bool FocusSessionModel::endEarly(Instant now) {
    auto current = running(now);
    if (!current) return false;
    finish(*current, now);
    return true;
}

void FocusSessionModel::settle(Instant now) {
    const auto& s = state().session;
    if (!s) return;
    if (s->isRunning(now)) {
        // Woken before the end by the wall clock: wait for the rest.
        scheduleExpiry(*s, now);
        return;
    }
    // A copy is needed: finish() resets the stored session, which s refers to. The planned end is
    // passed instead of now, so a 10:00 to 10:25 block settled at 10:40 is still recorded as
    // ending at 10:25.
    auto block = *s;
    finish(block, block.plannedEnd());
}

void FocusSessionModel::noteWithheld(InterruptionLevel level, Instant at) {
    if (!running(at)) return;
    mutate([&](FocusSessionState& s) { s.heldBack.push_back(level); });
}

void FocusSessionModel::dismissRejection() {
    mutate([](FocusSessionState& s) { s.rejection.reset(); });
}

// Replaces any pending timer, so one at most is waiting. Without a scheduler none is set, and a
// lapsed block waits for settle() or the next start().
void FocusSessionModel::scheduleExpiry(const FocusSession& block, Instant now) {
    cancelExpiry();
    if (!scheduler_) return;
    std::weak_ptr<bool> alive = alive_;
    auto id = block.id();
    // The delay is clamped at zero for an end that has already passed. The id keeps a late
    // callback from settling a newer block.
    expiry_ = scheduler_->after(std::max(0.0, block.plannedEnd() - now), [this, alive, id] {
        auto token = alive.lock();
        if (!token || !*token) return;
        // The handle is dropped first, since this timer has fired and finish() would otherwise
        // cancel it.
        expiry_.reset();
        if (!state().session || state().session->id() != id) return;
        settle(clock_ ? clock_->now() : state().session->plannedEnd());
    });
}

void FocusSessionModel::cancelExpiry() {
    // The field is emptied before cancel() is called, so the same handle is not cancelled twice.
    if (auto pending = std::exchange(expiry_, nullptr)) pending->cancel();
}

void FocusSessionModel::finish(const FocusSession& block, Instant at) {
    cancelExpiry();
    auto ended = block.ended(at);
    if (!ended) return;
    std::vector<InterruptionLevel> held;
    mutate([&](FocusSessionState& s) {
        s.session.reset();
        s.lastEnded = *ended;
        // The list is moved to the "last" field, then copied out for the end entry. State changes
        // come before the journal and onChange_, so both run with the block already ended.
        s.lastHeldBack = std::move(s.heldBack);
        s.heldBack.clear();
        held = s.lastHeldBack;
    });
    if (auto entry = ended->endEntry(held); entry && recordEvent_) recordEvent_(*entry);
    if (onChange_) onChange_();
}

}  // namespace orvel
