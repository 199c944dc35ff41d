#include <QDir>

#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"
#include "OrvelConnectors/OmniFocus/OmniFocusStore.h"
#include "OrvelHost/App/AppParts.h"
#include "OrvelHost/Vault/VaultStore.h"
#include "OrvelUI/Projects/OmniFocusImportModel.h"
#include "OrvelUI/Projects/ProjectsModel.h"
#include "OrvelUI/Projects/Views/OmniFocusSettingsPane.h"
#include "OrvelUI/Projects/Views/ProjectsView.h"

namespace orvel {

// The Projects section and the OmniFocus pane: one projects model and one
// import model for the app's life, both writing the Vault's task store once
// it opens. An import reads the projects again; so does `reloadProjects`.
void wireProjects(OrvelApp::Parts& p) {
    auto record = [services = p.services.get()](const OrvelEvent& event) { services->record(event); };
    auto projects = std::make_shared<ProjectsModel>(nullptr, record, [] {}, p.executor, p.options.clock,
                                                    p.options.calendar);
    // The folder store reports a map it had to set aside; the journal keeps it.
    OmniFocusFolderStore folders(p.options.settings, [&p](const OrvelFailure& failure) {
        p.executor->post([services = p.services.get(), failure] { services->record(OrvelEvent::failed(failure)); });
    });
    auto omniFocus = std::make_shared<OmniFocusStore>(folders, p.options.settings, p.options.clock);
    auto import = std::make_shared<OmniFocusImportModel>(OmniFocusImportModel::Wiring{
        omniFocus, folders, nullptr, record, [projects] { projects->reload(); },
        [&p](const FilePicking::Request& request, FilePicking::Answer answer) {
            if (p.filePicking)
                p.filePicking->chooseFileToRead(request, std::move(answer));
            else
                answer(std::nullopt);
        },
        QDir::homePath().toStdString(), p.executor, p.options.clock});

    // Office names follow the owner's directory.
    auto offices = [projects, import](const OfficeDirectory& directory) {
        projects->setOffices(directory);
        import->setOffices(directory);
    };
    offices(p.companies->directory());
    auto subscription = std::make_shared<Subscription>(
        p.companies->subscribe([offices](const CompanyModelState& s) { offices(s.directory); }));

    p.areaState.push_back(projects);
    p.areaState.push_back(omniFocus);
    p.areaState.push_back(import);
    p.areaState.push_back(subscription);

    p.reloadProjects = [projects] { projects->reload(); };
    p.onVaultOpened.push_back([projects, import](const OpenedVault& vault) {
        projects->attach(vault.store->tasks());
        import->attach(vault.store->tasks());
        projects->loadIfNeeded();
    });
    p.screens[OrvelSection::projects] = [&p, projects] {
        return new views::ProjectsView(*projects, *p.navigator, *p.companyMode, p.scheduler, p.options.clock,
                                       p.options.calendar, nullptr, p.executor);
    };
    p.panes[SettingsFramePane::omnifocus] = [import, clock = p.options.clock](const SettingsFrameState&) {
        return new views::OmniFocusSettingsPane(*import, clock);
    };
}

}  // namespace orvel
