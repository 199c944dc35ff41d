#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Attention/Noticing.h"
#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelIntelligence/Answers/SuggestionEngine.h"
#include "OrvelUI/Reviews/NoticingBuilder.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct NoticingState {
    Noticing noticing{};
    bool isReading = false;
    std::optional<ConflictScan> conflicts{};
    bool isScanning = false;
    std::optional<std::string> lastHold{};
    bool canLook = false;  // a suggestion engine is attached
    bool canHold = false;  // a proposal store is attached

    friend bool operator==(const NoticingState&, const NoticingState&) = default;
};

// The noticing screen's model: on the owner's request it scans the coming
// week for conflicts, gathers the day's signals and has the suggestion
// engine read them; each reading is journaled. A suggestion can be held as
// a pending proposal, never twice while one waits. Nothing else changes.
// Lives on the screen thread; readings run through the executor.
class NoticingModel final : public Observable<NoticingState> {
public:
    static constexpr const char* noEngineReason = "No model is wired up yet.";
    // The suggestion engine's read.
    using Read = std::function<SuggestionEngine::Result(const SignalBrief& brief, const Office& office, Instant now)>;

    struct Wiring {
        NoticingBuilder builder{};
        Read engine{};  // empty: the model cannot look yet
        std::function<void(const OrvelEvent&)> recordEvent{};
        std::shared_ptr<Executor> executor{};
        std::shared_ptr<const Clock> clock{};
    };

    explicit NoticingModel(Wiring wiring);
    ~NoticingModel() { *alive_ = false; }

    void attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<RuleRepository> rules,
                std::shared_ptr<ProposalRepository> proposals);
    void attach(Read engine);
    void setOffices(OfficeDirectory offices) { wiring_.builder.offices = std::move(offices); }

    // One conflict scan; ignored while one runs.
    void scan(Instant now);
    // One full reading (a scan first); ignored while one runs.
    void refresh(Instant now);
    // Holds the suggestion as a proposal for Inbox & approvals.
    void hold(const Suggestion& suggestion, Instant now);
    void dismissHold();

    // The proposal a held suggestion becomes.
    static ProposedAction proposal(const Suggestion& suggestion, Instant now);
    // The journal's sentence for a reading.
    static std::string readingSentence(const Noticing& noticing);

private:
    static Noticing placeholder(Noticing::Outcome outcome, Instant at);
    void settle();
    void startScan(Instant now, std::function<void()> then);

    Wiring wiring_;
    std::shared_ptr<ProposalRepository> proposals_;
    std::uint64_t scanGeneration_ = 0;
    std::uint64_t readGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
