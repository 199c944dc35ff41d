/*
 * Holds the owner's rules as the screens show them and writes changes to a rule store. The save
 * methods check the typed entries on the screen thread and pass a finished rule to one shared
 * write path, which saves, retires what is replaced and re-reads the store through the executor.
 * The result returns to the screen thread, where state, journal entries and callbacks are handled.
 * Reloads, writes and retirements share one read order, so a slow earlier read cannot replace the
 * result of a later one. Failures become values in the state, worded for the owner, and are not
 * thrown to the caller.
 */
#include "OrvelUI/Notifications/RulesModel.h"

#include <exception>

#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Vocabulary/AuditDetails.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Provenance.h"

namespace orvel {

namespace {

// Turns a captured exception into text by rethrowing it, the only standard way to look inside an
// exception_ptr. The null check matters because rethrowing a null pointer is undefined. A null
// pointer, or something thrown that is not a std::exception, falls through to the fixed sentence.
std::string rulesErrorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "The rule store gave no reason.";
}

// Common shape for the failures below: one attempt, no automatic retry, no subject. `preserved`
// carries the owner's own words so that a refused or failed write does not lose them; it is
// nullopt when nothing was typed, as with a failed read.
OrvelFailure rulesFailure(FailureKind kind, FailureSeverity severity, std::string summary, std::string detail,
                          std::string recovery, std::optional<std::string> preserved, Instant at, OrvelActor actor) {
    return OrvelFailure{.id = FailureID::fresh(),
                        .kind = kind,
                        .severity = severity,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = at,
                        .actor = std::move(actor),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

// Retired rules never match, whatever their kind, so callers need no separate check for them.
bool isKind(const Rule& rule, RuleTerms::Case kind) { return rule.isActive() && rule.terms.kind() == kind; }

std::vector<Rule> activeOfKind(const std::vector<Rule>& rules, RuleTerms::Case kind) {
    std::vector<Rule> out;
    for (const auto& rule : rules)
        if (isKind(rule, kind)) out.push_back(rule);
    return out;
}

}  // namespace

namespace rules_failures {

// Refusals of what the owner entered carry the user as actor and the kind `action`. The failures
// further down that come from the store carry the system as actor and the kind `localService`.
OrvelFailure hoursDoNotMakeADay(const std::string& sentence, Instant now) {
    return rulesFailure(FailureKind::action, FailureSeverity::blocked, "Those hours do not make a day.",
                        "A working day has to end after it starts.", "Set an end time later than the start time.",
                        sentence, now, OrvelActor::user());
}

OrvelFailure archiveCannotInterrupt(const std::string& sentence, Instant now) {
    return rulesFailure(FailureKind::action, FailureSeverity::blocked, "Archive cannot interrupt you.",
                        "Archive means “record quietly”. A rule letting it interrupt is not a preference, it is a "
                        "contradiction.",
                        "Choose from Critical, Important and Routine.", sentence, now, OrvelActor::user());
}

OrvelFailure vaultNotOpen(const std::string& statement, Instant at) {
    return rulesFailure(FailureKind::localService, FailureSeverity::blocked,
                        "That rule was not saved — the Vault is not open yet.",
                        "Orvel keeps rules in the Vault, and it had not finished opening.",
                        "The text is still on screen. Try again in a moment.", statement, at, OrvelActor::system());
}

OrvelFailure notSaved(const std::string& statement, const std::string& error, Instant at) {
    return rulesFailure(FailureKind::localService, FailureSeverity::blocked, "That rule was not saved.", error,
                        "Copy the text somewhere safe and try again — it is still on screen.", statement, at,
                        OrvelActor::system());
}

OrvelFailure notRetired(const std::string& statement, const std::string& error, Instant now) {
    return rulesFailure(FailureKind::localService, FailureSeverity::blocked,
                        "That rule was not retired. It still applies.", error, "Try again. Nothing was changed.",
                        statement, now, OrvelActor::system());
}

// The statement is the old rule's, not the new one's: it is the old rule the owner has to deal
// with. It stands both in the summary and in the preserved input.
OrvelFailure replacedRuleStillApplies(const std::string& statement, const std::string& error, Instant now) {
    return rulesFailure(FailureKind::localService, FailureSeverity::blocked,
                        "Your new rule was saved, but the rule it replaces was not retired and still applies: “" +
                            statement + "”.",
                        error, "Remove the old rule, or save the new one again.", statement, now,
                        OrvelActor::system());
}

// Only degraded, not blocked: the rules read before stay in the state and remain in use.
OrvelFailure notRead(const std::string& error, Instant now) {
    return rulesFailure(FailureKind::localService, FailureSeverity::degraded, "Orvel could not read your rules.", error,
                        "Reopen Orvel. Nothing has been lost — your rules are in the Vault.", std::nullopt, now,
                        OrvelActor::system());
}

}  // namespace rules_failures

// What one write did off the screen thread.
struct RulesModel::Written {
    Rule rule;
    std::exception_ptr saveError;  // set: nothing else was tried
    // One entry for each replaced rule that was tried. A null `error` means it was retired;
    // otherwise the rule still applies.
    struct Retirement {
        Rule rule;
        std::exception_ptr error;
    };
    std::vector<Retirement> retirements;
    // Empty when the read threw or was not reached; `readError` is set only in the first case.
    std::optional<std::vector<Rule>> read;
    std::exception_ptr readError;
    ReadOrder::Stamp readStamp = 0;  // when the read began; 0: no read
};

RulesModel::RulesModel(Wiring wiring) : wiring_(std::move(wiring)) {}

void RulesModel::attach(std::shared_ptr<RuleRepository> rules) {
    store_ = std::move(rules);
    // Must come before reload(), whose own read has to begin after the drop in order to be shown.
    readOrder_.dropBegun();  // what the store before held is not this Vault's
    mutate([&](RulesModelState& s) { s.isConnected = store_ != nullptr; });
    reload();
}

// Reads the rules through the executor and shows them. Without a store it calls `done` at once and
// leaves the state alone. The executor itself is not checked for null, so the wiring has to supply
// one.
void RulesModel::reload(std::function<void()> done) {
    auto store = store_;
    if (!store) {
        if (done) done();
        return;
    }
    // A count and not a flag, since reloads can overlap. With two running, the first to land
    // brings it to 1 and isLoading stays true; the second brings it to 0.
    ++readsRunning_;
    mutate([](RulesModelState& s) { s.isLoading = true; });
    struct Read {
        std::optional<std::vector<Rule>> rules;
        std::exception_ptr error;
        ReadOrder::Stamp stamp = 0;
    };
    // Shared by both lambdas: the first fills it in off the screen thread, the second reads it
    // once the first is over.
    auto read = std::make_shared<Read>();
    wiring_.executor->run(
        [store, read, stamper = readOrder_.stamper()] {
            // Stamped when the read begins and not when it was queued, so the order reflects what
            // the store could hold at that moment.
            read->stamp = stamper();
            try {
                read->rules = store->rules(false);
            } catch (...) {
                // An exception is carried back as data, to be worded on the screen thread.
                read->error = std::current_exception();
            }
        },
        [this, alive = alive_, read, done = std::move(done)] {
            // The model may be gone by now. The captured flag outlives it and has to be checked
            // before any member is touched; in that case `done` is not called either.
            if (!*alive) return;
            --readsRunning_;
            applyRead(read->rules, read->error, true, read->stamp);
            if (done) done();
        });
}

// Shows the outcome of a read if it is the newest so far. Say a reload is stamped 4 and a write's
// re-read 5: if 5 lands first, 4 is then refused and the older list is not shown. `clearsFailure`
// is false when a failure set by the caller has to survive a good read.
void RulesModel::applyRead(const std::optional<std::vector<Rule>>& read, const std::exception_ptr& error,
                           bool clearsFailure, ReadOrder::Stamp stamp) {
    const auto now = wiring_.now ? wiring_.now() : Instant{};
    // Stamp 0 means that no read was made, so it is never offered to the order.
    const bool newest = stamp != 0 && readOrder_.admit(stamp);
    mutate([&](RulesModelState& s) {
        // Set before the early return, so an outdated read still ends the loading sign. Only
        // reloads are counted; the re-read after a write leaves the count as it is.
        s.isLoading = readsRunning_ > 0;
        if (!newest) return;
        if (read) {
            s.rules = *read;
            if (clearsFailure) s.lastFailure.reset();
        } else {
            s.lastFailure = rules_failures::notRead(rulesErrorText(error), now);
        }
    });
}

// Worked out from the current rules on each call, so there is no stored copy to keep in step with
// them.
WorkingHours RulesModel::workingHours() const { return WorkingHours::resolved(rules(), Office::chiefOfStaff()); }

std::vector<Rule> RulesModel::officeHoursRules() const { return activeOfKind(rules(), RuleTerms::Case::officeHours); }
std::vector<Rule> RulesModel::notifyingRules() const { return activeOfKind(rules(), RuleTerms::Case::notifications); }
std::vector<Rule> RulesModel::standingRules() const { return activeOfKind(rules(), RuleTerms::Case::standing); }

DeliveryPolicy RulesModel::delivery() const { return DeliveryPolicy::resolved(rules(), Office::chiefOfStaff()); }

void RulesModel::setStatementEntry(std::string text) {
    mutate([&](RulesModelState& s) { s.statementEntry = std::move(text); });
}
void RulesModel::setStartMinuteEntry(int minute) {
    mutate([&](RulesModelState& s) { s.startMinuteEntry = minute; });
}
void RulesModel::setEndMinuteEntry(int minute) {
    mutate([&](RulesModelState& s) { s.endMinuteEntry = minute; });
}
void RulesModel::setStandingEntry(std::string text) {
    mutate([&](RulesModelState& s) { s.standingEntry = std::move(text); });
}
void RulesModel::setNotifyingEntry(std::string text) {
    mutate([&](RulesModelState& s) { s.notifyingEntry = std::move(text); });
}
void RulesModel::setNotifyingLevelsEntry(std::set<InterruptionLevel> levels) {
    mutate([&](RulesModelState& s) { s.notifyingLevelsEntry = std::move(levels); });
}

void RulesModel::setFailure(OrvelFailure failure) {
    mutate([&](RulesModelState& s) { s.lastFailure = std::move(failure); });
}

// Builds an active rule with a fresh identifier. Created and updated times are both `now`, and
// write() later uses the updated time for its failures and its journal entry.
Rule RulesModel::newRule(std::string statement, RuleTerms terms, Instant now) const {
    return Rule{.id = RuleID::fresh(),
                .statement = std::move(statement),
                .terms = std::move(terms),
                .office = std::nullopt,
                .createdAt = now,
                .updatedAt = now,
                .retiredAt = std::nullopt,
                .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::live())};
}

// Saves new office hours in place of all the active ones. An empty sentence answers false without
// a failure, while hours that form no window also set one that keeps the sentence.
void RulesModel::saveOfficeHours(Instant now, Done done) {
    const auto sentence = text::trimmed(state().statementEntry);
    if (sentence.empty()) {
        if (done) done(false);
        return;
    }
    const auto window = RuleWindow::make(state().startMinuteEntry, state().endMinuteEntry);
    if (!window) {
        setFailure(rules_failures::hoursDoNotMakeADay(sentence, now));
        if (done) done(false);
        return;
    }
    // The rules to replace are taken from the state now, before the write, so the new rule cannot
    // be among them.
    write(newRule(sentence, RuleTerms::officeHours(*window), now), "rule.create", "Wrote", officeHoursRules(),
          Entry::statement, now, std::move(done));
}

void RulesModel::saveNotifyingLevels(Instant now, Done done) {
    const auto sentence = text::trimmed(state().notifyingEntry);
    if (sentence.empty()) {
        if (done) done(false);
        return;
    }
    // Yields nothing for a set of levels that may not interrupt; the typed sentence then goes into
    // the failure.
    const auto levels = NotifyingLevels::make(state().notifyingLevelsEntry);
    if (!levels) {
        setFailure(rules_failures::archiveCannotInterrupt(sentence, now));
        if (done) done(false);
        return;
    }
    write(newRule(sentence, RuleTerms::notifications(*levels), now), "rule.create", "Wrote", notifyingRules(),
          Entry::notifying, now, std::move(done));
}

void RulesModel::saveStanding(Instant now, Done done) {
    const auto sentence = text::trimmed(state().standingEntry);
    if (sentence.empty()) {
        if (done) done(false);
        return;
    }
    // Nothing is replaced: standing rules add up, while hours and notifying levels each supersede
    // the earlier ones.
    write(newRule(sentence, RuleTerms::standing(), now), "rule.create", "Wrote", {}, Entry::standing, now,
          std::move(done));
}

// Rewords a rule under the same identifier, keeping its terms and creation time. Text that is
// empty or unchanged after trimming answers false and writes nothing, so no journal entry claims a
// change.
void RulesModel::restate(const Rule& rule, const std::string& sentence, Instant now, Done done) {
    const auto text = text::trimmed(sentence);
    if (text.empty() || text == rule.statement) {
        if (done) done(false);
        return;
    }
    Rule copy = rule;
    copy.statement = text;
    copy.updatedAt = now;
    write(std::move(copy), "rule.update", "Rewrote", {}, std::nullopt, now, std::move(done));
}

// The one path by which rules are saved. The order is save, retire, re-read: if the save fails,
// the old rules have not been touched and the owner is not left without any.
void RulesModel::write(Rule rule, const std::string& action, const std::string& verb, std::vector<Rule> replacing,
                       std::optional<Entry> clears, Instant now, Done done) {
    // The copied pointer keeps this store alive for the work even if another is attached
    // meanwhile.
    auto store = store_;
    if (!store) {
        setFailure(rules_failures::vaultNotOpen(rule.statement, rule.updatedAt));
        if (done) done(false);
        return;
    }
    auto written = std::make_shared<Written>();
    written->rule = std::move(rule);
    wiring_.executor->run(
        [store, written, replacing = std::move(replacing), now, stamper = readOrder_.stamper()] {
            try {
                store->save(written->rule);
            } catch (...) {
                written->saveError = std::current_exception();
                return;
            }
            for (const auto& old : replacing) {
                Written::Retirement retirement{old, nullptr};
                // Caught for each rule separately, so one that cannot be retired does not stop the
                // rest. With A retired and B failing, A is journaled and B is reported as still
                // applying.
                try {
                    store->retire(old.id, now);
                } catch (...) {
                    retirement.error = std::current_exception();
                }
                written->retirements.push_back(std::move(retirement));
            }
            // Stamped after the save and the retirements, so a read that began before them counts
            // as older and cannot bring back the previous list.
            written->readStamp = stamper();
            try {
                written->read = store->rules(false);
            } catch (...) {
                written->readError = std::current_exception();
            }
        },
        [this, alive = alive_, written, action, verb, clears, now, done = std::move(done)] {
            if (!*alive) return;
            finishWrite(*written, action, verb, clears, now, done);
        });
}

// Back on the screen thread, turns the outcome into state, journal entries and callbacks. Only a
// failed save answers false, and it leaves the entry field as typed.
void RulesModel::finishWrite(const Written& written, const std::string& action, const std::string& verb,
                             std::optional<Entry> clears, Instant now, Done done) {
    const Rule& rule = written.rule;
    if (written.saveError) {
        setFailure(rules_failures::notSaved(rule.statement, rulesErrorText(written.saveError), rule.updatedAt));
        if (done) done(false);
        return;
    }
    // Clears the failure of an earlier attempt. It has to come before the retirements are looked
    // at, as they may set a new one.
    mutate([](RulesModelState& s) { s.lastFailure.reset(); });
    if (wiring_.recordEvent)
        wiring_.recordEvent(OrvelEvent{
            .id = OrvelEventID::fresh(),
            .kind = OrvelEventKind::userAction,
            .summary = verb + " a rule: “" + rule.statement + "”",
            .occurredAt = rule.updatedAt,
            .actor = OrvelActor::user(),
            .office = rule.office,
            .subject = OrvelReference::rule(rule.citation()),
            .audit = AuditDetails{.action = action, .result = std::string("saved")},
            .failure = std::nullopt});

    // A replaced rule that could not be retired still applies. The save
    // answers true (its rule was written and journaled), and the re-read
    // below does not hide the failure; a failed re-read joins it.
    std::optional<OrvelFailure> stillApplies;
    for (const auto& retirement : written.retirements) {
        if (retirement.error) {
            stillApplies = rules_failures::replacedRuleStillApplies(retirement.rule.statement,
                                                                    rulesErrorText(retirement.error), now);
            setFailure(*stillApplies);
        } else {
            journalRetirement(retirement.rule, now, true);
        }
    }
    // Reached only after a successful save. A restated rule passes no entry, so no field is
    // emptied.
    if (clears)
        mutate([&](RulesModelState& s) {
            switch (*clears) {
                case Entry::statement: s.statementEntry.clear(); break;
                case Entry::notifying: s.notifyingEntry.clear(); break;
                case Entry::standing: s.standingEntry.clear(); break;
            }
        });
    // If the re-read failed, this puts its own failure in the state; the block below then sets the
    // combined one over it.
    applyRead(written.read, written.readError, !stillApplies, written.readStamp);
    if (stillApplies) {
        if (!written.read) {
            // Both on screen: the pane shows a failure's summary.
            const auto notRead = rules_failures::notRead(rulesErrorText(written.readError), now);
            stillApplies->summary += " " + notRead.summary;
            stillApplies->detail = stillApplies->detail.value_or("") + " " + notRead.detail.value_or("");
        }
        setFailure(*stillApplies);
    }
    // Called after the state is settled, so a listener that asks for the hours or the delivery
    // policy gets them from the re-read rules where that read was shown.
    if (wiring_.onChange) wiring_.onChange();
    if (done) done(true);
}

// `replaced` changes only the opening words of the summary; the audit action and result are the
// same either way.
void RulesModel::journalRetirement(const Rule& rule, Instant now, bool replaced) {
    if (!wiring_.recordEvent) return;
    wiring_.recordEvent(OrvelEvent{
        .id = OrvelEventID::fresh(),
        .kind = OrvelEventKind::userAction,
        .summary = std::string(replaced ? "Replaced a rule: “" : "Retired a rule: “") + rule.statement +
                   "”. It no longer applies and is still in the Vault.",
        .occurredAt = now,
        .actor = OrvelActor::user(),
        .office = rule.office,
        .subject = OrvelReference::rule(rule.citation()),
        .audit = AuditDetails{.action = "rule.retire",
                              .result = std::string("no longer applies"),
                              .rollback = std::string(
                                  "Write the rule again; the retired one stays readable in the Vault and in an export.")},
        .failure = std::nullopt});
}

// Retires one rule. With `replaced` true it neither re-reads nor calls onChange, so the list in
// the state stays as it was.
void RulesModel::retire(const Rule& rule, Instant now, bool replaced, std::function<void()> done) {
    auto store = store_;
    if (!store) {
        if (done) done();
        return;
    }
    // Reuses the write's result type; here `saveError` holds the failure of the retirement, and
    // `retirements` stays empty.
    auto outcome = std::make_shared<Written>();
    outcome->rule = rule;
    wiring_.executor->run(
        [store, outcome, now, replaced, stamper = readOrder_.stamper()] {
            try {
                store->retire(outcome->rule.id, now);
            } catch (...) {
                outcome->saveError = std::current_exception();
                return;
            }
            if (replaced) return;
            outcome->readStamp = stamper();
            try {
                outcome->read = store->rules(false);
            } catch (...) {
                outcome->readError = std::current_exception();
            }
        },
        [this, alive = alive_, outcome, now, replaced, done = std::move(done)] {
            if (!*alive) return;
            if (outcome->saveError) {
                setFailure(rules_failures::notRetired(outcome->rule.statement, rulesErrorText(outcome->saveError), now));
                if (done) done();
                return;
            }
            // Journaled only once the store has accepted the retirement, so a failed one leaves no
            // entry.
            journalRetirement(outcome->rule, now, replaced);
            if (!replaced) {
                applyRead(outcome->read, outcome->readError, true, outcome->readStamp);
                if (wiring_.onChange) wiring_.onChange();
            }
            if (done) done();
        });
}

}  // namespace orvel
