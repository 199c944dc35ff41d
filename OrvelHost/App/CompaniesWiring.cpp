// Companies, the constitution, the office board and the spend model.

#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Companies/ConstitutionModel.h"
#include "OrvelUI/Companies/OfficeModel.h"
#include "OrvelUI/Companies/SpendModel.h"
#include "OrvelUI/Companies/Views/CompaniesView.h"
#include "OrvelUI/Companies/Views/ConstitutionView.h"
#include "OrvelUI/Companies/Views/OfficeView.h"

namespace orvel {

// Builds the models now, but leaves their stores to the Vault hook and their widgets to the screen
// factories. `p.assistant`, `p.companies` and `p.services` must already be in place, and since
// many closures hold `p` by reference, the parts must outlive every hook and factory registered
// here.
void wireCompanies(OrvelApp::Parts& p) {
    // The recording callback holds a plain pointer to the services, so they must outlive this
    // model.
    auto constitution = std::make_shared<ConstitutionModel>(
        [services = p.services.get()](const OrvelEvent& e) { services->record(e); }, p.options.clock, p.executor);
    auto board = std::make_shared<OfficeModel>(p.executor, p.scheduler, p.options.clock);
    p.areaState.push_back(constitution);
    p.areaState.push_back(board);
    // The spend screen shares the spend model; whichever area comes first
    // makes it and attaches it.
    auto spend = p.spendModel;
    // Hooks are registered only by the area that makes the model. Doing so for one that already
    // exists would attach it and stop it twice.
    if (!spend) {
        spend = std::make_shared<SpendModel>(SpendModel::figuresOf(p.assistant->router()), p.executor, p.scheduler,
                                             p.options.clock);
        // Seeds the offices known today; the `onOfficesChanged` hook below keeps them current
        // afterwards.
        spend->setOffices(p.companies->directory());
        p.spendModel = spend;
        p.areaState.push_back(spend);
        p.onOfficesChanged.push_back([spend](const OfficeDirectory& d) { spend->setOffices(d); });
        // The journal is asked for when the Vault opens, not during wiring.
        p.onVaultOpened.push_back([&p, spend](const OpenedVault&) { spend->attach(p.durableJournal()); });
        p.onStop.push_back({"the office spend", [spend] { spend->stop(); }});
    }

    // Until this hook runs, neither model has been given a store, so a screen built earlier shows
    // them unattached.
    p.onVaultOpened.push_back([constitution, board](const OpenedVault& vault) {
        constitution->attach(vault.store->constitution());
        board->attach(vault.store->jobs());
    });
    p.onStop.push_back({"the office board", [board] { board->stop(); }});

    // The view works on a reference to the model; the factory's own shared pointer helps keep that
    // model alive after this function returns.
    p.screens[OrvelSection::constitution] = [&p, constitution]() -> QWidget* {
        return new views::ConstitutionView(*constitution, p.options.clock);
    };
    p.screens[OrvelSection::companies] = [&p]() -> QWidget* {
        return new views::CompaniesView(*p.companies, *p.companyMode, p.options.clock);
    };
    // `approvalsScreen` is read when the screen is built, so an area wired later can still supply
    // it. The offices are passed as a function, so each call gets the directory as it stands then.
    p.screens[OrvelSection::office] = [&p, board, spend]() -> QWidget* {
        return new views::OfficeView({.board = *board,
                                      .spend = *spend,
                                      .offices = [&p] { return p.companies->directory(); },
                                      .approvals = p.approvalsScreen,
                                      .injected = std::nullopt,
                                      .calendar = p.options.calendar});
    };
}

}  // namespace orvel
