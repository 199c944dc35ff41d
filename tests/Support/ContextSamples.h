#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Context/AssembledContext.h"

namespace orvel::testing {

// An item of sample provenance captured at 2026-12-16T09:30:00Z.
ContextItem sampleItem(std::string id, std::string text, Sensitivity sensitivity = Sensitivity::general,
                       std::optional<Office> office = std::nullopt);

// A request from the chief of staff's office with the given task and budget.
ContextRequest sampleRequest(std::string task = "What is next?", std::int64_t tokenBudget = 2'500);

// A bundle for the request holding the items in one system-core section
// (no section without items), assembled at 2026-12-16T09:30:00Z.
AssembledContext sampleBundle(std::vector<ContextItem> items, ContextRequest request = sampleRequest(),
                              std::vector<ContextExclusion> exclusions = {});

}  // namespace orvel::testing
