#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelIntelligence/Answers/CommitmentExtractor.h"
#include "OrvelUI/Shell/VoiceConversation.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"

namespace orvel {

class PolicyEngine;

// How one reading for commitments came out.
class CommitmentSweep {
public:
    enum class Case { queued, unavailable, nothingFound, failed };

    static CommitmentSweep queued(int fresh, int alreadyWaiting) { return {Case::queued, fresh, alreadyWaiting}; }
    static CommitmentSweep unavailable() { return {Case::unavailable, 0, 0}; }
    static CommitmentSweep nothingFound() { return {Case::nothingFound, 0, 0}; }
    // `filed`: how many were filed before a save failed.
    static CommitmentSweep failed(int filed = 0) { return {Case::failed, filed, 0}; }

    Case kind() const { return kind_; }
    int fresh() const { return fresh_; }  // of `failed`: how many were filed
    int alreadyWaiting() const { return alreadyWaiting_; }
    // What the owner is told.
    std::string sentence() const;

    friend bool operator==(const CommitmentSweep&, const CommitmentSweep&) = default;

private:
    CommitmentSweep(Case kind, int fresh, int alreadyWaiting)
        : kind_(kind), fresh_(fresh), alreadyWaiting_(alreadyWaiting) {}
    Case kind_;
    int fresh_;
    int alreadyWaiting_;
};

struct ApprovalsState {
    std::vector<ProposedAction> pending{};          // as the store returns them
    std::vector<ProposedAction> recentlyDecided{};  // at most 8, latest decision first
    bool isWorking = false;                         // an approval is being carried out
    std::optional<OrvelFailure> failure{};
    bool isThinking = false;  // a text is being read for commitments
    bool isReady = false;     // a proposal store is attached
    bool canRead = false;     // and an extractor was given
    // Proposals with a decision under way; their cards take no second one.
    std::set<std::string> deciding{};
    std::optional<CommitmentSweep> lastSweep{};

    friend bool operator==(const ApprovalsState&, const ApprovalsState&) = default;
};

// The human gate: proposals wait here until the owner approves or declines
// them. An approval is carried out only through the policy engine, with the
// owner's click as the in-app confirmation. Any text can be read for
// commitments, which are filed as pending proposals. Lives on the screen
// thread; store, engine and extractor calls run through the executor.
class ApprovalsModel final : public Observable<ApprovalsState>, public CommitmentReader {
public:
    static constexpr std::size_t recentlyDecidedLimit = 8;

    // Reads a passage for commitments (the extractor's `propose`).
    using Extract = std::function<CommitmentExtractor::Sweep(std::string_view passage, const Office& office,
                                                             Sensitivity sensitivity, Instant now,
                                                             const CommitmentExtractor::AlreadyProposed&)>;

    struct Wiring {
        std::shared_ptr<PolicyEngine> engine{};  // may come later, through attach
        Extract extractor{};  // empty when the host has none
        std::function<void(const OrvelEvent&)> recordEvent{};
        std::function<void()> onChange{};  // the task list changed
        std::shared_ptr<Executor> executor{};
        std::shared_ptr<const Clock> clock{};
        Calendar calendar{};
    };

    explicit ApprovalsModel(Wiring wiring);
    ~ApprovalsModel() override { *alive_ = false; }

    // Called when the Vault opens; loads nothing.
    void attach(std::shared_ptr<ProposalRepository> proposals, std::shared_ptr<TaskRepository> tasks);
    // The engine, where the host can only build it once the Vault's
    // journal exists. Without one nothing is approved.
    void attach(std::shared_ptr<PolicyEngine> engine) { wiring_.engine = std::move(engine); }

    bool isReady() const { return state().isReady; }
    bool canRead() const { return state().canRead; }

    // Refreshes `pending` and `recentlyDecided`.
    void load();
    // Reads the text for commitments and files what it finds; `done` hears
    // the outcome on the screen thread.
    void read(const std::string& text, const Office& office, Sensitivity sensitivity, const std::string& describedAs,
              std::function<void(CommitmentSweep)> done);
    // Carries the proposal out through the policy engine. Refused while a
    // decision on it is under way.
    void approve(const ProposedAction& proposal);
    // Records the owner's refusal. Refused while a decision on it is under way.
    void decline(const ProposedAction& proposal);
    void dismissFailure();

    // One sentence on what is waiting, as of the clock's now.
    std::string headline() const;
    bool isDeciding(const ProposalID& id) const { return state().deciding.contains(id.rawValue); }

    // ---- CommitmentReader, for the voice bar ----
    const CommitmentReader::State& readingState() const override { return reading_.state(); }
    Subscription observeReading(std::function<void(const CommitmentReader::State&)> listener) override {
        return reading_.subscribe(std::move(listener));
    }
    void read(const std::string& text, const Office& office, Sensitivity sensitivity,
              const std::string& describedAs) override {
        read(text, office, sensitivity, describedAs, nullptr);
    }

private:
    struct Lists;
    enum class Operation { load, read, approve, decline };
    static std::string phrase(Operation operation);

    // Moves what it keeps out of `lists`.
    void apply(Lists& lists, Operation operation);
    void fail(Operation operation, const std::exception_ptr& error, std::string recovery);
    void publishReading();

    class Reading final : public Observable<CommitmentReader::State> {
    public:
        void set(CommitmentReader::State s) { setState(std::move(s)); }
    };

    Wiring wiring_;
    std::shared_ptr<ProposalRepository> proposals_;
    std::shared_ptr<TaskRepository> tasks_;
    int readsRunning_ = 0;
    ReadOrder listsOrder_;  // of the reads of `pending` and `recentlyDecided`
    Reading reading_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
