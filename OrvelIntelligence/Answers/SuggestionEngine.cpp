/*
 * Turns one signal brief into grounded suggestions, or a thrown error into a noticing that reports
 * it. The reading sends the brief through the answer service, works out from the returned context
 * which signals survived assembly, and grounds the reply against those alone. It catches nothing
 * itself, and stopped takes the caught exception, sorts it by type and wraps it with the signals,
 * hours and source health to keep.
 */
#include "OrvelIntelligence/Answers/SuggestionEngine.h"

#include <stdexcept>
#include <unordered_set>

#include "OrvelCore/Support/Uuid.h"
#include "OrvelIntelligence/Answers/ModelAnswerText.h"
#include "OrvelIntelligence/Models/ModelError.h"

namespace orvel {

SuggestionEngine::Result SuggestionEngine::read(const SignalBrief& brief, const Office& office, Instant now) const {
    if (brief.isEmpty()) return {};
    const auto answer = answers_.answer(brief.prompt(), AnswerStyle::written, office, false,
                                        std::string(taskDescription), brief.evidence(now), now);

    // A signal reached the model when an item of that id survived into the
    // context, in whatever stage.
    std::unordered_set<std::string> shown;
    for (const auto& section : answer.context.sections)
        for (const auto& item : section.items) shown.insert(item.id);
    Result result;
    for (const auto& signal : brief.signals)
        if (shown.contains(signal.handle)) result.signalsRead.push_back(signal);
    // The list of signals read has to be complete before this call, because grounding sees that
    // list and not the brief's full one.
    result.reading = SuggestionGrounding::read(ModelAnswerText::bounded(answer.text), result.signalsRead, brief.rules);
    // The signals read are a subset of the brief's, so this never goes below zero: five signals
    // with two missing from the context give 2.
    result.withheld = static_cast<int>(brief.signals.size() - result.signalsRead.size());
    return result;
}

Noticing SuggestionEngine::stopped(std::exception_ptr error, std::vector<Signal> signals, WorkingHours hours,
                                   std::vector<SourceHealth> health, Instant now) {
    OrvelFailure failure{.id = FailureID(newUUIDString()),
                         .kind = FailureKind::model,
                         .occurredAt = now,
                         .actor = OrvelActor::system(),
                         .attemptCount = 1,
                         .willRetry = false};
    // Each handler below replaces this, since the try block can only be left by a throw.
    Noticing::Outcome outcome = Noticing::Outcome::notLookedYet();
    try {
        // Rethrowing a null exception pointer is undefined, so a null one falls through to the
        // throw below and is reported as a degraded failure.
        if (error) std::rethrow_exception(error);
        throw std::runtime_error("The reading stopped without saying why.");
    } catch (const ModelError& e) {
        failure.severity = FailureSeverity::blocked;
        failure.summary = e.summary();
        failure.recoveryAction = e.recovery();
        failure.preservedInput = taskDescription;
        const bool refused = e.kind() == ModelError::Case::sensitivityCeilingExceeded ||
                             e.kind() == ModelError::Case::noProviderAvailable;
        outcome = refused ? Noticing::Outcome::refused(failure) : Noticing::Outcome::failed(failure);
    } catch (const std::exception& e) {
        failure.severity = FailureSeverity::degraded;
        failure.summary = "Orvel could not read today's signals.";
        failure.detail = e.what();
        failure.recoveryAction = "Nothing was changed. Try again, or check the audit trail.";
        outcome = Noticing::Outcome::failed(failure);
    } catch (...) {
        failure.severity = FailureSeverity::degraded;
        failure.summary = "Orvel could not read today's signals.";
        failure.detail = "An unknown error.";
        failure.recoveryAction = "Nothing was changed. Try again, or check the audit trail.";
        outcome = Noticing::Outcome::failed(failure);
    }
    return Noticing{.signals = std::move(signals),
                    .suggestions = {},
                    .outcome = std::move(outcome),
                    .hours = std::move(hours),
                    .sourceHealth = std::move(health),
                    .generatedAt = now};
}

}  // namespace orvel
