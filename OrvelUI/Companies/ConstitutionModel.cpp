/*
 * Keeps the owner's constitution as screen state, read from a store and written back to it.
 * `attach` supplies the store and starts a read, on the executor when there is one and inline
 * otherwise; `show` publishes the outcome unless something newer has already been shown. `save`
 * refuses until the stored words are known, so that they cannot be overwritten unseen. Reads and
 * saves share `readOrder_`, which settles whose result stands.
 */
#include "OrvelUI/Companies/ConstitutionModel.h"

#include <exception>
#include <utility>

namespace orvel {

namespace {

OrvelFailure constitutionFailure(FailureSeverity severity, std::string summary, std::string detail,
                                 std::string recovery, Instant at) {
    OrvelFailure failure;
    failure.kind = FailureKind::localService;
    failure.severity = severity;
    failure.summary = std::move(summary);
    failure.detail = std::move(detail);
    failure.recoveryAction = std::move(recovery);
    failure.occurredAt = at;
    failure.actor = OrvelActor::system();
    failure.attemptCount = 1;
    failure.willRetry = false;
    return failure;
}

const char* const saveRecovery = "Nothing was changed. Try again once the Vault is open.";

}  // namespace

// The outcome of one read, shared by the job that fills it in and the completion that shows it.
// `succeeded` with nothing in `stored` means the store was read and held no constitution, which is
// not a failure.
struct ConstitutionModel::Read {
    ReadOrder::Stamp stamp = 0;
    bool succeeded = false;
    std::optional<Constitution> stored;
    std::string error;
};

ConstitutionModel::ConstitutionModel(RecordEvent recordEvent, std::shared_ptr<const Clock> clock,
                                     std::shared_ptr<Executor> executor)
    : recordEvent_(std::move(recordEvent)), clock_(std::move(clock)), executor_(std::move(executor)) {}

// Completions hold their own copy of this flag, so one that runs after the model is gone can still
// check it and leave.
ConstitutionModel::~ConstitutionModel() { *alive_ = false; }

void ConstitutionModel::attach(std::shared_ptr<ConstitutionRepository> store) {
    store_ = std::move(store);
    readOrder_.dropBegun();  // what the store before held is not this one's
    // Set before `load` queues the work, so `save` refuses from this moment on. An inline read
    // needs no such mark, since it has finished when `attach` returns.
    if (executor_) mutate([](ConstitutionModelState& s) { s.isReading = true; });
    load();
}

void ConstitutionModel::readFrom(ConstitutionRepository& store, Read& read) {
    try {
        read.stored = store.load();
        read.succeeded = true;
    } catch (const std::exception& e) {
        read.error = e.what();
    } catch (...) {
        read.error = "An unknown error.";
    }
}

void ConstitutionModel::load() {
    if (!store_) return;
    auto read = std::make_shared<Read>();
    if (!executor_) {
        read->stamp = readOrder_.stamp();
        readFrom(*store_, *read);
        show(*read);
        return;
    }
    ++readsInFlight_;
    executor_->run(
        [store = store_, read, stamper = readOrder_.stamper()] {
            // Stamped when the job starts, not when it is queued: a read that waited behind a save
            // and then saw the saved words counts as newer than that save.
            read->stamp = stamper();
            readFrom(*store, *read);
        },
        [this, alive = alive_, read] {
            // Must come before any member is touched, because `this` may no longer exist.
            if (!*alive) return;
            --readsInFlight_;
            show(*read);
        });
}

void ConstitutionModel::show(Read& read) {
    // A dropped result clears the reading mark only when no other read is under way. If two stores
    // are attached in quick succession, the first one's late result leaves the mark for the second
    // to clear.
    if (!readOrder_.admit(read.stamp)) {
        // A later read or a save has shown; this one is older than both.
        if (readsInFlight_ == 0) mutate([](ConstitutionModelState& s) { s.isReading = false; });
        return;
    }
    if (read.succeeded) {
        setState({std::move(read.stored), std::nullopt});
        return;
    }
    // Kept apart from the state so that a refused `save` can quote the same cause later.
    unreadableDetail_ = read.error;
    setState({std::nullopt,
              constitutionFailure(FailureSeverity::degraded, readFailureSummary, read.error,
                                  "It has not been lost — the file is still in your Vault. Orvel is running on "
                                  "its own laws and behaviours in the meantime, and is not using anything you "
                                  "wrote. Reopen Orvel, and if it persists, check that the Vault folder can be "
                                  "read.",
                                  clock_->now()),
              true});
}

// Returns nothing when the constitution was kept, otherwise the reason. The three refusals below
// come before any write and leave the state alone; only a failed write also puts its failure in
// the state.
std::optional<OrvelFailure> ConstitutionModel::save(const Constitution& constitution, Instant now) {
    if (!store_)
        return constitutionFailure(FailureSeverity::blocked, saveFailureSummary,
                                   "The Vault is not open yet, so there is nowhere to keep it.", saveRecovery, now);
    // What could not be read would be overwritten by what was typed over
    // the shipped parts: the owner's own words would be lost.
    if (state().isUnreadable)
        return constitutionFailure(
            FailureSeverity::blocked, unreadableSaveSummary, unreadableDetail_,
            "Nothing was changed: your constitution is still in your Vault as it was. Reopen Orvel so it can read it "
            "again, and if it persists, check that the Vault folder can be read. Then make your change.",
            now);
    // Nothing read yet: the owner's stored words are not known, and would
    // be lost under what was typed over the shipped parts.
    if (state().isReading)
        return constitutionFailure(FailureSeverity::blocked, stillReadingSaveSummary,
                                   "What your Vault holds has not been read yet.",
                                   "Nothing was changed. Try again once the page has finished reading.", now);
    try {
        // Runs on the caller's thread even when there is an executor, so the outcome is known on
        // return.
        store_->save(constitution);
    } catch (const std::exception& e) {
        auto failure = constitutionFailure(FailureSeverity::blocked, saveFailureSummary, e.what(), saveRecovery, now);
        mutate([&](ConstitutionModelState& s) { s.failure = failure; });
        return failure;
    }
    // Reads begun before this save may hold what it replaced.
    readOrder_.dropBegun();
    // Shows what was just written without reading it back, and replaces any earlier failure.
    setState({constitution, std::nullopt});
    const bool personal = constitution.isPersonalised();
    OrvelEvent event;
    event.kind = OrvelEventKind::userAction;
    event.summary = personal
                        ? "Stated what Orvel is for, in your own words. It steers every answer from here on."
                        : "Cleared what Orvel is for. It runs on its own laws and behaviours until you say otherwise.";
    event.occurredAt = now;
    event.actor = OrvelActor::user();
    event.audit = AuditDetails{.action = "constitution.state", .toolOrModel = "Vault",
                               .result = personal ? "stated" : "cleared"};
    // Recorded only after the write succeeded, so the journal does not claim a change that was
    // refused. With no recorder set, the save still counts.
    if (recordEvent_) recordEvent_(event);
    return std::nullopt;
}

}  // namespace orvel
