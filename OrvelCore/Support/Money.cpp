#include "OrvelCore/Support/Money.h"

#include <fmt/format.h>

namespace orvel {

std::string formatDollars(std::int64_t cents) {
    // fmt formats numbers without consulting the locale.
    return fmt::format("${:.2f}", static_cast<double>(cents) / 100.0);
}

}  // namespace orvel
