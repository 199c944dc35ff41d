/*
 * Holds one memory entry while it is typed or filled from a transcript, then turns it into a
 * record and stores it. The setters and the transcript loader change the shared state through
 * mutate, and blockedReason is worked out afresh from that state. Saving needs attach to have
 * supplied both a store and an engine. It builds the record from the state first, hands it to the
 * executor for sanction, write and journal, and a completion step brings the outcome back into the
 * state.
 */
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"

#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelAuthority/WriteMemoryAction.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

// The order decides which message shows: with title and body both blank, the title is asked for
// first. Text of whitespace alone counts as blank. The transcript check comes last, so by then
// there is content to read and confirm.
std::optional<std::string> MemoryCaptureState::blockedReason() const {
    if (!isAttached) return "The Vault is not open, so nothing can be saved.";
    if (text::trimmed(title).empty()) return "Give it a title.";
    if (text::trimmed(body).empty()) return "Add the content.";
    if (needsTranscriptConfirmation && !transcriptConfirmed)
        return "Orvel was not sure it heard some of this. Read it, correct anything wrong, then confirm.";
    return std::nullopt;
}

MemoryCaptureModel::MemoryCaptureModel(std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock,
                                       RecordEvent recordEvent)
    : executor_(std::move(executor)), clock_(std::move(clock)), recordEvent_(std::move(recordEvent)) {}

// Passing null for either one leaves the form blocked. A save already under way holds its own
// pointers and finishes with the store and engine it started with.
void MemoryCaptureModel::attach(std::shared_ptr<MemoryRepository> memory, std::shared_ptr<PolicyEngine> engine) {
    memory_ = std::move(memory);
    engine_ = std::move(engine);
    mutate([&](MemoryCaptureState& s) { s.isAttached = memory_ && engine_; });
}

void MemoryCaptureModel::setKind(MemoryKind kind) {
    mutate([&](MemoryCaptureState& s) { s.kind = kind; });
}
void MemoryCaptureModel::setTitle(std::string title) {
    mutate([&](MemoryCaptureState& s) { s.title = std::move(title); });
}
void MemoryCaptureModel::setBody(std::string body) {
    mutate([&](MemoryCaptureState& s) { s.body = std::move(body); });
}
void MemoryCaptureModel::setRationale(std::string rationale) {
    mutate([&](MemoryCaptureState& s) { s.rationale = std::move(rationale); });
}
void MemoryCaptureModel::setConfidence(Confidence::Band band) {
    mutate([&](MemoryCaptureState& s) { s.confidence = band; });
}
void MemoryCaptureModel::setTranscriptConfirmed(bool confirmed) {
    mutate([&](MemoryCaptureState& s) { s.transcriptConfirmed = confirmed; });
}

void MemoryCaptureModel::setOffice(Office office) {
    mutate([&](MemoryCaptureState& s) {
        // Compared before the assignment below, which moves the argument away. Choosing the same
        // office again leaves the sensitivity alone, while going from chiefOfStaff to kivara
        // raises an unchosen internal to restricted.
        const bool moved = !(s.office == office);
        s.office = std::move(office);
        if (!s.sensitivityWasChosen && moved) s.sensitivity = suggestedSensitivity(s.office);
    });
}

void MemoryCaptureModel::setSensitivity(Sensitivity sensitivity) {
    mutate([&](MemoryCaptureState& s) {
        s.sensitivity = sensitivity;
        // Set even when the picked value equals the current one. From then on a change of office
        // no longer touches the sensitivity, until reset.
        s.sensitivityWasChosen = true;
    });
}

// Restores the entry's starting values but leaves isAttached and isSaving alone: the store is
// still there, and a running save clears its own flag when it completes.
void MemoryCaptureModel::reset() {
    mutate([](MemoryCaptureState& s) {
        s.kind = MemoryKind::fact;
        s.title.clear();
        s.body.clear();
        s.rationale.clear();
        s.office = Office::chiefOfStaff();
        // Must follow the office assignment, since the suggestion is read from the office just
        // set.
        s.sensitivity = suggestedSensitivity(s.office);
        s.sensitivityWasChosen = false;
        s.confidence = Confidence::Band::high;
        s.needsTranscriptConfirmation = false;
        s.transcriptConfirmed = false;
        s.outcome = {};
    });
}

// Replaces the title and body, even ones already typed, while kind, office, sensitivity and
// rationale stay as they were. A transcript starts at medium confidence at best, and at low when
// the hearing was uncertain.
void MemoryCaptureModel::loadFromTranscript(const std::string& text, bool wasUncertain) {
    mutate([&](MemoryCaptureState& s) {
        s.body = text;
        s.title = suggestedTitle(text);
        s.needsTranscriptConfirmation = wasUncertain;
        // A confirmation given for an earlier transcript must not count for this text.
        s.transcriptConfirmed = false;
        s.confidence = wasUncertain ? Confidence::Band::low : Confidence::Band::medium;
        s.outcome = {};
    });
}

Sensitivity MemoryCaptureModel::suggestedSensitivity(const Office& office) {
    return office == Office::kivara() ? Sensitivity::restricted : Sensitivity::internal;
}

// Takes the text up to the first full stop, exclamation or question mark and keeps at most nine
// words. "Call the school. Then rest." gives "Call the school", and a sentence of ten words gives
// its first nine and an ellipsis. Text that begins with such a mark gives an empty title, so the
// form then asks for one.
std::string MemoryCaptureModel::suggestedTitle(std::string_view input) {
    const auto trimmed = text::trimmed(input);
    if (trimmed.empty()) return {};
    const auto end = trimmed.find_first_of(".!?");
    // With no end mark the position is npos and substr takes the whole text. The word views below
    // point into this string, so it has to outlive them unchanged.
    const std::string sentence = trimmed.substr(0, end);
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= sentence.size()) {
        const auto space = sentence.find(' ', start);
        const auto stop = space == std::string::npos ? sentence.size() : space;
        // Runs of spaces produce empty spans, which are skipped, so double spaces do not use up
        // the nine words.
        if (stop > start) words.emplace_back(sentence.data() + start, stop - start);
        if (space == std::string::npos) break;
        start = space + 1;
    }
    // A short sentence is returned with its own spacing; a longer one is rejoined with single
    // spaces.
    if (words.size() <= 9) return sentence;
    std::string title;
    for (std::size_t i = 0; i < 9; ++i) {
        if (i > 0) title += ' ';
        title += words[i];
    }
    return title + "\u2026";
}

// Each office maps to exactly one class, with project management for those not named here.
std::set<DataClass> MemoryCaptureModel::dataClasses(const Office& office) {
    if (office == Office::kivara()) return {DataClass::familyNarrative};
    if (office == Office::homeOffice()) return {DataClass::financial};
    return {DataClass::projectManagement};
}

// Does not check whether saving is allowed; that is up to save. Every timestamp comes from the one
// `now`. Restricted records are denied to external models, others are allowed only deidentified,
// and narratives alone get permanent retention.
MemoryRecord MemoryCaptureModel::makeRecord(Instant now) const {
    const auto& s = state();
    const auto body = text::trimmed(s.body);
    // The rationale is read for decisions only, so reasoning typed before switching to another
    // kind stays out of the record. Narrative leaves the switch and is built after it, which gives
    // the lambda a return on every path.
    auto payload = [&] {
        switch (s.kind) {
            case MemoryKind::fact: return MemoryPayload::fact({.value = body});
            case MemoryKind::decision:
                return MemoryPayload::decision({.decision = body,
                                                .rationale = text::trimmed(s.rationale),
                                                .owner = OrvelActor::user(),
                                                .decidedAt = now});
            case MemoryKind::event: return MemoryPayload::event({.summary = body, .occurredAt = now});
            case MemoryKind::narrative: break;
        }
        return MemoryPayload::narrative({.body = body});
    }();
    Provenance provenance;
    provenance.source = Provenance::Source::human(OrvelActor::user());
    provenance.capturedAt = now;
    provenance.freshness = Freshness::live();
    // The flag stays set after the owner confirms, so even a confirmed transcript is marked as
    // voice and gets no lastVerifiedAt.
    if (s.needsTranscriptConfirmation) provenance.originalSignalReference = "voice transcript";
    return MemoryRecord{
        .id = MemoryRecordID(),
        .title = text::trimmed(s.title),
        .payload = std::move(payload),
        .provenance = std::move(provenance),
        .createdAt = now,
        .updatedAt = now,
        .lastVerifiedAt = s.needsTranscriptConfirmation ? std::nullopt : std::optional<Instant>(now),
        .confidence = Confidence(s.confidence),
        .sensitivity = s.sensitivity,
        .owningOffice = s.office,
        .dataClasses = dataClasses(s.office),
        .relatedObjects = {},
        .retention = s.kind == MemoryKind::narrative ? RetentionPolicy::permanent : RetentionPolicy::compressible,
        .externalModelPolicy = s.sensitivity == Sensitivity::restricted ? ExternalModelPolicy::denied
                                                                          : ExternalModelPolicy::deidentifiedOnly,
        .supersedes = std::nullopt,
        .supersededBy = std::nullopt,
    };
}

void MemoryCaptureModel::save() {
    if (!state().canSave() || !memory_ || !engine_) return;
    // Set before the work is handed over, so a second call stops at the check above while this one
    // runs.
    mutate([](MemoryCaptureState& s) { s.isSaving = true; });
    const auto now = clock_->now();
    auto record = makeRecord(now);
    // Shared by the two callbacks: the work fills it and the completion reads it, which relies on
    // the executor running the completion after the work.
    auto outcome = std::make_shared<MemoryCaptureOutcome>();
    // The work captures copies and never `this`, so the form can be edited or destroyed while the
    // record is being written.
    executor_->run(
        [record, now, outcome, memory = memory_, engine = engine_, recordEvent = recordEvent_] {
            // The journal is written after the fact; a journal that fails
            // does not undo or hide what happened to the record.
            auto journal = [&](const OrvelEvent& event) {
                // Without this catch, a journal that throws after the store took the record would
                // land in the handlers below and report a saved record as failed.
                try {
                    if (recordEvent) recordEvent(event);
                } catch (...) {
                }
            };
            auto failWith = [&](std::string summary, std::string detail, std::string recovery) {
                OrvelFailure failure{
                    .kind = FailureKind::action,
                    .severity = FailureSeverity::blocked,
                    .summary = std::move(summary),
                    .detail = std::move(detail),
                    .recoveryAction = std::move(recovery),
                    .preservedInput = record.title,
                    .occurredAt = now,
                    .actor = OrvelActor::user(),
                    .attemptCount = 1,
                    .willRetry = false,
                };
                *outcome = MemoryCaptureOutcome::failed(failure);
                // Filed under the record's office, so its title stays inside
                // that office's boundary.
                journal(OrvelEvent::failed(failure, record.owningOffice));
            };
            try {
                const WriteMemoryAction action(record);
                const auto request = action.authorityRequest(OrvelActor::user(), now);
                const HumanConfirmation confirmation{.channel = ConfirmationChannel::inApp,
                                                     .confirmedAt = now,
                                                     .confirmedBy = OrvelActor::user()};
                // Sanction comes before the write, so when it throws the store is not reached.
                // What is saved is the record inside the sanctioned action, not the captured copy.
                const auto sanctioned = engine->sanction(action, request, confirmation, now);
                memory->save(sanctioned.action().record);
                journal(OrvelEvent{
                    .id = OrvelEventID(),
                    .kind = OrvelEventKind::userAction,
                    .summary = "Saved " + text::lowercased(displayName(record.kind())) + " \"" + record.title +
                               "\" to memory.",
                    .occurredAt = now,
                    .actor = OrvelActor::user(),
                    .office = record.owningOffice,
                    .subject = OrvelReference(OrvelReference::Kind::memoryRecord, record.id.rawValue, record.title),
                    .audit = sanctioned.auditDetails(std::nullopt, std::nullopt, std::string("written"), std::nullopt),
                    .failure = std::nullopt,
                });
                *outcome = MemoryCaptureOutcome::saved(record.title, record.kind());
            } catch (const AuthorityError& e) {
                // A refusal by the authority layer gets its own wording and points to the policy
                // settings. Anything else thrown is reported as a Vault problem.
                failWith("Orvel declined to save that.", e.summary(),
                         "Check Settings \u203A Authority for the policy that applies.");
            } catch (const std::exception& e) {
                failWith("Orvel could not write to the Vault.", e.what(),
                         "Your text is still here. Check the Vault in Settings.");
            } catch (...) {
                failWith("Orvel could not write to the Vault.", "An unknown error.",
                         "Your text is still here. Check the Vault in Settings.");
            }
        },
        [this, alive = alive_, outcome] {
            // The destructor clears this flag, and the shared pointer keeps it readable after the
            // model is gone. It has to be checked before anything touches `this`, and since it is
            // a plain bool the completion must run on the thread that destroys the model.
            if (!*alive) return;
            mutate([&](MemoryCaptureState& s) {
                // Both fields change in one step, so the state never shows a finished save beside
                // the previous outcome. The entry's text is not cleared, which leaves it ready for
                // another try after a failure.
                s.outcome = *outcome;
                s.isSaving = false;
            });
        });
}

}  // namespace orvel
