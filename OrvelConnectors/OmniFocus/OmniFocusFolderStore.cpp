/*
 * Answers which office and sensitivity a folder's items get, and stores the owner's choices. Each
 * call wraps the shared settings member in a temporary map keyed by folder name, so the store
 * keeps no second copy to fall out of step.
 */
#include "OrvelConnectors/OmniFocus/OmniFocusFolderStore.h"

#include "OrvelConnectors/Classification/ClassificationMap.h"

namespace orvel {

namespace {
using Map = ClassificationMap<OmniFocusFolderClassification, &OmniFocusFolderClassification::folderName>;
}

OmniFocusFolderStore::OmniFocusFolderStore(std::shared_ptr<SettingsStore> defaults, SettingsFailureReporter reporter,
                                           std::shared_ptr<const Clock> clock)
    : settings_(std::move(defaults), settingsKey, "OmniFocus folder classifications", std::move(reporter),
                std::move(clock)) {}

OmniFocusFolderClassification OmniFocusFolderStore::classification(
    const std::optional<std::string>& folderName) const {
    // Returns before the settings are consulted. A real folder that happens to be called "No
    // folder" goes through the lookup below instead.
    if (!folderName) return OmniFocusFolderClassification::unclassified(noFolderName);
    return Map(settings_).lookup(*folderName);
}

std::vector<OmniFocusFolderClassification> OmniFocusFolderStore::all() const { return Map(settings_).sorted(); }

void OmniFocusFolderStore::set(const OmniFocusFolderClassification& classification) const {
    Map(settings_).set(classification);
}

void OmniFocusFolderStore::registerIfUnknown(const std::vector<std::string>& folderNames) const {
    Map(settings_).registerIfUnknown(folderNames);
}

}  // namespace orvel
