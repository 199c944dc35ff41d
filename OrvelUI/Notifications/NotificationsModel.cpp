/*
 * Decides, for a brief handed to consider(), what to announce, what to hold back and what to
 * journal, and keeps the permission, the policy and the session's record. A pass reads on the
 * executor, applies the results and decides on the screen thread, then returns to the executor if
 * there is something to send. The decisions travel as a list of steps, which finishSends turns
 * into state changes and one journal batch. Read stamps let the apply methods refuse an outdated
 * answer, and continuations check alive_ before they touch the model.
 */
#include "OrvelUI/Notifications/NotificationsModel.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/AuditDetails.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"

namespace orvel {

namespace {

std::string notificationsErrorText(const std::exception_ptr& error) {
    try {
        // Rethrowing a null exception_ptr is undefined, so null skips this and falls through to
        // the fixed sentence, as does an exception that is not a std::exception.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "No reason was given.";
}

// Builds the failures this model reports. They share one shape: degraded, tried once, with no
// retry promised.
OrvelFailure notificationsFailure(std::string summary, std::string detail, std::string recovery, Instant at) {
    return OrvelFailure{.id = FailureID::fresh(),
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::degraded,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::nullopt,
                        .occurredAt = at,
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

// Adds a plain "s" unless n is 1: 0 gives "0 things", 1 gives "1 thing" and 3 gives "3 things". It
// suits regular nouns alone.
std::string plural(std::size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// One thing a pass does after its decisions, in order: a withholding's
// sentence, or a notification to send.
struct NotificationsModel::Step {
    // A step is built with just one of withholding, notification and judgment set. finishSends
    // handles the first it finds and moves on, so a step carrying two would lose one.
    std::optional<std::string> withholding;
    std::optional<OrvelNotification> notification;
    // A held-back item's miss-ledger entry, journaled in its turn.
    std::optional<OrvelEvent> judgment{};
    // Filled off the screen thread when the notification is sent.
    std::optional<CapabilityAvailability> availability{};
    // False with no error means that the permission was missing at the moment of sending; false
    // with an error means that the attempt threw.
    bool accepted = false;
    std::exception_ptr error{};
};

// What a pass reads before it decides.
struct NotificationsModel::Read {
    // The executor job fills this and the continuation reads it afterwards, so the two do not
    // touch it at once. An empty optional means that the value was not asked for or could not be
    // read.
    std::optional<CapabilityAvailability> availability;
    ReadOrder::Stamp availabilityStamp = 0;
    std::optional<std::vector<Rule>> rules;
    std::exception_ptr rulesError;
    std::optional<std::vector<std::string>> ledgered;
    ReadOrder::Stamp rulesStamp = 0;
};

NotificationsModel::NotificationsModel(Wiring wiring)
    : wiring_(std::move(wiring)), systemFocus_([] {
          return FocusStatusReading::unknown("Orvel has not been wired to read your Focus on this build.");
      }) {}

// Without a clock this is the default Instant rather than the present time.
Instant NotificationsModel::clockNow() const { return wiring_.clock ? wiring_.clock->now() : Instant{}; }

void NotificationsModel::record(OrvelEvent event) {
    if (wiring_.recordEvent) wiring_.recordEvent(event);
}

void NotificationsModel::recordPass(std::vector<OrvelEvent> events) {
    if (events.empty()) return;
    if (!wiring_.recordEvents) {
        // Written one by one, the events report no outcome, so no ledger entry can be taken back
        // on this path.
        for (auto& event : events) record(std::move(event));
        return;
    }
    // The miss-ledger entries of a batch that was not written are decided
    // again on the next pass.
    std::vector<std::string> judged;
    // Collects the ids before the events are moved away below. Other events of the pass, such as
    // the entry for a sent notification, have no mark in ledgered_ to undo.
    for (const auto& event : events)
        if (event.audit && event.audit->action == MissLedger::auditAction && event.subject &&
            event.subject->kind == OrvelReference::Kind::briefItem)
            judged.push_back(event.subject->id);
    wiring_.recordEvents(std::move(events), [this, alive = alive_, judged = std::move(judged)](bool written) {
        if (!*alive || written) return;
        // Clearing the mark makes the insert into ledgered_ succeed again, which is what lets a
        // later pass produce the entry anew.
        for (const auto& id : judged) ledgered_.erase(id);
    });
}

void NotificationsModel::attach(std::shared_ptr<NotificationDelivering> delivery) {
    delivery_ = std::move(delivery);
    // Done before the new refresh begins, so that a late answer from the previous delivery does
    // not overwrite what the new one says.
    availabilityOrder_.dropBegun();
    mutate([&](NotificationsModelState& s) {
        s.isConnected = delivery_ != nullptr;
        ++s.revision;
    });
    // With a null delivery this returns at once, and the permission last read stays in the state.
    refreshAuthorization();
}

void NotificationsModel::attach(std::shared_ptr<RuleRepository> rules) {
    rules_ = std::move(rules);
    // The same order as for a delivery: reads begun on the old repository are dropped before the
    // new one is read.
    policyOrder_.dropBegun();
    mutate([](NotificationsModelState& s) { ++s.revision; });
    reloadPolicy();
}

void NotificationsModel::attach(std::shared_ptr<FocusBlocks> sessions) {
    sessions_ = std::move(sessions);
    mutate([](NotificationsModelState& s) { ++s.revision; });
}

void NotificationsModel::attach(SystemFocusReader systemFocus) {
    // An empty reader is ignored and the current one stays.
    if (systemFocus) systemFocus_ = std::move(systemFocus);
    mutate([](NotificationsModelState& s) { ++s.revision; });
}

void NotificationsModel::attach(LedgeredReader ledgered) {
    ledgeredReader_ = std::move(ledgered);
    // Makes the next pass read from the new ledger. Ids already in ledgered_ stay, and what is
    // read is added to them.
    ledgerRead_ = false;
}

// The running block is not part of the state, and quietSentence asks for it when called. Raising
// the revision publishes a change so that observers ask again.
void NotificationsModel::focusChanged() {
    mutate([](NotificationsModelState& s) { ++s.revision; });
}

std::string NotificationsModel::permissionSentence(const CapabilityAvailability& availability) {
    switch (availability.kind()) {
        case CapabilityAvailability::Case::needsPermission:
            return "Orvel has not asked yet, so it cannot interrupt you. Nothing is being sent, and nothing is being "
                   "queued up to send later.";
        case CapabilityAvailability::Case::denied:
            return "Orvel is not allowed to interrupt you. " + availability.denial()->recoveryAction();
        case CapabilityAvailability::Case::unsupported: return *availability.unsupportedReason();
        case CapabilityAvailability::Case::available: break;
    }
    return "Orvel may interrupt you.";
}

std::string NotificationsModel::withheldSentence(const CapabilityAvailability& availability, std::size_t count) {
    // With a denied permission, a count of 1 gives "Orvel has something to tell you and is not
    // allowed to." and a count of 3 gives "Orvel has 3 things to tell you and is not allowed to."
    const std::string start =
        "Orvel has " + (count == 1 ? std::string("something") : std::to_string(count) + " things") + " to tell you and ";
    switch (availability.kind()) {
        case CapabilityAvailability::Case::needsPermission:
            return start + "has not asked yet whether it may interrupt you.";
        case CapabilityAvailability::Case::denied: return start + "is not allowed to.";
        case CapabilityAvailability::Case::unsupported:
            // The reason's text is the only thing here that tells a service that cannot be reached
            // from a computer without notifications, so it is compared with the delivery's own
            // constant.
            if (*availability.unsupportedReason() == UserNotificationDelivery::unreachableText())
                return start + "cannot reach the desktop's notification service.";
            return start + "cannot send notifications on this computer.";
        case CapabilityAvailability::Case::available: break;
    }
    return start + "could not.";
}

std::string NotificationsModel::holdingSentence(const FocusSession& block) {
    // Ends in a space because quietSentence puts another sentence straight after it.
    return "You are holding time until " + block.endClock() +
           ", so Orvel is not interrupting you — and it has not changed anything else on this computer. ";
}

// Picks the most pressing account first: things that went unsaid, then what a running block holds
// back, then a missing permission, then the count of what was sent. A running block also puts its
// sentence in front of the first of these.
std::string NotificationsModel::quietSentence() const {
    std::string holding;
    if (sessions_)
        if (auto block = sessions_->running(clockNow())) holding = holdingSentence(*block);
    const auto& s = state();
    if (!s.withheld.empty())
        return holding + plural(s.withheld.size(), "thing") + " went unsaid. " + permissionSentence() +
               " Nothing was lost; all of it is on the brief.";
    // The sentence is non-empty only if sessions_ gave a block above, so the pointer is not null
    // here.
    if (!holding.empty()) return holding + sessions_->heldSentence();
    if (!s.availability.isAvailable()) return permissionSentence();
    if (s.sent.empty()) return "Nothing has needed to interrupt you since Orvel started.";
    return plural(s.sent.size(), "notification") + " since Orvel started.";
}

// Hands the failure over once; a second call gets nothing until another notification goes unsaid.
// A newer failure replaces one that was not taken.
std::optional<OrvelFailure> NotificationsModel::takePendingFailure() { return std::exchange(pendingFailure_, std::nullopt); }

// Calls done at once when there is no delivery, and otherwise after the answer has been applied or
// the read has failed. If the model is destroyed first, done is not called.
void NotificationsModel::refreshAuthorization(std::function<void()> done) {
    auto delivery = delivery_;
    if (!delivery) {
        if (done) done();
        return;
    }
    auto read = std::make_shared<Read>();
    wiring_.executor->run(
        [delivery, read, stamper = availabilityOrder_.stamper()] {
            // Taken inside the job just before the read, so the stamp reflects when the read ran
            // and not when it was queued.
            read->availabilityStamp = stamper();
            try {
                read->availability = delivery->authorization();
            } catch (...) {
                // Unreadable: the permission stays as shown.
            }
        },
        [this, alive = alive_, read, done = std::move(done)] {
            if (!*alive) return;
            if (read->availability) applyAvailability(*read->availability, read->availabilityStamp);
            if (done) done();
        });
}

void NotificationsModel::applyAvailability(const CapabilityAvailability& availability, ReadOrder::Stamp stamp) {
    // Several operations read the permission and may finish out of turn; an answer that is not
    // admitted leaves the state alone.
    if (!availabilityOrder_.admit(stamp)) return;
    mutate([&](NotificationsModelState& s) { s.availability = availability; });
}

// Takes the outcome of a rules read. Failed reads fall back to the stated policy rather than keep
// the last one, and say so in lastFailure. A good read clears lastFailure, including one left by
// an earlier delivery, while a delivery failure of the same pass is set later and so stays.
void NotificationsModel::applyPolicyRead(const std::optional<std::vector<Rule>>& rules,
                                         const std::exception_ptr& error, ReadOrder::Stamp stamp) {
    if (!policyOrder_.admit(stamp)) return;
    const auto now = clockNow();
    mutate([&](NotificationsModelState& s) {
        if (rules) {
            s.policy = DeliveryPolicy::resolved(*rules, Office::chiefOfStaff());
            s.lastFailure.reset();
        } else {
            s.policy = DeliveryPolicy::stated();
            s.lastFailure = notificationsFailure(
                "Orvel could not read your rules, so it is interrupting you by its stated default.",
                notificationsErrorText(error), "Reopen Orvel. Your rules are in the Vault and nothing has been lost.",
                now);
        }
    });
}

void NotificationsModel::reloadPolicy(std::function<void()> done) {
    auto rules = rules_;
    if (!rules) {
        if (done) done();
        return;
    }
    auto read = std::make_shared<Read>();
    wiring_.executor->run(
        [rules, read, stamper = policyOrder_.stamper()] {
            read->rulesStamp = stamper();
            try {
                read->rules = rules->rules(false);
            } catch (...) {
                // Keeps the exception so that its text can be shown from the continuation on the
                // screen thread.
                read->rulesError = std::current_exception();
            }
        },
        [this, alive = alive_, read, done = std::move(done)] {
            if (!*alive) return;
            applyPolicyRead(read->rules, read->rulesError, read->rulesStamp);
            if (done) done();
        });
}

// Asks for permission through the delivery and journals the answer as the owner's act. With no
// delivery it journals nothing and calls done at once.
void NotificationsModel::requestAccess(Instant now, std::function<void()> done) {
    auto delivery = delivery_;
    if (!delivery) {
        if (done) done();
        return;
    }
    // The answer is compared with the permission as it stood when the owner
    // was asked: a refresh landing meanwhile may already show the answer.
    const auto before = availability();
    auto read = std::make_shared<Read>();
    wiring_.executor->run(
        [delivery, read, stamper = availabilityOrder_.stamper()] {
            read->availabilityStamp = stamper();
            try {
                read->availability = delivery->requestAuthorization();
            } catch (...) {
                // No answer: the permission stays as shown and nothing is journaled.
            }
        },
        [this, alive = alive_, read, before, now, done = std::move(done)] {
            if (!*alive) return;
            const auto& answer = read->availability;
            if (answer) applyAvailability(*answer, read->availabilityStamp);
            // Journals a change alone: going from needsPermission to available is recorded as a
            // grant, while asking again when already available leaves no entry. This does not
            // depend on whether the stamp was admitted above.
            if (answer && !(*answer == before)) {
                const bool granted = answer->isAvailable();
                record(OrvelEvent{
                    .id = OrvelEventID::fresh(),
                    .kind = OrvelEventKind::userAction,
                    .summary = granted ? "Allowed Orvel to interrupt you. It announces the brief once a morning and "
                                         "surfaces " +
                                             policy().levels.sentence() +
                                             " items; it never puts what they say in the notification."
                                       : "Declined to let Orvel interrupt you. Nothing changes about what it gathers "
                                         "— only about whether it speaks up.",
                    .occurredAt = now,
                    .actor = OrvelActor::user(),
                    .office = std::nullopt,
                    .subject = std::nullopt,
                    .audit = AuditDetails{.action = granted ? "notifications.access.grant"
                                                            : "notifications.access.deny",
                                          .toolOrModel = std::string("User notifications"),
                                          .result = std::string(granted ? "granted" : "not granted")},
                    .failure = std::nullopt});
            }
            if (done) done();
        });
}

// Runs one pass over a brief: reads the permission, the ledger and the rules in a single job,
// applies them, then decides. The three reads fail separately, so one that throws does not keep
// the others from being used. Without a delivery there is no pass, and done is called at once.
void NotificationsModel::consider(const DailyBrief& brief, Instant now, const Calendar& calendar,
                                  std::function<void()> done) {
    auto delivery = delivery_;
    if (!delivery) {
        if (done) done();
        return;
    }
    auto rules = rules_;
    auto read = std::make_shared<Read>();
    // The ledger is read until one read succeeds. After that an empty reader is passed and
    // ledgered_ is relied on instead.
    auto ledgered = ledgerRead_ ? LedgeredReader() : ledgeredReader_;
    wiring_.executor->run(
        [delivery, rules, read, ledgered, now, availabilityStamper = availabilityOrder_.stamper(),
         rulesStamper = policyOrder_.stamper()] {
            read->availabilityStamp = availabilityStamper();
            try {
                read->availability = delivery->authorization();
            } catch (...) {
                // Unknown permission: the pane says nothing of it rather than
                // guess, and the rules below are read all the same.
            }
            if (ledgered) {
                try {
                    read->ledgered = ledgered(now);
                } catch (...) {
                }
            }
            if (!rules) return;
            read->rulesStamp = rulesStamper();
            try {
                read->rules = rules->rules(false);
            } catch (...) {
                read->rulesError = std::current_exception();
            }
        },
        [this, alive = alive_, read, rules, brief, now, calendar, done = std::move(done)]() mutable {
            // The brief and the calendar were captured by value, because the caller's references
            // may be gone by the time this runs.
            if (!*alive) return;
            if (read->ledgered) {
                // Added to the set rather than replacing it, so marks made by passes before the
                // first good read are kept.
                ledgered_.insert(read->ledgered->begin(), read->ledgered->end());
                ledgerRead_ = true;
            }
            if (read->availability) applyAvailability(*read->availability, read->availabilityStamp);
            // Checks the repository and not the result: both a missing repository and a failed
            // read leave read->rules empty, but only the failed read should be reported as one.
            if (rules) applyPolicyRead(read->rules, read->rulesError, read->rulesStamp);
            // Comes last because the decisions use the policy applied just above.
            decide(brief, now, calendar, std::move(done));
        });
}

void NotificationsModel::decide(const DailyBrief& brief, Instant now, const Calendar& calendar,
                                std::function<void()> done) {
    // One reading of the running block for the whole pass.
    const auto block = sessions_ ? sessions_->running(now) : std::nullopt;
    std::vector<Step> steps;
    // The brief goes first, so its step is sent and journaled ahead of those for single items.
    announceBrief(brief, now, calendar, block, steps);
    considerItems(brief, now, calendar, block, steps);

    const bool sends = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.notification.has_value(); });
    auto delivery = delivery_;
    // With nothing to send, the steps are finished right here without another trip to the
    // executor.
    if (!sends || !delivery) {
        finishSends(steps, now);
        if (done) done();
        return;
    }
    // Shared because the job writes each step's outcome into it and the continuation then reads
    // the same steps.
    auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
    wiring_.executor->run(
        [delivery, shared] {
            for (auto& step : *shared) {
                if (!step.notification) continue;
                try {
                    // Read again before each delivery, since the permission may have changed after
                    // the decision.
                    step.availability = delivery->authorization();
                    // Leaves accepted false and the availability filled in, which finishSends
                    // reads as something that went unsaid.
                    if (!step.availability->isAvailable()) continue;
                    delivery->deliver(*step.notification);
                    step.accepted = true;
                } catch (...) {
                    // Caught per step, so one failed delivery does not stop those after it.
                    step.error = std::current_exception();
                }
            }
        },
        [this, alive = alive_, shared, now, done = std::move(done)] {
            if (!*alive) return;
            finishSends(*shared, now);
            if (done) done();
        });
}

void NotificationsModel::announceBrief(const DailyBrief& brief, Instant now, const Calendar& calendar,
                                       const std::optional<FocusSession>& block, std::vector<Step>& steps) {
    const auto day = calendar.startOfDay(now);
    // The brief is announced at most once per calendar day. The day is marked only after the
    // policy lets the announcement through, so one held back at 06:00 for falling outside the
    // hours is tried again by a pass at 09:05.
    if (announcedOn_ == day) return;
    const auto decision = policy().decide(InterruptionLevel::important, now, block, calendar);
    if (!decision.isDelivered()) {
        steps.push_back(Step{.withholding = decision.sentence(), .notification = std::nullopt});
        return;
    }
    // Marked before anything is sent and even when there is nothing worth announcing, so neither a
    // failed delivery nor an empty morning brings the announcement back that day.
    announcedOn_ = day;
    if (auto notification = OrvelNotification::briefReady(brief, *decision.permission(), now, calendar))
        steps.push_back(Step{.withholding = std::nullopt, .notification = std::move(notification)});
    else
        steps.push_back(
            Step{.withholding = std::string(
                     "Nothing on today worth interrupting you about. The brief is there when you want it."),
                 .notification = std::nullopt});
}

// Decides on the items at a notifying level that earlier passes have not seen there. If the first
// pass saw a and the second finds a and b, only b is decided, and the third pass leaves both
// alone.
void NotificationsModel::considerItems(const DailyBrief& brief, Instant now, const Calendar& calendar,
                                       const std::optional<FocusSession>& block, std::vector<Step>& steps) {
    const auto levels = policy().levels;
    std::vector<const BriefItem*> admitted;
    std::set<std::string> fresh;
    for (const auto& item : brief.items)
        if (levels.admits(item.effectiveLevel())) {
            admitted.push_back(&item);
            fresh.insert(item.id.rawValue);
        }
    // Runs before the early return below, so items under the bar are journaled from the first pass
    // on.
    ledgerBelowTheBar(brief, now, steps);
    if (!seen_) {
        // The model's first pass: what stands at a notifying level now
        // counts as already known, and nothing is decided.
        seen_ = std::move(fresh);
        return;
    }
    // Copied before the new ids go in; otherwise the items of this pass would look known already.
    const auto known = *seen_;
    // Items are remembered whatever the decision turns out to be, so one held back now is not
    // raised by a later pass. An item that was below the bar is not in fresh, and it still gets
    // its decision if its level rises.
    seen_->insert(fresh.begin(), fresh.end());
    for (const auto* item : admitted) {
        if (known.contains(item->id.rawValue)) continue;
        const auto level = item->effectiveLevel();
        const auto decision = policy().decide(level, now, block, calendar);
        if (decision.isDelivered()) {
            steps.push_back(Step{.withholding = std::nullopt,
                                 .notification = OrvelNotification::interruption(*item, *decision.permission(), now)});
            continue;
        }
        // The sentence for the pane and the ledger entry for the journal are separate steps,
        // because a step carries one thing.
        steps.push_back(Step{.withholding = decision.sentence(), .notification = std::nullopt});
        const auto withholding = *decision.withholding();
        using W = DeliveryDecision::Withholding::Case;
        if (withholding.kind() == W::outsideHours) {
            // The insert reports true the first time an id goes in, which gives an item one ledger
            // entry across passes and causes.
            if (ledgered_.insert(item->id.rawValue).second)
                steps.push_back(judgment(*item, MissLedger::Judgment::Cause::outsideHours(), now));
        } else if (withholding.kind() == W::duringFocusSession) {
            if (ledgered_.insert(item->id.rawValue).second)
                steps.push_back(judgment(*item, MissLedger::Judgment::Cause::duringFocusSession(), now));
            // Outside the ledger check on purpose: the block counts what it held back even if the
            // item already has an entry.
            if (sessions_) sessions_->noteWithheld(level, now);
        }
    }
}

// Journals items whose level the policy does not admit. With critical and important admitted, a
// routine item gets one entry, and an archive item gets none because archive is not meant to
// interrupt at all.
void NotificationsModel::ledgerBelowTheBar(const DailyBrief& brief, Instant now, std::vector<Step>& steps) {
    const auto levels = policy().levels;
    for (const auto& item : brief.items) {
        const auto level = item.effectiveLevel();
        if (level == InterruptionLevel::archive || levels.admits(level)) continue;
        if (ledgered_.insert(item.id.rawValue).second)
            steps.push_back(judgment(item, MissLedger::Judgment::Cause::belowTheBar(level), now));
    }
}

// Builds the step for a miss-ledger entry. The subject must be a brief item carrying the item's
// id, since recordPass uses both to find which marks to clear when the batch is not written.
NotificationsModel::Step NotificationsModel::judgment(const BriefItem& item, const MissLedger::Judgment::Cause& cause,
                                                      Instant now) {
    auto audit = MissLedger::auditDetails(cause);
    Step step{.withholding = std::nullopt, .notification = std::nullopt};
    step.judgment = OrvelEvent{.id = OrvelEventID::fresh(),
                               .kind = OrvelEventKind::system,
                               .summary = item.headline,
                               .occurredAt = now,
                               .actor = OrvelActor::system(),
                               .office = std::nullopt,
                               .subject = OrvelReference(OrvelReference::Kind::briefItem, item.id.rawValue, item.headline),
                               .audit = std::move(audit),
                               .failure = std::nullopt};
    return step;
}

// Turns the steps into state and journal entries, in order, on the screen thread. Order matters
// for lastWithholding: a sentence followed by a successful send ends up cleared, while the reverse
// leaves it showing.
void NotificationsModel::finishSends(const std::vector<Step>& steps, Instant now) {
    // What the pass journals, in step order, written as one batch at the end.
    std::vector<OrvelEvent> journaled;
    // Hides the member of the same name, so the calls below add to the batch and do not write at
    // once.
    auto record = [&journaled](OrvelEvent event) { journaled.push_back(std::move(event)); };
    for (const auto& step : steps) {
        if (step.judgment) {
            record(*step.judgment);
            continue;
        }
        if (step.withholding) {
            // Several withholdings in one pass overwrite each other, and the last one stays.
            mutate([&](NotificationsModelState& s) { s.lastWithholding = *step.withholding; });
            continue;
        }
        if (!step.notification) continue;
        const auto& notification = *step.notification;
        // Applied before the outcome is looked at, because the sentences built below describe the
        // permission found at the time of sending.
        if (step.availability) mutate([&](NotificationsModelState& s) { s.availability = *step.availability; });
        // Checked before accepted, which is false after an error too. A delivery that threw is
        // reported as a failure and is neither counted as withheld nor journaled.
        if (step.error) {
            mutate([&](NotificationsModelState& s) {
                s.lastFailure = notificationsFailure(
                    "Orvel could not deliver a notification.", notificationsErrorText(step.error),
                    "Everything it would have said is on your brief. Check Settings › Notifications.", now);
            });
            continue;
        }
        if (!step.accepted) {
            // Added before the count is taken, so the failure's sentence includes this
            // notification: the third one to go unsaid reads "3 things".
            mutate([&](NotificationsModelState& s) { s.withheld.push_back(notification); });
            const auto sentence = permissionSentence();
            record(OrvelEvent{.id = OrvelEventID::fresh(),
                              .kind = OrvelEventKind::system,
                              .summary = "Orvel had something to tell you and could not: " + sentence,
                              .occurredAt = now,
                              .actor = OrvelActor::system(),
                              .office = std::nullopt,
                              .subject = notification.reference,
                              .audit = AuditDetails{.action = "notification.withheld",
                                                    .toolOrModel = std::string("User notifications"),
                                                    .result = std::string("no permission")},
                              .failure = std::nullopt});
            const auto count = withheld().size();
            // Set anew for each unsaid notification, so a pass with several leaves one pending
            // failure with the latest count.
            pendingFailure_ = notificationsFailure(withheldSentence(availability(), count), sentence, "Settings › Notifications. Everything is still on your brief in the meantime.", now);
            continue;
        }
        mutate([&](NotificationsModelState& s) {
            s.sent.push_back(notification);
            s.lastWithholding.reset();
        });
        record(notification.journalEntry());
        // The notification was sent, but with the system's focus on it may have gone unnoticed, so
        // a ledger entry follows the ordinary one. Its summary gives the level and not the
        // headline.
        if (systemFocus_ && systemFocus_().isOn()) {
            const auto level = notification.level();
            std::string name = displayName(level);
            // tolower is undefined for negative values other than EOF, and a plain char can be
            // negative, hence the cast to unsigned char first.
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            record(OrvelEvent{.id = OrvelEventID::fresh(),
                              .kind = OrvelEventKind::system,
                              .summary = "Something at " + name + " level",
                              .occurredAt = now,
                              .actor = OrvelActor::system(),
                              .office = std::nullopt,
                              .subject = notification.reference,
                              .audit = MissLedger::auditDetails(level),
                              .failure = std::nullopt});
        }
    }
    // An empty batch is dropped there, so a pass with nothing to journal writes nothing.
    recordPass(std::move(journaled));
}

}  // namespace orvel
