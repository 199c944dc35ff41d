#pragma once

#include "OrvelCore/Records/VaultSearch.h"

namespace orvel::testing {

// The straightforward search the Vault search must agree with, hit for hit.
std::vector<SearchHit> referenceSearch(std::string_view query, const VaultContents& contents,
                                       const VaultSearch::Similarities& meaning, double meaningFloor,
                                       bool includeSuperseded, Instant now, std::int64_t limit);

}  // namespace orvel::testing
