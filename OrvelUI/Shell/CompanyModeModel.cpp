/*
 * Moves the owner in and out of a company by swapping the lens held in the model's state and
 * setting or clearing the failure beside it. Each outcome sets both in a single mutate, so the
 * state does not pass through a half-changed step. A refused entry and a mode that ends by itself
 * both leave their explanation in lastFailure.
 */
#include "OrvelUI/Shell/CompanyModeModel.h"

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

void CompanyModeModel::enter(const Company& company, Instant at) {
    if (auto lens = CompanyLens::make(company, at)) {
        mutate([&](CompanyModeState& s) {
            s.lens = std::move(*lens);
            s.lastFailure.reset();
        });
        return;
    }
    // The lens in force is left alone here, so a refusal while inside one company keeps the owner
    // in it. An empty name falls back to the office id: id "acme" gives "acme is not a company you
    // can be inside."
    OrvelFailure refusal{
        .id = FailureID(newUUIDString()),
        .kind = FailureKind::action,
        .severity = FailureSeverity::blocked,
        .summary = (company.name.empty() ? company.office.rawValue : company.name) +
                   " is not a company you can be inside.",
        .detail = "Orvel's own offices — Chief of Staff, Home Office, Kivara and Shared Executive Records — are "
                  "structure rather than ventures, so there is nothing for a company mode to hold back while you "
                  "are in one. Nothing changed.",
        .recoveryAction = "Choose one of your companies instead.",
        .preservedInput = company.office.rawValue,
        .occurredAt = at,
        .actor = OrvelActor::user(),
        .subject = std::nullopt,
        .attemptCount = 1,
        .willRetry = false,
    };
    mutate([&](CompanyModeState& s) { s.lastFailure = std::move(refusal); });
}

void CompanyModeModel::leave() {
    mutate([](CompanyModeState& s) {
        s.lens.reset();
        s.lastFailure.reset();
    });
}

void CompanyModeModel::reconcile(const OfficeDirectory& directory) {
    if (!state().lens) return;
    // Taken as a copy because the branches below reset or replace the lens in the state while
    // still reading from this one.
    const auto lens = *state().lens;
    const Company* company = directory.company(lens.office);
    // Archived is tested before the rename branch, because an archived company is still found in
    // the directory and would otherwise keep its lens.
    if (company && company->isArchived) {
        auto notice = exitNotice("You have left " + company->name + " — it was archived.",
                                 "An archived company is not offered for new work, so Orvel will not keep a mode open "
                                 "inside one. Everything is showing again. Every record filed under it is untouched.");
        mutate([&](CompanyModeState& s) {
            s.lens.reset();
            s.lastFailure = std::move(notice);
        });
    } else if (company) {
        mutate([&](CompanyModeState& s) { s.lens = lens.named(company->name, company->role); });
    } else {
        // The directory no longer has a name to give, so the one remembered in the lens is used.
        auto notice = exitNotice("You are no longer inside " + lens.name + ".",
                                 "Orvel can no longer find that company, so the whole of Orvel is showing again. "
                                 "Nothing was hidden and nothing was lost — this is a lens, and every record kept the "
                                 "office it was already filed under.");
        mutate([&](CompanyModeState& s) {
            s.lens.reset();
            s.lastFailure = std::move(notice);
        });
    }
}

void CompanyModeModel::dismissFailure() {
    mutate([](CompanyModeState& s) { s.lastFailure.reset(); });
}

// Builds a notice rather than a block, with the system as actor, because the owner did not ask for
// this exit. There is no input to preserve, and the time comes from the model's clock since
// reconcile is given none.
OrvelFailure CompanyModeModel::exitNotice(std::string summary, std::string detail) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::action,
                        .severity = FailureSeverity::notice,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = "Nothing to undo. Companies › Company builder is where you go back in.",
                        .preservedInput = std::nullopt,
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

}  // namespace orvel
