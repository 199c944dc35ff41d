#pragma once

#include <mutex>
#include <set>
#include <vector>

#include "OrvelCore/Interruptions/NotificationDelivering.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Notifications/FocusBlocks.h"
#include "Support/InMemoryRules.h"

namespace orvel::testing {

// A rule store that fails on the operations the test names.
class FlakyRules final : public RuleRepository {
public:
    bool failRead = false;
    bool failSave = false;
    std::set<std::string> failRetire;  // rule statements whose retirement fails
    InMemoryRules inner;
    int reads = 0;

    std::vector<Rule> rules(bool includingRetired) const override {
        // The interface makes this method const, so the cast is needed to count; it is valid as
        // long as the object itself is not declared const. Counting comes before the throw, so
        // failed reads are included.
        const_cast<FlakyRules*>(this)->reads++;
        if (failRead) throw OrvelError("The rule table is locked.");
        return inner.rules(includingRetired);
    }
    std::optional<Rule> rule(const RuleID& id) const override { return inner.rule(id); }
    void save(const Rule& rule) override {
        if (failSave) throw OrvelError("The disk is full.");
        inner.save(rule);
    }
    void retire(const RuleID& id, Instant at) override {
        // Failures are chosen by statement, so the rule is looked up first. An id with no rule
        // behind it goes on to the inner store.
        if (auto r = inner.rule(id); r && failRetire.contains(r->statement)) throw OrvelError("The disk is full.");
        inner.retire(id, at);
    }
};

// A delivery whose permission the test sets, recording what it shows.
class FakeDelivery final : public NotificationDelivering {
public:
    CapabilityAvailability authorization() const override {
        std::lock_guard lock(mutex_);
        return state;
    }
    CapabilityAvailability requestAuthorization() override {
        std::lock_guard lock(mutex_);
        // The answer becomes the current state, so later authorization() calls agree with it.
        state = afterRequest;
        return state;
    }
    void deliver(const OrvelNotification& notification) override {
        std::lock_guard lock(mutex_);
        // Only refuse stops a delivery here; the permission in state is not consulted. An empty
        // delivered list under a denied state therefore shows that the caller held back by itself.
        if (refuse) throw OrvelError("The notification service is gone.");
        delivered.push_back(notification);
    }
    std::vector<std::string> deliveredIds() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& n : delivered) out.push_back(n.id);
        return out;
    }

    // Mutable because the const methods lock it too. Tests reach the fields below without it, so
    // they do so between executor runs.
    mutable std::mutex mutex_;
    CapabilityAvailability state = CapabilityAvailability::available();
    CapabilityAvailability afterRequest = CapabilityAvailability::available();
    bool refuse = false;
    std::vector<OrvelNotification> delivered;
};

// A focus model with one block the test sets.
class FakeFocusBlocks final : public FocusBlocks {
public:
    std::optional<FocusSession> block;
    std::vector<InterruptionLevel> noted;

    std::optional<FocusSession> running(Instant at) const override {
        // Both ends are tested: a session that starts after the given instant does not count as
        // running.
        if (block && block->isRunning(at) && at >= block->startedAt()) return block;
        return std::nullopt;
    }
    void noteWithheld(InterruptionLevel level, Instant at) override {
        // A level is noted only while the block runs at that instant, so noted shows what this
        // block held back.
        if (running(at)) noted.push_back(level);
    }
    std::string heldSentence() const override { return "Nothing has needed to interrupt you yet."; }
};

}  // namespace orvel::testing
