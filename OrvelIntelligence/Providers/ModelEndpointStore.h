#pragma once

#include <memory>
#include <vector>

#include "OrvelIntelligence/Providers/ModelEndpoint.h"

namespace orvel {

class SettingsStore;

// The owner's list of endpoints, kept in the settings as a JSON array under
// "orvel.providers.openAICompatibleEndpoints". Keys are never kept here.
class ModelEndpointStore {
public:
    static constexpr const char* key = "orvel.providers.openAICompatibleEndpoints";

    explicit ModelEndpointStore(std::shared_ptr<SettingsStore> defaults) : defaults_(std::move(defaults)) {}

    // Never fails: entries that no longer read or pass the checks are left
    // out, the others kept in order; data that is not an array reads empty.
    std::vector<ModelEndpoint> endpoints() const;
    // Replaces the saved list.
    void save(const std::vector<ModelEndpoint>& endpoints);

private:
    std::shared_ptr<SettingsStore> defaults_;
};

}  // namespace orvel
