#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Proposals/ProposedAction.h"
#include "OrvelIntelligence/Answers/AnswerService.h"

namespace orvel {

// Reads a passage (a note, a voice turn) for things the speaker said they
// would do, through one model call, and turns each into a pending task
// proposal for the approvals gate, skipping those already waiting. It only
// proposes: it creates no task and saves nothing. A value; calls may run at
// once.
class CommitmentExtractor {
public:
    static constexpr const char* taskDescription = "Read a passage for commitments the speaker made.";
    // What the model is asked; the passage reaches it as source evidence.
    static const std::string prompt;

    // One commitment read from the model's answer.
    struct Candidate {
        std::string title;  // the short imperative task
        std::string quote;  // the speaker's own words, possibly empty
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    struct Sweep {
        std::vector<ProposedAction> proposals;  // new ones, in the order found
        int alreadyWaiting = 0;
        bool foundNothing() const { return proposals.empty() && alreadyWaiting == 0; }
        friend bool operator==(const Sweep&, const Sweep&) = default;
    };

    // Whether a proposal with this fingerprint is already waiting; may throw.
    using AlreadyProposed = std::function<bool(const std::string& fingerprint)>;

    explicit CommitmentExtractor(AnswerService answers) : answers_(std::move(answers)) {}

    // No model call for a passage under 21 characters once trimmed. Throws
    // what the answer service or `alreadyProposed` throws; nothing is kept
    // of a call that fails.
    Sweep propose(std::string_view passage, const Office& office, Sensitivity sensitivity, Instant now,
                  const AlreadyProposed& alreadyProposed) const;

    // The "TASK: <title> | <quote>" lines of an answer, read leniently: the
    // prefix in any case, fields trimmed, a title of 3 to 140 characters, a
    // quote cut to 240; at most the first five, repeats of an earlier title
    // (ignoring case) skipped. Nothing in a line is trusted beyond its text.
    static std::vector<Candidate> candidates(std::string_view answer);

private:
    AnswerService answers_;
};

}  // namespace orvel
