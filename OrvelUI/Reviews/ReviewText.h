#pragma once

#include <exception>
#include <string>

namespace orvel {

// The error's own description, for a failure's detail or a health reason.
std::string reviewErrorText(const std::exception_ptr& error);

// A number of minutes as the tomorrow and weekly screens write it: "—"
// below 1, "45m", "2h", "3h 20m".
std::string durationText(int minutes);

}  // namespace orvel
