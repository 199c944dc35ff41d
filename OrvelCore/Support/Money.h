#pragma once

#include <cstdint>
#include <string>

namespace orvel {

// "$%.2f" of cents / 100, whatever the process locale: a dollar sign, whole
// dollars without grouping, a point and two digits ($12.34, $0.05, $-1.50).
std::string formatDollars(std::int64_t cents);

}  // namespace orvel
