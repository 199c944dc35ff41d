/*
 * Sends a model request to the registered providers in turn until one answers, while keeping the
 * spend ledger, journal, context store and job records up to date. Both complete and stream begin
 * with prepare, which applies the day's limits and the sensitivity ceilings, and then try the
 * remaining providers in order, skipping those passOver turns down. The public class forwards to a
 * shared Engine whose mutex guards the ledger, the provider list and the repositories. Each call
 * copies what it needs under that lock and talks to providers and repositories without it. Once a
 * stream has delivered text, it never moves on to another provider.
 */
#include "OrvelIntelligence/ModelRouter/ModelRouter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/ModelRouter/SpendHistory.h"
#include "OrvelIntelligence/ModelRouter/SpendLedger.h"

namespace orvel {

namespace {

constexpr const char* streamEndedEarly = "The stream ended without completing the answer.";

// The default sleeper. The predicate is always false, so a spurious wake-up does not end the wait;
// only the timeout or a stop request does.
void pause(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, duration, [] { return false; });
}

// 400 ms, doubling with each attempt already made.
std::chrono::milliseconds backoff(std::int64_t attempt) {
    // Attempt 0 waits 400 ms, attempt 1 waits 800 ms and attempt 3 waits 3200 ms. The clamp keeps
    // the shift from being negative or so large that the result overflows 64 bits.
    return std::chrono::milliseconds(400LL << std::clamp<std::int64_t>(attempt, 0, 40));
}

// The error a provider failed with, as a ModelError.
ModelError asModelError(std::exception_ptr error, const std::string& provider) {
    // Rethrowing lets the handlers sort the error by type. A ModelError passes through unchanged,
    // because the retry decision in streamTurn rests on its isTransient.
    try {
        std::rethrow_exception(error);
    } catch (const ModelError& e) {
        return e;
    } catch (const std::exception& e) {
        return ModelError::failed(provider, e.what());
    } catch (...) {
        return ModelError::failed(provider, "Unknown error.");
    }
}

std::string plural(std::int64_t count, const char* word) {
    return fmt::format("{} {}{}", count, word, count == 1 ? "" : "s");
}

// A registered provider with its identifier, read once when it was registered.
struct Registered {
    ModelProviderID id;
    ModelRouter::ProviderPtr provider;
};

std::vector<Registered> registeredWithIds(std::vector<ModelRouter::ProviderPtr> providers) {
    std::vector<Registered> out;
    // Braced initialisers are evaluated left to right, so the identifier is read before the
    // pointer is moved away.
    for (auto& p : providers) out.push_back(Registered{p->identifier(), std::move(p)});
    return out;
}

std::vector<ModelRouter::ProviderPtr> providersOf(const std::vector<Registered>& registered) {
    std::vector<ModelRouter::ProviderPtr> out;
    out.reserve(registered.size());
    for (const auto& r : registered) out.push_back(r.provider);
    return out;
}

// What one call works with, taken from the router once at its start.
struct Repositories {
    std::shared_ptr<JournalRepository> journal;
    std::shared_ptr<ContextRepository> contexts;
    std::shared_ptr<JobRepository> jobs;
};

}  // namespace

// Holds the router's state and does its work. It is owned by shared pointer because the body of a
// stream captures it, which lets a stream outlive the router that made it.
class ModelRouter::Engine {
public:
    // A null clock falls back to the system clock and an empty sleeper to pause, so both time and
    // waiting can be replaced by the caller.
    Engine(std::vector<ProviderPtr> providers, std::shared_ptr<JournalRepository> journal,
           std::shared_ptr<ContextRepository> contexts, std::shared_ptr<const Clock> clock, Sleeper sleeper)
        : providers_(registeredWithIds(std::move(providers))), journal_(std::move(journal)), contexts_(std::move(contexts)),
          clock_(clock ? std::move(clock) : SystemClock::shared()), sleeper_(sleeper ? std::move(sleeper) : pause) {}

    // Guards the ledger, the provider list and the three repository pointers, which can change
    // while calls are running. The clock and the sleeper are set once and need no lock to read.
    mutable std::mutex mutex;
    SpendLedger ledger;
    std::vector<Registered> providers_;
    std::shared_ptr<JournalRepository> journal_;
    std::shared_ptr<ContextRepository> contexts_;
    std::shared_ptr<JobRepository> jobs_;
    const std::shared_ptr<const Clock> clock_;
    const Sleeper sleeper_;

    Instant now() const { return clock_->now(); }

    // Keeps the providers whose ceiling reaches the most sensitive item of the context, then puts
    // the lowest residency rank first. The sort is stable, so providers of equal rank stay in
    // registration order. A provider dropped here is not asked at all during the call.
    static std::vector<ProviderPtr> eligibleAmong(const std::vector<ProviderPtr>& providers,
                                                  const AssembledContext& context) {
        const auto needed = context.maxSensitivity();
        std::vector<ProviderPtr> kept;
        for (const auto& p : providers)
            if (p->maxSensitivityAccepted() >= needed) kept.push_back(p);
        std::stable_sort(kept.begin(), kept.end(), [](const ProviderPtr& a, const ProviderPtr& b) {
            return a->dataResidency().rank() < b->dataResidency().rank();
        });
        return kept;
    }

    // Explains an empty eligible list. The first registered provider with too low a ceiling is
    // named; if no provider has one, the list can only be empty because nothing is registered.
    static ModelError nothingEligible(const std::vector<ProviderPtr>& providers, const AssembledContext& context) {
        const auto needed = context.maxSensitivity();
        for (const auto& p : providers)
            if (p->maxSensitivityAccepted() < needed)
                return ModelError::sensitivityCeilingExceeded(needed, p->maxSensitivityAccepted(), p->displayName());
        return ModelError::noProviderAvailable("No providers are registered.");
    }

    // ---- the journal ----------------------------------------------------------

    OrvelEvent entry(const ModelRequest& request, OrvelEventKind kind, OrvelActor actor, std::string summary,
                     AuditDetails audit, std::optional<OrvelFailure> failure) const {
        // The bundle and the authority tier are stamped here, so the callers leave them out and
        // each event built by this method still carries them.
        audit.contextBundle = request.context.id;
        audit.authorityTier = request.context.request.authorityTier;
        return OrvelEvent{.id = OrvelEventID(),
                          .kind = kind,
                          .summary = std::move(summary),
                          .occurredAt = now(),
                          .actor = std::move(actor),
                          .office = request.context.request.office,
                          .subject = std::nullopt,
                          .audit = std::move(audit),
                          .failure = std::move(failure)};
    }

    // The caller chooses the severity: degraded for a stream cut after some text arrived, blocked
    // for a refusal or a failed job. `input` is the task text, kept so that it is not lost with
    // the failure.
    OrvelFailure failureRecord(const ModelError& error, FailureSeverity severity, const std::string& input) const {
        return OrvelFailure{.id = FailureID(),
                            .kind = FailureKind::model,
                            .severity = severity,
                            .summary = error.summary(),
                            .detail = std::nullopt,
                            .recoveryAction = error.recovery(),
                            .preservedInput = input,
                            .occurredAt = now(),
                            .actor = OrvelActor::system(),
                            .subject = std::nullopt,
                            .attemptCount = 1,
                            .willRetry = false};
    }

    static void record(const Repositories& repos, const OrvelEvent& event) {
        if (!repos.journal) return;
        try {
            repos.journal->append(event);
        } catch (...) {
            // A journal that cannot be written never fails the call.
        }
    }

    // Journals an answer that arrived in full. The accounting matters beyond the log, since attach
    // seeds the ledger from the journal through SpendHistory.
    void journalCompletion(const Repositories& repos, const ModelRequest& request, const ModelProvider& provider,
                           const std::string& name, const ModelResponse& response, const ContextWindowUse& window) {
        if (!repos.journal) return;
        const auto& context = request.context;
        auto summary = fmt::format("Asked {}: \"{}\" ({} est. tokens, {} context items, {} excluded).", name,
                                   context.request.task, context.estimatedTokens(), context.itemCount(),
                                   context.exclusions.size());
        // The summary mentions the window only when items were dropped for budget; the accounting
        // below carries it either way.
        if (window.itemsDroppedForBudget > 0) summary += fmt::format(" {}", window.summary());
        AuditDetails audit{.action = "model.complete",
                           .toolOrModel = name,
                           .destination = provider.dataResidency().displayName(),
                           .result = std::string(rawValue(response.finishReason)),
                           .accounting = ModelCallAccounting{.costMinorUnits = response.usage.estimatedCostMinorUnits,
                                                             .costIsUnknown = response.usage.costIsUnknown,
                                                             .inputTokens = response.usage.inputTokens,
                                                             .outputTokens = response.usage.outputTokens,
                                                             .window = window}};
        record(repos, entry(request, OrvelEventKind::modelCall, OrvelActor::model(provider.identifier()),
                            std::move(summary), std::move(audit), std::nullopt));
    }

    // Journals a stream cut after text had been delivered. No usage arrives with such an answer,
    // so the cost is written as 0 and flagged unknown, in line with the unpriced call that
    // streamTurn records in the ledger.
    void journalInterruption(const Repositories& repos, const ModelRequest& request, const ModelProvider& provider,
                             const std::string& name, std::int64_t received, const ModelError& error,
                             const ContextWindowUse& window) {
        if (!repos.journal) return;
        const auto& task = request.context.request.task;
        auto summary = fmt::format("Asked {}: \"{}\". The answer stopped after {} and is incomplete.", name, task,
                                   plural(received, "character"));
        AuditDetails audit{.action = "model.stream",
                           .toolOrModel = name,
                           .destination = provider.dataResidency().displayName(),
                           .result = "interrupted",
                           .accounting = ModelCallAccounting{.costMinorUnits = 0, .costIsUnknown = true, .window = window}};
        record(repos, entry(request, OrvelEventKind::modelCall, OrvelActor::model(provider.identifier()),
                            std::move(summary), std::move(audit),
                            failureRecord(error, FailureSeverity::degraded, task)));
    }

    // Journals that the call as a whole got no answer. The system is the actor and no model or
    // destination is named, because no provider served the request.
    void journalRefusal(const Repositories& repos, const ModelRequest& request, const ModelError& error) {
        if (!repos.journal) return;
        AuditDetails audit{.action = "model.complete", .result = "refused"};
        record(repos, entry(request, OrvelEventKind::failure, OrvelActor::system(), error.summary(), std::move(audit),
                            failureRecord(error, FailureSeverity::blocked, request.context.request.task)));
    }

    // ---- agent jobs -------------------------------------------------------------

    static void save(const Repositories& repos, const AgentJob& job) {
        try {
            repos.jobs->save(job);
        } catch (...) {
            // A job that cannot be saved never fails the call.
        }
    }

    // Saves a running job before the provider is asked, so the work is visible while it goes on.
    // The caller must close it with finishJob or failJob, or it stays marked as running.
    std::optional<AgentJob> startJob(const Repositories& repos, const ModelRequest& request,
                                     const ModelProvider& provider, const std::string& name,
                                     const ContextWindowUse& window) const {
        if (!repos.jobs) return std::nullopt;
        const auto& context = request.context;
        const auto at = now();
        AgentJob job{.id = AgentJobID(),
                     .label = context.request.task,
                     .state = JobState::running,
                     .office = context.request.office,
                     .zone = workingZone(context.request.office),
                     .authorityTier = context.request.authorityTier,
                     .modelOrTool = name,
                     .reason = fmt::format("{}. Grounded in {} pieces of context. {}",
                                           provider.dataResidency().displayName(), context.itemCount(),
                                           window.summary()),
                     .createdAt = at,
                     .startedAt = at};
        save(repos, job);
        return job;
    }

    // Works on its own copy of the job and saves it under the same id, so the caller's copy keeps
    // the running state.
    void finishJob(const Repositories& repos, std::optional<AgentJob> job, const ModelResponse& response) const {
        if (!job) return;
        // A provider can return a response and still report a failed finish; the job is then
        // marked failed although the caller receives the response.
        job->state = response.finishReason == FinishReason::failed ? JobState::failed : JobState::succeeded;
        job->finishedAt = now();
        // An unknown cost is stored as no value, so that it cannot be mistaken for a call that
        // cost nothing.
        job->estimatedCostMinorUnits =
            response.usage.costIsUnknown ? std::nullopt : std::optional(response.usage.estimatedCostMinorUnits);
        save(repos, *job);
    }

    void failJob(const Repositories& repos, std::optional<AgentJob> job, const ModelError& error) const {
        if (!job) return;
        job->state = JobState::failed;
        job->finishedAt = now();
        job->failure = failureRecord(error, FailureSeverity::blocked, job->label);
        save(repos, *job);
    }

    // ---- the steps of a call ------------------------------------------------------

    // The spend check, the context store and the eligible list. Refuses (after
    // journaling the refusal) by throwing ModelError.
    std::pair<std::vector<ProviderPtr>, Repositories> prepare(const ModelRequest& request) {
        const auto at = now();
        std::optional<ModelError> breach;
        std::vector<ProviderPtr> registered;
        Repositories repos;
        {
            // The limit check, the providers and the repositories are read under one lock, so the
            // call works from a single consistent state. Later calls to attach or registerProvider
            // do not affect it.
            std::lock_guard lock(mutex);
            breach = ledger.wouldBreach(at);
            registered = providersOf(providers_);
            repos = Repositories{journal_, contexts_, jobs_};
        }
        auto eligible = eligibleAmong(registered, request.context);
        if (breach) {
            // Past the day's limits only on-device providers, which cost nothing, may serve.
            std::erase_if(eligible, [](const ProviderPtr& p) { return p->dataResidency().leavesTheDevice(); });
            // The breach is reported here even if the sensitivity filter had already emptied the
            // list, so the limits take precedence as the reason for refusal.
            if (eligible.empty()) {
                journalRefusal(repos, request, *breach);
                throw *breach;
            }
        }
        // Saving is attempted before the check for an empty list, because the refusal journaled
        // below also refers to the bundle by its id.
        if (repos.contexts) {
            try {
                repos.contexts->save(request.context);
            } catch (...) {
                // A bundle that cannot be stored never fails the call.
            }
        }
        if (eligible.empty()) {
            auto error = nothingEligible(registered, request.context);
            journalRefusal(repos, request, error);
            throw error;
        }
        // The list is never empty here, and both callers rely on it: each pass of their loops
        // either leaves the method or sets `last`, so `last` holds an error once the loop ends.
        return {std::move(eligible), std::move(repos)};
    }

    // Why the provider cannot take the context now, if it cannot.
    static std::optional<ModelError> passOver(const ModelProvider& provider, const std::string& name,
                                              const AssembledContext& context, std::stop_token stop) {
        ProviderAvailability availability;
        // A provider that throws while being asked counts as unavailable, and its error becomes
        // the reason for moving on to the next one.
        try {
            availability = provider.availability(stop);
        } catch (...) {
            return asModelError(std::current_exception(), name);
        }
        if (!availability.isAvailable())
            return ModelError::providerUnavailable(name, availability.reason(), availability.recovery());
        const auto window = provider.capabilities().contextWindowTokens;
        const auto estimated = context.estimatedTokens();
        // An exact fit is accepted: an estimate of 8000 tokens passes a window of 8000 but not one
        // of 7999.
        if (window < estimated) return ModelError::contextTooLarge(estimated, window);
        return std::nullopt;
    }

    void recordUsage(const Usage& usage) {
        // The clock is read before the lock is taken, so the lock covers nothing but the ledger
        // update.
        const auto at = now();
        std::lock_guard lock(mutex);
        ledger.record(usage, at);
    }

    // Counts a call whose cost never became known. A cut stream uses this in place of recordUsage,
    // as it has no usage to record.
    void recordUnpricedCall() {
        const auto at = now();
        std::lock_guard lock(mutex);
        ledger.recordUnpricedCall(at);
    }

    // One provider's completion with retries of transient ModelErrors.
    ModelResponse attempts(const ModelProvider& provider, const ModelRequest& request, std::stop_token stop) {
        // With maxRetries at 2 the provider is asked at most three times, with pauses of 400 and
        // 800 ms between. The last error then leaves through the rethrow, and complete turns to
        // the next provider.
        for (std::int64_t attempt = 0;; ++attempt) {
            try {
                return provider.complete(request, stop);
            } catch (const ModelError& error) {
                // Only a ModelError can lead to a retry; an exception of another type is not
                // caught here and ends the provider's turn at once.
                if (!error.isTransient() || attempt >= request.budget.maxRetries) throw;
            }
            sleeper_(backoff(attempt), stop);  // a pause cut short still retries
        }
    }

    ModelResponse complete(const ModelRequest& request, std::stop_token stop) {
        auto [eligible, repos] = prepare(request);
        std::optional<ModelError> last;
        for (const auto& provider : eligible) {
            const auto name = provider->displayName();
            // A provider passed over gets no job and no journal entry of its own. Its reason is
            // kept in `last`, and reaches the caller only if no later provider replaces it or
            // answers.
            if (auto reason = passOver(*provider, name, request.context, stop)) {
                last = std::move(reason);
                continue;
            }
            const auto window = request.context.windowUse(provider->capabilities().contextWindowTokens);
            auto job = startJob(repos, request, *provider, name, window);
            try {
                auto response = attempts(*provider, request, stop);
                journalCompletion(repos, request, *provider, name, response, window);
                // Usage is recorded once per answer, after the retries, so failed attempts add
                // nothing to the ledger.
                recordUsage(response.usage);
                finishJob(repos, job, response);
                return response;
            } catch (...) {
                last = asModelError(std::current_exception(), name);
            }
            failJob(repos, job, *last);
            // A stopped call leaves a failed job but no refusal in the journal.
            if (stop.stop_requested()) throw *last;  // the caller has gone: no other provider is asked
        }
        // Reached when each eligible provider was passed over or failed. The journal and the
        // caller both get the error of the last one in the order.
        journalRefusal(repos, request, *last);
        throw *last;
    }

    // What a provider's turn in a stream came to.
    enum class Turn { completed, failedBeforeText, cut, abandoned };

    // Runs one provider's turn: passes its text on, retries while none has gone out, and closes
    // the job before returning. Except when the turn completed, `last` is set on return, and
    // streamBody depends on that when it throws.
    Turn streamTurn(StreamWriter<ModelStreamEvent>& out, const Repositories& repos, const ModelRequest& request,
                    const ModelProvider& provider, const std::string& name, const ContextWindowUse& window,
                    std::optional<AgentJob> job, std::optional<ModelError>& last) {
        const auto stop = out.stopToken();
        // Counts the characters delivered, as graphemes rather than bytes. It also decides what a
        // failure means: at 0 the turn may be retried or handed on, above 0 the answer is cut.
        std::int64_t received = 0;
        for (std::int64_t attempt = 0;; ++attempt) {
            std::optional<ModelError> error;
            bool endedEarly = false;
            try {
                auto chunks = provider.stream(request);
                while (true) {
                    auto chunk = chunks.next(stop);
                    // A stream that ends without a finished chunk is treated as an error and takes
                    // the same path below as one that threw.
                    if (!chunk) {
                        endedEarly = true;
                        error = ModelError::streamInterrupted(name, received, streamEndedEarly);
                        break;
                    }
                    if (chunk->isFinished()) {
                        const auto& response = chunk->response();
                        // The journal, the ledger and the job are brought up to date before the
                        // completed event goes out, so a reader who sees that event finds them
                        // settled.
                        journalCompletion(repos, request, provider, name, response, window);
                        recordUsage(response.usage);
                        finishJob(repos, job, response);
                        out.yield(ModelStreamEvent::completed(response));
                        return Turn::completed;
                    }
                    // An empty chunk is neither forwarded nor counted, so a failure right after it
                    // can still be retried.
                    if (chunk->text().empty()) continue;
                    received += static_cast<std::int64_t>(text::graphemeCount(chunk->text()));
                    out.yield(ModelStreamEvent::delta(chunk->text()));
                }
            } catch (...) {
                error = asModelError(std::current_exception(), name);
            }
            // Read once, so that the retry test and the returned Turn agree even if the stop
            // request arrives in between.
            const bool cancelled = stop.stop_requested();
            // A retry starts the answer from the beginning, so it is allowed only while the reader
            // has seen no text; otherwise the opening would appear twice. `error` is always set
            // here, as the loop above is left only by an early end, a throw or a return.
            if (!cancelled && received == 0 && error->isTransient() && attempt < request.budget.maxRetries) {
                sleeper_(backoff(attempt), stop);  // a pause cut short still retries
                continue;
            }
            failJob(repos, job, *error);
            // If the provider throws after 120 characters, the error passed on names the provider,
            // the count of 120 and the summary of the original error. This holds for a cancelled
            // stream too, which counts as cut rather than abandoned once text has gone out.
            if (received > 0) {
                // Text has been delivered: the answer is cut, never continued elsewhere.
                auto cut = ModelError::streamInterrupted(name, received,
                                                         endedEarly ? std::string(streamEndedEarly) : error->summary());
                recordUnpricedCall();
                journalInterruption(repos, request, provider, name, received, cut, window);
                last = std::move(cut);
                return Turn::cut;
            }
            last = std::move(error);
            // Nothing was delivered, so streamBody may ask the next provider, unless the reader
            // has stopped.
            return cancelled ? Turn::abandoned : Turn::failedBeforeText;
        }
    }

    void streamBody(StreamWriter<ModelStreamEvent>& out, const ModelRequest& request) {
        auto [eligible, repos] = prepare(request);
        std::optional<ModelError> last;
        for (const auto& provider : eligible) {
            const auto name = provider->displayName();
            if (auto reason = passOver(*provider, name, request.context, out.stopToken())) {
                last = std::move(reason);
                continue;
            }
            const auto window = request.context.windowUse(provider->capabilities().contextWindowTokens);
            auto job = startJob(repos, request, *provider, name, window);
            // Sent before any text, so the reader knows where the request is going. After a failed
            // turn the next provider sends its own, and the latest one names the provider in use.
            out.yield(ModelStreamEvent::routed(
                ModelDestination{provider->identifier(), name, provider->dataResidency()}));
            switch (streamTurn(out, repos, request, *provider, name, window, std::move(job), last)) {
                case Turn::completed: return;
                // The interruption is already in the journal, so no refusal is added.
                case Turn::cut: throw *last;
                case Turn::abandoned: return;  // the reader has gone: nobody to answer
                // Leaves only the switch; the loop goes on with the next provider.
                case Turn::failedBeforeText: break;
            }
        }
        journalRefusal(repos, request, *last);
        throw *last;
    }
};

ModelRouter::ModelRouter(std::vector<ProviderPtr> providers, std::shared_ptr<JournalRepository> journal,
                         std::shared_ptr<ContextRepository> contexts, std::shared_ptr<const Clock> clock,
                         Sleeper sleeper)
    : engine_(std::make_shared<Engine>(std::move(providers), std::move(journal), std::move(contexts), std::move(clock),
                                       std::move(sleeper))) {}

ModelRouter::~ModelRouter() = default;

void ModelRouter::setDailySpendLimit(std::optional<std::int64_t> minorUnits) {
    std::lock_guard lock(engine_->mutex);
    engine_->ledger.setDailyLimitMinorUnits(minorUnits);
}

std::int64_t ModelRouter::spentToday() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->ledger.spent();
}

std::optional<std::int64_t> ModelRouter::dailySpendLimit() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->ledger.dailyLimitMinorUnits();
}

std::int64_t ModelRouter::unpricedCallsToday() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->ledger.unpricedCalls();
}

std::optional<std::int64_t> ModelRouter::unpricedCallLimit() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->ledger.dailyUnpricedCallLimit();
}

void ModelRouter::attach(std::shared_ptr<JournalRepository> journal, std::shared_ptr<ContextRepository> contexts) {
    {
        // The repositories are swapped under the lock, which is then released so that reading the
        // journal does not hold up other calls. Calls already running keep the repositories they
        // started with.
        std::lock_guard lock(engine_->mutex);
        engine_->journal_ = journal;
        engine_->contexts_ = std::move(contexts);
    }
    // A null journal turns journaling off and leaves the ledger's counts as they are.
    if (!journal) return;
    const auto now = engine_->now();
    const auto calendar = Calendar::current();
    try {
        // The same instant is used to select the calls, to total them and to seed the ledger, so
        // all three refer to the same day even around midnight.
        const auto total = SpendHistory::today(SpendHistory::modelCallsToday(*journal, now, calendar), now, calendar);
        std::lock_guard lock(engine_->mutex);
        engine_->ledger.seed(total.minorUnits, total.unpricedCalls, now);
    } catch (...) {
        // An unreadable journal leaves the ledger as it was.
    }
}

// A null repository turns job records off for calls that start afterwards.
void ModelRouter::attach(std::shared_ptr<JobRepository> jobs) {
    std::lock_guard lock(engine_->mutex);
    engine_->jobs_ = std::move(jobs);
}

std::vector<ModelRouter::ProviderPtr> ModelRouter::registeredProviders() const {
    std::lock_guard lock(engine_->mutex);
    return providersOf(engine_->providers_);
}

// A provider with an identifier already registered replaces the old one and goes to the end of the
// list, so it now comes after others of the same residency rank.
void ModelRouter::registerProvider(ProviderPtr provider) {
    if (!provider) return;
    auto id = provider->identifier();  // a provider call: made before taking the lock
    std::lock_guard lock(engine_->mutex);
    std::erase_if(engine_->providers_, [&](const Registered& r) { return r.id == id; });
    engine_->providers_.push_back(Registered{std::move(id), std::move(provider)});
}

// An unknown identifier changes nothing. Calls already under way hold their own pointers and may
// still use the removed provider.
void ModelRouter::unregister(const ModelProviderID& id) {
    std::lock_guard lock(engine_->mutex);
    std::erase_if(engine_->providers_, [&](const Registered& r) { return r.id == id; });
}

// Applies the sensitivity filter and the order only. Spend limits, availability and window size
// are checked during a call, so fewer providers may actually be asked.
std::vector<ModelRouter::ProviderPtr> ModelRouter::eligibleProviders(const AssembledContext& context) const {
    return Engine::eligibleAmong(registeredProviders(), context);
}

ModelResponse ModelRouter::complete(const ModelRequest& request, std::stop_token stop) {
    return engine_->complete(request, stop);
}

// The body owns the request and a share of the engine, so neither the caller's request nor the
// router has to outlive the stream. The spend and eligibility checks run inside the body, and
// their refusals are thrown there.
ModelEventStream ModelRouter::stream(ModelRequest request) {
    return ModelEventStream([engine = engine_, request = std::move(request)](StreamWriter<ModelStreamEvent>& out) {
        engine->streamBody(out, request);
    });
}

}  // namespace orvel
