/*
 * Turns a question into one model request and the model's reply into an answer that says who gave
 * it. Both the whole and the streamed form go through prepare(), so they send the same request for
 * the same inputs, and both fall back on responder() to name a provider. The list of registered
 * providers is taken before the model is called, because the name is looked up only after the
 * reply arrives. Nothing is kept between calls beyond the assembler and the router.
 */
#include "OrvelIntelligence/Answers/AnswerService.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Models/ModelError.h"

namespace orvel {

const std::string AnswerService::spokenSuffix =
    "Answer out loud, so keep it to two or three sentences a person can follow without seeing a screen. Lead with "
    "the useful thing. No lists, no headings, no markdown. If the honest answer is that you do not know, say that "
    "in one sentence.";

AnswerService::AnswerService(std::shared_ptr<ContextAssembler> assembler, ModelRouter router)
    : assembler_(std::move(assembler)), router_(std::move(router)) {}

// Takes the assembler as an argument instead of reading the member, so the stream's body can call
// it without holding on to the service.
AnswerService::Prepared AnswerService::prepare(const ContextAssembler& assembler, std::string_view question,
                                               AnswerStyle style, const Office& office, bool allowNarrative,
                                               const std::optional<std::string>& describedAs,
                                               const std::vector<ContextItem>& evidence, Instant now) {
    auto trimmed = text::trimmed(question);
    if (trimmed.empty()) throw ModelError::noProviderAvailable("There was no question to answer.");

    // The description replaces the question only as the task that context is gathered for; the
    // instruction below still carries the question itself. CommitmentExtractor relies on this: it
    // asks with a long fixed prompt but describes the task separately.
    const ContextRequest contextRequest{.task = describedAs.value_or(trimmed),
                                        .office = office,
                                        .authorityTier = AuthorityTier::observe,
                                        .targetResidency = DataResidency::onDevice(),
                                        .maxSensitivityPermitted = Sensitivity::restricted,
                                        .tokenBudget = tokenBudget,
                                        .now = now,
                                        .allowNarrative = allowNarrative};
    auto context = assembler.assemble(contextRequest, evidence);

    // A copy, because the trimmed question is also returned on its own: the spoken suffix must
    // reach the model without showing up in the answer's question.
    auto instruction = trimmed;
    if (style == AnswerStyle::spoken) instruction += "\n\n" + spokenSuffix;
    ModelRequest request{
        .context = std::move(context),
        .instruction = std::move(instruction),
        .expectedOutput = OutputContract::prose(),
        .budget = CallBudget{.maxOutputTokens = style == AnswerStyle::spoken ? spokenReplyTokens : writtenReplyTokens,
                             .timeout = timeoutSeconds,
                             .maxRetries = maxRetries},
        .temperature = temperature};
    return {std::move(trimmed), std::move(request)};
}

// Tries three sources in order: the providers noted when the call began, those registered now, and
// finally the bare id. With the last, the id serves as both the name and the cloud residency's
// label.
std::pair<std::string, DataResidency> AnswerService::responder(const ModelProviderID& id,
                                                               const std::vector<ModelRouter::ProviderPtr>& atStart,
                                                               const ModelRouter& router) {
    const auto find = [&id](const std::vector<ModelRouter::ProviderPtr>& providers) -> ModelRouter::ProviderPtr {
        for (const auto& p : providers)
            if (p->identifier() == id) return p;
        return nullptr;
    };
    auto provider = find(atStart);
    if (!provider) provider = find(router.registeredProviders());
    if (provider) return {provider->displayName(), provider->dataResidency()};
    // Nothing says where it ran: never claim the data stayed here.
    return {id.rawValue, DataResidency::cloud(id.rawValue)};
}

OrvelAnswer AnswerService::answer(std::string_view question, AnswerStyle style, const Office& office,
                                  bool allowNarrative, const std::optional<std::string>& describedAs,
                                  const std::vector<ContextItem>& evidence, Instant now, std::stop_token stop) const {
    auto prepared = prepare(*assembler_, question, style, office, allowNarrative, describedAs, evidence, now);
    // Noted before the call, so a provider unregistered while it was replying can still be named
    // with its own display name and residency.
    const auto providers = router_.registeredProviders();
    auto router = router_;
    auto response = router.complete(prepared.request, stop);
    auto [name, residency] = responder(response.providerID, providers, router_);
    // The context is moved out of the request only here, once the router has finished reading it.
    return OrvelAnswer{.question = std::move(prepared.question),
                       .text = std::move(response.text),
                       .context = std::move(prepared.request.context),
                       .providerName = std::move(name),
                       .residency = std::move(residency),
                       .usage = response.usage};
}

AnswerStream AnswerService::stream(std::string question, AnswerStyle style, Office office, bool allowNarrative,
                                   std::optional<std::string> describedAs, std::vector<ContextItem> evidence,
                                   Instant now) const {
    // Everything is captured by value and `this` is not, so the stream may outlive both the
    // service and the caller's arguments. Preparation happens inside the body, so a blank question
    // ends the stream with the error instead of throwing from stream().
    return AnswerStream([assembler = assembler_, router = router_, question = std::move(question), style,
                         office = std::move(office), allowNarrative, describedAs = std::move(describedAs),
                         evidence = std::move(evidence), now](StreamWriter<AnswerStreamEvent>& out) mutable {
        auto prepared = prepare(*assembler, question, style, office, allowNarrative, describedAs, evidence, now);
        const auto providers = router.registeredProviders();
        auto events = router.stream(prepared.request);
        std::optional<ModelDestination> destination;
        while (auto event = events.next(out.stopToken())) {
            switch (event->kind()) {
                case ModelStreamEvent::Case::routed:
                    // Overwritten at each fallback, so the finished answer names the last provider
                    // turned to. The context is copied into every routed event because the final
                    // answer needs it again.
                    destination = event->destination();
                    // A false yield ends the body at once, which also drops the model's stream;
                    // the delta case does the same.
                    if (!out.yield(AnswerStreamEvent::routed(prepared.request.context, *destination))) return;
                    break;
                case ModelStreamEvent::Case::delta:
                    if (!out.yield(AnswerStreamEvent::delta(event->text()))) return;
                    break;
                case ModelStreamEvent::Case::completed: {
                    const auto& response = event->response();
                    // The routed destination is preferred, being what the reader was already told;
                    // the lookup by id serves only a reply that completes with no routed event
                    // before it.
                    auto [name, residency] = destination
                                                 ? std::pair{destination->displayName, destination->residency}
                                                 : responder(response.providerID, providers, router);
                    out.yield(AnswerStreamEvent::answered(OrvelAnswer{.question = prepared.question,
                                                                      .text = response.text,
                                                                      .context = prepared.request.context,
                                                                      .providerName = std::move(name),
                                                                      .residency = std::move(residency),
                                                                      .usage = response.usage}));
                    return;
                }
            }
        }
        // Reached only when the events ran out before a completed one. After a requested stop that
        // is a quiet end; otherwise it is an error, so text cut off midway is never taken for a
        // whole answer.
        if (out.stopRequested()) return;
        throw ModelError::noProviderAvailable("The answer ended without finishing.");
    });
}

}  // namespace orvel
