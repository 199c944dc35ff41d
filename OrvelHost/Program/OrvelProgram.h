#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Clock.h"

namespace orvel {

// The summary form of the `orvel` program (`orvel --summary`, and any start
// without a desktop session): opens the Vault (the standard location, or the
// directory given with --vault) and prints its summary; when the Vault does
// not open, prints the reason and what to do about it and fails.
//
// `arguments` excludes the program name. Gives the exit status: 0 when the
// Vault opened, 1 when it did not (or anything else went wrong, which it
// reports rather than throws), 2 for arguments it does not understand.
int runOrvel(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const std::function<std::optional<std::string>(std::string_view)>& environment, const Clock& clock);

}  // namespace orvel
