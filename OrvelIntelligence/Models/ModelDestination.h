/*
 * Records as a plain value which provider a call was sent to, under what name and with what data
 * residency.
 */
#pragma once

#include <string>

#include "OrvelCore/Context/DataResidency.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Where a routed call went.
struct ModelDestination {
    ModelProviderID providerID{};
    std::string displayName{};
    DataResidency residency{};

    friend bool operator==(const ModelDestination&, const ModelDestination&) = default;
};

}  // namespace orvel
