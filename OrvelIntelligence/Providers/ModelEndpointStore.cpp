/*
 * Keeps the endpoint list as one JSON value in the settings, reading entry by entry and writing
 * all at once. Entries skipped by `endpoints` are lost from the settings once its result is passed
 * back to `save`.
 */
#include "OrvelIntelligence/Providers/ModelEndpointStore.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

std::vector<ModelEndpoint> ModelEndpointStore::endpoints() const {
    std::vector<ModelEndpoint> out;
    std::optional<std::string> data;
    try {
        data = defaults_->data(key);
    } catch (...) {
        return out;
    }
    if (!data) return out;
    Json list;
    try {
        list = parseJson(*data);
    } catch (...) {
        return out;
    }
    if (!list.is_array()) return out;
    for (const auto& element : list) {
        try {
            out.push_back(decode<ModelEndpoint>(element));
        } catch (...) {
            // An entry that no longer reads or passes the checks is left out.
        }
    }
    return out;
}

void ModelEndpointStore::save(const std::vector<ModelEndpoint>& endpoints) {
    // The array is complete before `setData` runs, so an endpoint that fails to encode leaves the
    // earlier list in place.
    Json list = Json::array();
    try {
        for (const auto& endpoint : endpoints) list.push_back(encode(endpoint));
    } catch (...) {
        return;
    }
    defaults_->setData(key, dumpJson(list));
}

}  // namespace orvel
