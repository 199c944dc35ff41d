#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Classification/ClassificationSettings.h"
#include "OrvelConnectors/OmniFocus/OmniFocusFolderClassification.h"

namespace orvel {

// The owner's classification of each OmniFocus folder, kept in the settings
// under "orvel.connectors.omnifocusFolders" as one JSON object from folder
// name to record; the same rules as the calendar classification store.
class OmniFocusFolderStore {
public:
    static constexpr const char* settingsKey = "orvel.connectors.omnifocusFolders";
    // The name an item outside any folder is classified under.
    static constexpr const char* noFolderName = "No folder";

    explicit OmniFocusFolderStore(std::shared_ptr<SettingsStore> defaults, SettingsFailureReporter reporter = {},
                                  std::shared_ptr<const Clock> clock = SystemClock::shared());

    const std::shared_ptr<SettingsStore>& defaults() const { return settings_.defaults(); }

    // No folder: the default named "No folder", whatever is stored under that
    // name. A folder: its stored record, else the default for its name.
    // Never stores.
    OmniFocusFolderClassification classification(const std::optional<std::string>& folderName) const;
    // Every stored record by folder name in plain string order.
    std::vector<OmniFocusFolderClassification> all() const;
    // Stores the owner's choice under its folder name, `isDefault` false.
    void set(const OmniFocusFolderClassification& classification) const;
    // The unclassified default for each name without a record; writes only
    // when one was added.
    void registerIfUnknown(const std::vector<std::string>& folderNames) const;

private:
    ClassificationSettings settings_;
};

}  // namespace orvel
