#pragma once

#include <memory>
#include <optional>

#include "OrvelCore/People/CompanyLens.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct CompanyModeState {
    std::optional<CompanyLens> lens{};  // none outside company mode
    std::optional<OrvelFailure> lastFailure{};

    bool isInside() const { return lens.has_value(); }
    friend bool operator==(const CompanyModeState&, const CompanyModeState&) = default;
};

// The owner working inside one company: holds the lens in force and why
// the mode was last refused or ended by itself. Applying the lens is each
// screen's business. Nothing here is journaled or stored; a new model
// starts outside. Lives on the screen thread.
class CompanyModeModel final : public Observable<CompanyModeState> {
public:
    explicit CompanyModeModel(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

    const std::optional<CompanyLens>& lens() const { return state().lens; }
    const std::optional<OrvelFailure>& lastFailure() const { return state().lastFailure; }
    bool isInside() const { return state().isInside(); }

    // Enters the company, or refuses a built-in office or a blank name and
    // keeps whatever lens was in force.
    void enter(const Company& company, Instant at);
    void leave();
    // Follows a changed directory: a renamed company renames the lens; an
    // archived or missing one ends the mode with a notice.
    void reconcile(const OfficeDirectory& directory);
    void dismissFailure();

private:
    OrvelFailure exitNotice(std::string summary, std::string detail) const;

    std::shared_ptr<const Clock> clock_{};
};

}  // namespace orvel
