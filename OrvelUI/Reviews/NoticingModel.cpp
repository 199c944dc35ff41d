/*
 * Runs conflict scans and signal readings on the executor and publishes their results as state
 * changes. A refresh chains a scan, the gathering of signals, the engine's answer and a journal
 * entry; a plain scan stops after the conflicts. Background work uses copies of the builder and
 * engine and leaves its result in a shared box that the completion picks up. Completions first
 * check that the model still exists, and those of scans and readings also compare generation
 * numbers so that a superseded result is not published. Stores and engine may be attached after
 * construction, and each attachment must be followed by `settle` to bring the flags up to date.
 */
#include "OrvelUI/Reviews/NoticingModel.h"

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

// Gives "1 signal", but "0 signals" and "3 signals"; it suits only nouns that take a plain s.
std::string noticingCount(int n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace

// The opening state already tells "not looked yet" from "cannot look", depending on whether an
// engine was wired. `canHold` stays false, since the proposal store can arrive only through
// `attach`.
NoticingModel::NoticingModel(Wiring wiring) : wiring_(std::move(wiring)) {
    const bool engine = static_cast<bool>(wiring_.engine);
    setState(NoticingState{
        .noticing = placeholder(engine ? Noticing::Outcome::notLookedYet() : Noticing::Outcome::cannotLook(noEngineReason),
                                wiring_.clock->now()),
        .canLook = engine});
}

Noticing NoticingModel::placeholder(Noticing::Outcome outcome, Instant at) {
    return Noticing{.outcome = std::move(outcome), .hours = WorkingHours::stated(), .generatedAt = at};
}

// Replaces only a "cannot look" outcome, so a finished reading survives a later attachment. The
// old `generatedAt` is kept because attaching an engine reads nothing new.
void NoticingModel::settle() {
    mutate([&](NoticingState& s) {
        s.canLook = static_cast<bool>(wiring_.engine);
        s.canHold = proposals_ != nullptr;
        // Only an engine lets Orvel look; attaching stores alone does not.
        if (s.noticing.outcome.kind() == Noticing::Outcome::Case::cannotLook && wiring_.engine)
            s.noticing = placeholder(Noticing::Outcome::notLookedYet(), s.noticing.generatedAt);
    });
}

// Work already handed to the executor has its own copy of the builder and finishes with the
// previous stores. A refresh still waiting for its scan copies the builder later, so its reading
// uses the new ones.
void NoticingModel::attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<RuleRepository> rules,
                           std::shared_ptr<ProposalRepository> proposals) {
    wiring_.builder.attach(std::move(tasks), std::move(rules));
    proposals_ = std::move(proposals);
    settle();
}

void NoticingModel::attach(Read engine) {
    wiring_.engine = std::move(engine);
    settle();
}

void NoticingModel::scan(Instant now) {
    if (state().isScanning) return;
    startScan(now, nullptr);
}

// `then` is the step that waits for this scan: empty for a plain scan, the signal reading for a
// refresh.
void NoticingModel::startScan(Instant now, std::function<void()> then) {
    const auto generation = ++scanGeneration_;
    mutate([](NoticingState& s) { s.isScanning = true; });
    auto scanned = std::make_shared<std::optional<ConflictScan>>();
    // The worker captures no `this`, only a copy of the builder and the shared box, so it can
    // finish even if the model is destroyed meanwhile.
    wiring_.executor->run([builder = wiring_.builder, now, scanned] { *scanned = builder.conflicts(now); },
                          [this, alive = alive_, scanned, generation, then] {
                              // `alive` is a shared copy of the flag that the destructor clears,
                              // so it can be read after the model is gone. It must be tested
                              // before any member is touched.
                              if (!*alive) return;
                              if (generation == scanGeneration_ && *scanned)
                                  mutate([&](NoticingState& s) {
                                      // The conflicts and the flag change in one mutation, so
                                      // observers do not see the new conflicts while the scan
                                      // still counts as running.
                                      s.conflicts = std::move(**scanned);
                                      s.isScanning = false;
                                  });
                              // Called outside the generation test, so a refresh queued behind
                              // this scan continues even when the scan's own result was not
                              // published.
                              if (then) then();
                          });
}

void NoticingModel::refresh(Instant now) {
    if (state().isReading) return;
    // Without an engine the refresh ends here: the outcome is updated at once, and there is no
    // scan and no journal entry.
    if (!wiring_.engine) {
        mutate([&](NoticingState& s) { s.noticing = placeholder(Noticing::Outcome::cannotLook(noEngineReason), now); });
        return;
    }
    const auto generation = ++readGeneration_;
    // Set before the scan starts, not when the signals are read, so a second refresh requested
    // during the scan is ignored too.
    mutate([](NoticingState& s) { s.isReading = true; });
    // Kept as a closure because it runs either at once or after the scan. The builder and engine
    // are copied when it runs, so it picks up whatever was attached during the wait.
    auto read = [this, alive = alive_, generation, now] {
        if (!*alive || generation != readGeneration_) return;
        auto result = std::make_shared<std::optional<Noticing>>();
        wiring_.executor->run(
            [builder = wiring_.builder, engine = wiring_.engine, now, result] {
                auto gathering = builder.gather(now);
                // An empty brief ends the work before the engine is called, so no model is asked
                // about nothing. The gathered health still goes along, which lets the screen show
                // whether sources failed.
                if (gathering.brief.isEmpty()) {
                    *result = Noticing{.outcome = Noticing::Outcome::nothingToRead(),
                                       .hours = gathering.brief.hours,
                                       .sourceHealth = gathering.health,
                                       .generatedAt = now};
                    return;
                }
                try {
                    auto answer = engine(gathering.brief, Office::chiefOfStaff(), now);
                    // Copied rather than moved, because the catch block below still needs the
                    // gathered list if the engine's answer cannot be turned into a reading.
                    auto health = gathering.health;
                    // Signals left out for lack of room are reported like an unavailable source.
                    // With 3 withheld from a brief of 12, the entry begins "3 of 12 signals did
                    // not fit".
                    if (answer.withheld > 0)
                        health.push_back(SourceHealth{
                            .sourceName = "Signals",
                            .freshness = Freshness::unavailable(
                                std::to_string(answer.withheld) + " of " +
                                std::to_string(gathering.brief.signals.size()) +
                                " signals did not fit the context Orvel may hand a model, so this reading does not "
                                "rest on them.")});
                    // The count goes into either outcome, so a reading that ends without
                    // suggestions can still say how many were discarded.
                    const int dropped = answer.reading.dropped;
                    *result = Noticing{.signals = std::move(answer.signalsRead),
                                       .suggestions = answer.reading.suggestions,
                                       .outcome = answer.reading.foundNothing() ? Noticing::Outcome::nothingToSuggest(dropped)
                                                                                : Noticing::Outcome::suggested(dropped),
                                       .hours = gathering.brief.hours,
                                       .sourceHealth = std::move(health),
                                       .generatedAt = now};
                } catch (...) {
                    *result = SuggestionEngine::stopped(std::current_exception(), gathering.brief.signals,
                                                        gathering.brief.hours, gathering.health, now);
                }
            },
            [this, alive, generation, result, now] {
                // A reading that answers after a newer one began is dropped.
                if (!*alive || generation != readGeneration_ || !*result) return;
                mutate([&](NoticingState& s) { s.noticing = std::move(**result); });
                // `n` refers to the stored reading, not to a copy, so the event must be built from
                // it before the state is mutated again.
                const auto& n = state().noticing;
                wiring_.recordEvent(OrvelEvent{
                    .id = OrvelEventID(newUUIDString()),
                    .kind = OrvelEventKind::system,
                    .summary = readingSentence(n),
                    .occurredAt = now,
                    .actor = OrvelActor::system(),
                    .office = std::nullopt,
                    .subject = std::nullopt,
                    .audit = AuditDetails{.action = "noticing.read",
                                          .result = std::to_string(n.suggestions.size()) + " suggested, " +
                                                    std::to_string(n.dropped()) + " dropped"},
                    .failure = std::nullopt});
                // Cleared only after the event is recorded, so `refresh` turns away new requests
                // until this reading is in the journal.
                mutate([](NoticingState& s) { s.isReading = false; });
            });
    };
    // The scan runs first; one already running is not repeated.
    if (state().isScanning)
        read();
    else
        startScan(now, read);
}

// Here `signals` counts what the reading rests on, not what was gathered, so withheld signals do
// not raise the number.
std::string NoticingModel::readingSentence(const Noticing& n) {
    const int signals = static_cast<int>(n.signals.size());
    const int suggested = static_cast<int>(n.suggestions.size());
    const int d = n.dropped();
    switch (n.outcome.kind()) {
        case Noticing::Outcome::Case::cannotLook:
            // The reason is dereferenced without a check, so a "cannot look" outcome must carry
            // one.
            return "Orvel could not read today's signals: " + *n.outcome.reason();
        case Noticing::Outcome::Case::nothingToSuggest:
            // With 4 signals and 1 dropped: "Orvel read 4 signals and had nothing to suggest; 1
            // suggestion was discarded as ungrounded." With none dropped, the part after the
            // semicolon disappears.
            return "Orvel read " + noticingCount(signals, "signal") + " and had nothing to suggest" +
                   (d > 0 ? "; " + std::to_string(d) + " suggestion" + (d == 1 ? " was" : "s were") +
                                " discarded as ungrounded"
                          : std::string()) +
                   ".";
        case Noticing::Outcome::Case::suggested:
            // With 5 signals, 2 suggestions and 3 dropped, the middle reads "suggested 2, each
            // tied to a record it holds; 3 more were discarded as ungrounded".
            return "Orvel read " + noticingCount(signals, "signal") + " and suggested " + std::to_string(suggested) +
                   ", each tied to a record it holds" +
                   (d > 0 ? "; " + std::to_string(d) + " more " + (d == 1 ? "was" : "were") + " discarded as ungrounded"
                          : std::string()) +
                   ". Nothing was done.";
        case Noticing::Outcome::Case::refused:
            return "Orvel refused to send today's signals to any model it has: " + n.sentence();
        case Noticing::Outcome::Case::failed: return "Orvel could not read today's signals. " + n.sentence();
        case Noticing::Outcome::Case::notLookedYet: return "Orvel was asked to read today's signals and had not started.";
        case Noticing::Outcome::Case::nothingToRead: return "Orvel looked for signals and there were none to read.";
    }
    // Reached only by a kind without a case above. Leaving out a default label lets compilers warn
    // when a new kind is not handled.
    return {};
}

// Every call creates new task and proposal ids, so two proposals made from the same suggestion
// cannot be recognised as duplicates by id. The task and the proposal around it share one
// provenance, derived from the suggestion's references.
ProposedAction NoticingModel::proposal(const Suggestion& suggestion, Instant now) {
    const Provenance provenance(Provenance::Source::derived(suggestion.references()), now, Freshness::asOf(now));
    const auto because = suggestion.because();
    NextAction task{.id = TaskID(newUUIDString()),
                    .title = suggestion.line,
                    .notes = because,
                    .project = std::nullopt,
                    .office = suggestion.office,
                    .sensitivity = suggestion.sensitivity,
                    .createdAt = now,
                    .modifiedAt = now,
                    .provenance = provenance};
    // The first signal with a quote supplies the evidence: if the first of three has none and the
    // other two do, the second is used. With no quotes at all it stays unset.
    std::optional<std::string> evidence;
    for (const auto& signal : suggestion.signals)
        if (signal.quote) {
            evidence = signal.quote;
            break;
        }
    const auto records = static_cast<int>(suggestion.signals.size());
    return ProposedAction{
        .id = ProposalID(newUUIDString()),
        .payload = ProposedAction::Payload::createTask(std::move(task)),
        .summary = "Add \u201C" + suggestion.line + "\u201D to your tasks.",
        .rationale = Rationale{.summary = because,
                               .assessment = std::nullopt,
                               .openQuestions = {"Orvel suggested this from " + noticingCount(records, "record") +
                                                 " it holds. It has not replied to anyone or moved anything."}},
        .evidence = std::move(evidence),
        .office = suggestion.office,
        .sensitivity = suggestion.sensitivity,
        .state = ProposedAction::State::pending,
        .proposedAt = now,
        .decidedAt = std::nullopt,
        .provenance = provenance};
}

void NoticingModel::hold(const Suggestion& suggestion, Instant now) {
    if (!proposals_) {
        mutate([](NoticingState& s) { s.lastHold = "Orvel cannot hold anything yet — the Vault is still opening."; });
        return;
    }
    // Built before the work is queued, so the worker has its own copy and the caller's suggestion
    // need not outlive this call.
    auto held = proposal(suggestion, now);
    // Two flags describe three endings: saved, failed, and neither, which means the store already
    // had a matching pending proposal.
    struct Outcome {
        bool saved = false;
        bool failed = false;
    };
    auto out = std::make_shared<Outcome>();
    wiring_.executor->run(
        [store = proposals_, held, out] {
            try {
                // `hold` does not block a second press, so two holds of one suggestion can both be
                // queued. The duplicate check is therefore left to the store, at the moment of
                // saving.
                out->saved = store->saveIfNoPendingDuplicate(held);
            } catch (...) {
                out->failed = true;
            }
        },
        [this, alive = alive_, out, office = held.office, now] {
            if (!*alive) return;
            // Tested before `saved`, because a failed save leaves that flag false as well and
            // would otherwise be announced as a duplicate.
            if (out->failed) {
                mutate([](NoticingState& s) { s.lastHold = "Orvel could not hold that. Nothing was changed."; });
                return;
            }
            if (!out->saved) {
                mutate([](NoticingState& s) { s.lastHold = "That is already waiting for you in Inbox & approvals."; });
                return;
            }
            mutate([](NoticingState& s) { s.lastHold = "Waiting for you in Inbox & approvals. Nothing has been added."; });
            // Only a newly saved proposal is journaled, and it is recorded as the user's action,
            // while readings are recorded as the system's.
            wiring_.recordEvent(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                           .kind = OrvelEventKind::userAction,
                                           .summary = "Orvel held one suggestion at the approvals gate. Nothing was added.",
                                           .occurredAt = now,
                                           .actor = OrvelActor::user(),
                                           .office = office,
                                           .subject = std::nullopt,
                                           .audit = AuditDetails{.action = "proposal.create", .result = "1"},
                                           .failure = std::nullopt});
        });
}

// Clears only the message; a proposal that was held stays in the store.
void NoticingModel::dismissHold() {
    mutate([](NoticingState& s) { s.lastHold.reset(); });
}

}  // namespace orvel
