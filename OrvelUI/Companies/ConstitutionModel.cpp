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

ConstitutionModel::ConstitutionModel(RecordEvent recordEvent, std::shared_ptr<const Clock> clock)
    : recordEvent_(std::move(recordEvent)), clock_(std::move(clock)) {}

void ConstitutionModel::attach(std::shared_ptr<ConstitutionRepository> store) {
    store_ = std::move(store);
    load();
}

void ConstitutionModel::load() {
    if (!store_) return;
    try {
        auto stored = store_->load();
        setState({std::move(stored), std::nullopt});
    } catch (const std::exception& e) {
        unreadableDetail_ = e.what();
        setState({std::nullopt,
                  constitutionFailure(FailureSeverity::degraded, readFailureSummary, e.what(),
                                      "It has not been lost — the file is still in your Vault. Orvel is running on "
                                      "its own laws and behaviours in the meantime, and is not using anything you "
                                      "wrote. Reopen Orvel, and if it persists, check that the Vault folder can be "
                                      "read.",
                                      clock_->now()),
                  true});
    }
}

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
    try {
        store_->save(constitution);
    } catch (const std::exception& e) {
        auto failure = constitutionFailure(FailureSeverity::blocked, saveFailureSummary, e.what(), saveRecovery, now);
        mutate([&](ConstitutionModelState& s) { s.failure = failure; });
        return failure;
    }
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
    if (recordEvent_) recordEvent_(event);
    return std::nullopt;
}

}  // namespace orvel
