#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelIntelligence/Answers/AnswerStreamEvent.h"
#include "OrvelIntelligence/Answers/AnswerStyle.h"
#include "OrvelIntelligence/Answers/OrvelAnswer.h"
#include "OrvelIntelligence/Context/ContextAssembler.h"
#include "OrvelIntelligence/ModelRouter/ModelRouter.h"

namespace orvel {

using AnswerStream = AsyncStream<AnswerStreamEvent>;

// The one road from a question in words to a model's answer. Every call is
// observe-only and asks the assembler for at most restricted material meant
// for on-device use under a 2,500-token budget, then sends one model request
// (prose, 500 reply tokens written or 160 spoken, 60 seconds, one retry,
// temperature 0.2) through the router, whole or as a stream. The answer names
// the provider that answered and where it runs.
//
// A value holding two shared services; usable from any thread. The voice
// path calls `answer` with the spoken style and reads the answer's text and
// maxSensitivity().
class AnswerService {
public:
    static constexpr std::int64_t tokenBudget = 2'500;
    static constexpr std::int64_t writtenReplyTokens = 500;
    static constexpr std::int64_t spokenReplyTokens = 160;
    static constexpr double timeoutSeconds = 60;
    static constexpr std::int64_t maxRetries = 1;
    static constexpr double temperature = 0.2;
    // Follows the question, after two line feeds, in the spoken style.
    static const std::string spokenSuffix;

    AnswerService(std::shared_ptr<ContextAssembler> assembler, ModelRouter router);

    const std::shared_ptr<ContextAssembler>& assembler() const { return assembler_; }
    const ModelRouter& router() const { return router_; }

    // One whole answer. `describedAs`, when given, is the task the context is
    // gathered for in place of the question. Throws ModelError: a blank
    // question fails with noProviderAvailable before anything is assembled
    // or sent; the router's errors pass unchanged.
    OrvelAnswer answer(std::string_view question, AnswerStyle style, const Office& office, bool allowNarrative,
                       const std::optional<std::string>& describedAs, const std::vector<ContextItem>& evidence,
                       Instant now, std::stop_token stop = {}) const;

    // The same answer as events, returned at once: `routed` for each
    // provider turned to, the text piece by piece, then `answered`; or an end
    // with the error. Dropping or cancelling the stream cancels the call.
    AnswerStream stream(std::string question, AnswerStyle style, Office office, bool allowNarrative,
                        std::optional<std::string> describedAs, std::vector<ContextItem> evidence, Instant now) const;

private:
    struct Prepared {
        std::string question;  // trimmed
        ModelRequest request;
    };
    static Prepared prepare(const ContextAssembler& assembler, std::string_view question, AnswerStyle style,
                            const Office& office, bool allowNarrative, const std::optional<std::string>& describedAs,
                            const std::vector<ContextItem>& evidence, Instant now);
    // Who answered, from the providers registered when the call began (and,
    // failing that, those registered now).
    static std::pair<std::string, DataResidency> responder(const ModelProviderID& id,
                                                           const std::vector<ModelRouter::ProviderPtr>& atStart,
                                                           const ModelRouter& router);

    std::shared_ptr<ContextAssembler> assembler_;
    ModelRouter router_;
};

}  // namespace orvel
