/*
 * Runs one question at a time from the screen thread while a reader on the executor pulls the
 * answer's events. ask() clears the last result, tags the run with a new generation and starts the
 * reader, which posts each event back to apply() or an error to fail(). Both drop work whose
 * generation is no longer current, and the shared alive_ flag drops work that arrives after the
 * model is gone. received_ gathers the text and decides whether a failure counts as interrupted or
 * failed.
 */
#include "OrvelUI/Knowledge/AskOrvelModel.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Models/ModelError.h"

namespace orvel {

AskOrvelModel::AskOrvelModel(AnswerStreamSource answers, std::shared_ptr<Executor> executor,
                             std::shared_ptr<const Clock> clock)
    : answers_(std::move(answers)), executor_(std::move(executor)), clock_(std::move(clock)) {}

// Work already posted holds a raw pointer to this model but its own share of the flag, so clearing
// the flag makes that work do nothing. The stop request then tells the reader to finish.
AskOrvelModel::~AskOrvelModel() {
    *alive_ = false;
    cancelRunning();
}

AnswerStreamSource AskOrvelModel::writtenAnswers(std::function<std::shared_ptr<AnswerService>()> service) {
    return [service = std::move(service)](const AskRequest& request) {
        // The service is looked up for each ask, so one that becomes available later is picked up.
        // This runs in the reader, inside its try block, so the throw below turns into a failed
        // state instead of escaping from ask().
        auto answers = service ? service() : nullptr;
        if (!answers) throw OrvelError("Orvel cannot work out answers until the Vault is open.");
        return answers->stream(request.question, AnswerStyle::written, Office::chiefOfStaff(), request.allowNarrative,
                               std::nullopt, {}, request.now);
    };
}

void AskOrvelModel::setQuestion(std::string question) {
    mutate([&](AskState& s) { s.question = std::move(question); });
}

void AskOrvelModel::setIncludeNarrative(bool include) {
    mutate([&](AskState& s) { s.includeNarrative = include; });
}

void AskOrvelModel::cancelRunning() {
    // The reader has its own share of the stop source, so dropping this one does not invalidate
    // the token it is waiting on.
    if (running_) running_->request_stop();
    running_.reset();
}

void AskOrvelModel::ask() {
    const auto trimmed = text::trimmed(state().question);
    if (trimmed.empty() || isBusy()) return;
    cancelRunning();
    // Marks what belongs to this ask. If it is number 1 and reset() moves the counter to 2, a late
    // piece tagged 1 no longer matches in apply() and is dropped.
    const auto generation = ++generation_;
    received_.clear();
    // Kept apart from the state because the question can be edited while the answer streams. A
    // failure must preserve what was actually asked.
    asked_ = trimmed;
    mutate([](AskState& s) {
        s.destination.reset();
        s.context.reset();
        s.phase = AskPhase::assembling;
        s.text.clear();
        s.answer.reset();
        s.failure.reset();
    });

    auto stop = std::make_shared<std::stop_source>();
    running_ = stop;
    const AskRequest request{trimmed, state().includeNarrative, clock_->now()};
    // The reader gets copies of what it needs. The model pointer is used only inside posted work,
    // after the alive check.
    executor_->run(
        [answers = answers_, weakExecutor = std::weak_ptr<Executor>(executor_), request, stop, alive = alive_,
         self = this, generation] {
            // Each event goes to the screen thread on its own, as it comes.
            // The reader holds the executor weakly: it never outlives the app.
            auto deliver = [&](std::function<void()> work) {
                if (auto executor = weakExecutor.lock())
                    executor->post([alive, work = std::move(work)] {
                        if (*alive) work();
                    });
            };
            try {
                auto stream = answers(request);
                while (auto event = stream.next(stop->get_token()))
                    deliver([self, generation, event = std::move(*event)] { self->apply(generation, event); });
            } catch (...) {
                // An error that follows a stop request is part of abandoning the run and is not
                // reported.
                if (!stop->stop_requested())
                    deliver([self, generation, error = std::current_exception()] { self->fail(generation, error); });
            }
        },
        [] {});
}

void AskOrvelModel::reset() {
    cancelRunning();
    ++generation_;
    received_.clear();
    mutate([](AskState& s) {
        s.phase = AskPhase::idle;
        s.text.clear();
        s.answer.reset();
        s.failure.reset();
        s.question.clear();
        s.destination.reset();
        s.context.reset();
    });
}

void AskOrvelModel::apply(std::uint64_t generation, const AnswerStreamEvent& event) {
    if (generation != generation_) return;  // a superseded ask
    switch (event.kind()) {
        case AnswerStreamEvent::Case::routed:
            mutate([&](AskState& s) {
                s.context = event.route().context;
                s.destination = event.route().destination;
                s.phase = AskPhase::thinking;
            });
            break;
        case AnswerStreamEvent::Case::delta:
            received_ += event.text();
            mutate([&](AskState& s) {
                s.phase = AskPhase::streaming;
                // The state gets the whole text so far, not the new piece: "Hel" followed by "lo"
                // is shown as "Hello".
                s.text = received_;
            });
            break;
        case AnswerStreamEvent::Case::answered:
            mutate([&](AskState& s) {
                s.context = event.answer().context;
                s.phase = AskPhase::answered;
                s.answer = event.answer();
                s.text.clear();
            });
            // Checked again because observers told by mutate() may already have called reset() or
            // ask(), and a newer run's stop source must not be dropped here.
            if (generation == generation_) running_.reset();
            break;
    }
}

void AskOrvelModel::fail(std::uint64_t generation, std::exception_ptr error) {
    if (generation != generation_) return;
    running_.reset();
    auto failure = failureFor(error, !received_.empty(), asked_, clock_->now());
    mutate([&](AskState& s) {
        // Text that did arrive is kept and marked interrupted; with none, the ask has simply
        // failed.
        s.phase = received_.empty() ? AskPhase::failed : AskPhase::interrupted;
        s.text = received_;
        s.failure = std::move(failure);
    });
}

OrvelFailure AskOrvelModel::failureFor(std::exception_ptr error, bool textArrived, const std::string& question,
                                       Instant at) {
    OrvelFailure failure{
        .kind = FailureKind::model,
        .severity = textArrived ? FailureSeverity::degraded : FailureSeverity::blocked,
        .preservedInput = question,
        .occurredAt = at,
        .actor = OrvelActor::system(),
        .attemptCount = 1,
        .willRetry = false,
    };
    try {
        // Rethrowing is the way to learn the type held by an exception_ptr. The ModelError handler
        // comes before the general one so that its own summary and recovery advice are used.
        std::rethrow_exception(error);
    } catch (const ModelError& e) {
        failure.summary = e.summary();
        failure.recoveryAction = e.recovery();
    } catch (const std::exception& e) {
        failure.summary = "Orvel could not answer.";
        failure.detail = std::string(e.what());
        failure.recoveryAction = "Try again, or check the audit trail for detail.";
    } catch (...) {
        failure.summary = "Orvel could not answer.";
        failure.detail = "An unknown error.";
        failure.recoveryAction = "Try again, or check the audit trail for detail.";
    }
    return failure;
}

}  // namespace orvel
