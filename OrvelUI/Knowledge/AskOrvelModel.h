#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelIntelligence/Answers/AnswerService.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// Where an answer is at.
enum class AskPhase { streaming, answered, interrupted, failed, idle, assembling, thinking };

struct AskState {
    AskPhase phase = AskPhase::idle;
    // Every piece received so far for this question (streaming, interrupted).
    std::string text{};
    std::optional<OrvelAnswer> answer{};    // answered
    std::optional<OrvelFailure> failure{};  // interrupted, failed
    std::string question{};                 // as typed
    std::optional<ModelDestination> destination{};
    std::optional<AssembledContext> context{};
    bool includeNarrative = false;

    bool isBusy() const {
        return phase == AskPhase::assembling || phase == AskPhase::thinking || phase == AskPhase::streaming;
    }
    friend bool operator==(const AskState&, const AskState&) = default;
};

// What the ask model hands a question to: the answer service's written
// stream, or a test's scripted one.
struct AskRequest {
    std::string question;  // trimmed
    bool allowNarrative = false;
    Instant now;
};
using AnswerStreamSource = std::function<AnswerStream(const AskRequest&)>;

// The model behind the knowledge page's question: one question at a time,
// its answer as it streams in, where it went and the context behind it. It
// writes nothing to the journal (the router does) and never throws: every
// failure becomes a state.
//
// Lives on the screen thread. The stream is read off it through the
// executor; each event is posted back on its own, so every piece of text
// reaches the page as it arrives. Each ask has a generation: a reset or a
// newer ask cancels the running stream and drops whatever it still sends.
// The model outlives the page, so leaving the page does not stop an answer.
class AskOrvelModel final : public Observable<AskState> {
public:
    AskOrvelModel(AnswerStreamSource answers, std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock);
    // A model over the answer service's written stream from the Chief of
    // Staff's office, with no evidence and no description.
    static AnswerStreamSource writtenAnswers(std::function<std::shared_ptr<AnswerService>()> service);
    ~AskOrvelModel();

    bool isBusy() const { return state().isBusy(); }
    void setQuestion(std::string question);
    void setIncludeNarrative(bool include);

    // Asks the question as it stands, unless it is blank or an answer is
    // under way (both ignored, not queued). Returns at once.
    void ask();
    // Back to idle with an empty question; the narrative choice stays. A
    // running answer is cancelled and nothing more of it is shown.
    void reset();

    // The failure a thrown error becomes.
    static OrvelFailure failureFor(std::exception_ptr error, bool textArrived, const std::string& question, Instant at);

private:
    struct Run;
    void apply(std::uint64_t generation, const AnswerStreamEvent& event);
    void fail(std::uint64_t generation, std::exception_ptr error);
    void cancelRunning();

    AnswerStreamSource answers_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    std::uint64_t generation_ = 0;
    std::string received_{};
    std::string asked_{};
    std::shared_ptr<std::stop_source> running_{};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
