#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/DeliveryPolicy.h"
#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

struct RulesModelState {
    std::vector<Rule> rules{};  // as last read, in the store's order
    bool isConnected = false;   // a rule store is attached
    bool isLoading = false;
    std::optional<OrvelFailure> lastFailure{};
    // What the owner is typing in the Rules and Notifications panes.
    std::string statementEntry{};
    int startMinuteEntry = 480;
    int endMinuteEntry = 1080;
    std::string standingEntry{};
    std::string notifyingEntry{};
    std::set<InterruptionLevel> notifyingLevelsEntry{InterruptionLevel::critical, InterruptionLevel::important};

    friend bool operator==(const RulesModelState&, const RulesModelState&) = default;
};

// The owner's rules as the settings panes see them, and where the panes
// write them: office hours, notifying levels and standing sentences, each
// stated in the owner's words. A save writes one new rule, retires the
// rules of its kind it replaces, re-reads the store and tells `onChange`;
// every write and retirement is journaled. Lives on the screen thread;
// store calls run through the executor.
class RulesModel final : public Observable<RulesModelState> {
public:
    struct Wiring {
        std::function<void(const OrvelEvent&)> recordEvent{};
        std::function<void()> onChange{};  // the rules changed
        std::shared_ptr<Executor> executor{};
        std::function<Instant()> now{};  // the time of a read's failure
    };
    // Hears on the screen thread whether a save or restatement wrote a rule.
    using Done = std::function<void(bool)>;

    explicit RulesModel(Wiring wiring);
    ~RulesModel() { *alive_ = false; }

    // The open Vault's rule store; starts a read.
    void attach(std::shared_ptr<RuleRepository> rules);
    void reload(std::function<void()> done = nullptr);

    // ---- what the screens and the setup reading use ----
    bool isConnected() const { return state().isConnected; }
    bool isLoading() const { return state().isLoading; }
    const std::vector<Rule>& rules() const { return state().rules; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    // The office hours in force for Orvel's own office, else the stated day.
    WorkingHours workingHours() const;
    // The active rules of each kind, in the store's order, whatever their office.
    std::vector<Rule> officeHoursRules() const;
    std::vector<Rule> notifyingRules() const;
    std::vector<Rule> standingRules() const;
    DeliveryPolicy delivery() const;

    // ---- the entries, bound to the panes' fields ----
    void setStatementEntry(std::string text);
    void setStartMinuteEntry(int minute);
    void setEndMinuteEntry(int minute);
    void setStandingEntry(std::string text);
    void setNotifyingEntry(std::string text);
    void setNotifyingLevelsEntry(std::set<InterruptionLevel> levels);

    // ---- writes ----
    void saveOfficeHours(Instant now, Done done = nullptr);
    void saveNotifyingLevels(Instant now, Done done = nullptr);
    void saveStanding(Instant now, Done done = nullptr);
    // Retires the rule; with `replaced` the caller re-reads afterwards.
    void retire(const Rule& rule, Instant now, bool replaced, std::function<void()> done = nullptr);
    // Rewrites the rule's sentence, keeping everything else.
    void restate(const Rule& rule, const std::string& sentence, Instant now, Done done = nullptr);

private:
    struct Written;
    enum class Entry { statement, notifying, standing };
    // Writes `rule`, retires `replacing` in order, re-reads; then journals
    // and reports on the screen thread.
    void write(Rule rule, const std::string& action, const std::string& verb, std::vector<Rule> replacing,
               std::optional<Entry> clears, Instant now, Done done);
    void finishWrite(const Written& written, const std::string& action, const std::string& verb,
                     std::optional<Entry> clears, Instant now, Done done);
    // Shows a read of the store unless one that began later is shown.
    void applyRead(const std::optional<std::vector<Rule>>& read, const std::exception_ptr& error, bool clearsFailure,
                   ReadOrder::Stamp stamp);
    void journalRetirement(const Rule& rule, Instant now, bool replaced);
    void setFailure(OrvelFailure failure);
    Rule newRule(std::string statement, RuleTerms terms, Instant now) const;

    Wiring wiring_;
    std::shared_ptr<RuleRepository> store_;
    ReadOrder readOrder_;
    int readsRunning_ = 0;  // reloads not yet landed
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The failures the rules model records, by situation; fresh identifiers.
namespace rules_failures {
OrvelFailure hoursDoNotMakeADay(const std::string& sentence, Instant now);
OrvelFailure archiveCannotInterrupt(const std::string& sentence, Instant now);
OrvelFailure vaultNotOpen(const std::string& statement, Instant at);
OrvelFailure notSaved(const std::string& statement, const std::string& error, Instant at);
OrvelFailure notRetired(const std::string& statement, const std::string& error, Instant now);
OrvelFailure replacedRuleStillApplies(const std::string& statement, const std::string& error, Instant now);
OrvelFailure notRead(const std::string& error, Instant now);
}  // namespace rules_failures

}  // namespace orvel
