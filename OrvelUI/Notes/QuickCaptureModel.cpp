/*
 * Files a quickly typed thought as a note and keeps the field, the confirmation and the failure in
 * step with the write. `save` takes a snapshot of the text, hands the store call to the executor
 * and finishes in a second callback that updates the state, records an event and answers the
 * caller. The field stays editable meanwhile, so success removes only what was filed, and failure
 * leaves the text alone. `isSaving` lets one capture run at a time, and a store must be attached
 * before a save can succeed.
 */
#include "OrvelUI/Notes/QuickCaptureModel.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

// An `exception_ptr` can be read only by throwing it again. It must not be null, which the caller
// checks first.
std::string describeCaptureError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

// What is left of the field once `kept` is filed: the words typed after it
// while it was written, or, when the owner changed the kept words too, the
// whole field, as nothing in it is sure to be kept.
std::string unkept(const std::string& field, const std::string& kept) {
    // With "Call Ana" kept, a field of "Call Ana\nbuy milk" becomes "buy milk", while "Call Bo" no
    // longer starts with the kept text and is returned whole.
    if (!field.starts_with(kept)) return field;
    // The search starts right after the kept text and skips the whitespace between. An unchanged
    // field, or one with only spaces added, finds nothing and becomes empty.
    const auto rest = field.find_first_not_of(" \t\r\n", kept.size());
    return rest == std::string::npos ? std::string() : field.substr(rest);
}

}  // namespace

bool QuickCaptureState::canSave() const { return !isSaving && !text::isBlank(text); }

QuickCaptureModel::QuickCaptureModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                                     std::shared_ptr<const Clock> clock)
    : recordEvent_(std::move(recordEvent)), executor_(std::move(executor)), clock_(std::move(clock)) {}

// A null pointer detaches the store. A capture already running holds its own reference and still
// writes to the store it began with.
void QuickCaptureModel::attach(std::shared_ptr<NoteRepository> notes) {
    store_ = std::move(notes);
    mutate([&](QuickCaptureState& s) { s.isConnected = store_ != nullptr; });
}

// Also accepted while a capture runs; `unkept` sorts out afterwards what was added.
void QuickCaptureModel::setText(std::string text) {
    mutate([&](QuickCaptureState& s) { s.text = std::move(text); });
}

// `save` does not clear the title, so it stays through a later failed capture until it is
// dismissed here or replaced by the next success.
void QuickCaptureModel::dismissConfirmation() {
    mutate([](QuickCaptureState& s) { s.savedTitle.reset(); });
}

void QuickCaptureModel::dismissFailure() {
    mutate([](QuickCaptureState& s) { s.lastFailure.reset(); });
}

// The text goes in untrimmed, which `unkept` relies on to find it again at the start of the field.
// Each call makes a new id, so trying again after a failure files under a different one.
Note QuickCaptureModel::makeNote(const std::string& text, Instant createdAt, Instant now) {
    Provenance provenance;
    provenance.source = Provenance::Source::human(OrvelActor::user());
    provenance.capturedAt = now;
    provenance.freshness = Freshness::live();
    return Note(NoteID(newUUIDString()), Note::derivedTitle(text, Note::titleLimit), text, std::nullopt,
                Office::chiefOfStaff(), std::nullopt, Sensitivity::restricted, createdAt, now, std::nullopt,
                std::nullopt, std::move(provenance));
}

// Preserves the field as it stands when the failure is built, including words typed while the
// write was running.
OrvelFailure QuickCaptureModel::failure(Instant now, std::string summary, std::string detail,
                                        std::string recovery) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::blocked,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = state().text,
                        .occurredAt = now,
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

void QuickCaptureModel::save(Instant now, std::function<void(bool)> done) {
    // Holds `done` by reference, so it serves only the early exits, before `done` is moved into
    // the completion.
    auto answer = [&done](bool kept) {
        if (done) done(kept);
    };
    if (state().isSaving) return answer(false);  // the running capture answers for this text
    // Cleared before the blank check, so even an attempt with nothing to keep takes the old
    // failure away.
    mutate([](QuickCaptureState& s) { s.lastFailure.reset(); });
    if (!state().canSave()) return answer(false);
    if (!store_) {
        auto f = failure(now, "Not captured \u2014 the Vault is not open yet.",
                         "Orvel keeps notes in the Vault, and it had not finished opening.",
                         "Your words are still here. Try again in a moment.");
        mutate([&](QuickCaptureState& s) { s.lastFailure = std::move(f); });
        return answer(false);
    }
    // The creation time comes from the clock and the other time from the caller, so the two can
    // differ.
    const auto note = makeNote(state().text, clock_->now(), now);
    // Set before the work is handed over, so that a second `save` is turned away above and the
    // same words are not filed twice.
    mutate([](QuickCaptureState& s) { s.isSaving = true; });
    // Shared by both callbacks: the first stores what was thrown, the second reads it, and null
    // means the note was saved.
    auto error = std::make_shared<std::exception_ptr>();
    executor_->run(
        [store = store_, note, error] {
            // Uses its own copies of the store pointer and the note, never `this`, so the write
            // can finish after the model is gone.
            try {
                store->save(note);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, alive = std::weak_ptr<bool>(alive_), note, now, error, done = std::move(done)] {
            // Tested before any member is touched. If the model is gone, the note may well be
            // stored, but no event is recorded and `done` is not called.
            if (alive.expired()) return;
            if (*error) {
                auto f = failure(now, "Not captured.", describeCaptureError(*error),
                                 "Your words are still here. Copy them somewhere safe and try again.");
                mutate([&](QuickCaptureState& s) {
                    s.isSaving = false;
                    s.lastFailure = std::move(f);
                });
                if (done) done(false);
                return;
            }
            // `note.body` is the snapshot and `s.text` the field as it is now, so the difference
            // is what was typed during the write.
            mutate([&](QuickCaptureState& s) {
                s.isSaving = false;
                s.text = unkept(s.text, note.body);
                s.savedTitle = note.title;
            });
            if (recordEvent_)
                recordEvent_(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                                        .kind = OrvelEventKind::userAction,
                                        .summary = "Captured a thought: " + note.title,
                                        .occurredAt = now,
                                        .actor = OrvelActor::user(),
                                        .office = Office::chiefOfStaff(),
                                        .subject = std::nullopt,
                                        .audit = AuditDetails{.action = "note.capture", .result = "saved"},
                                        .failure = std::nullopt});
            // Called last, so the caller finds the field, the title and the event already settled.
            if (done) done(true);
        });
}

}  // namespace orvel
