/*
 * Turns exceptions and minute counts into the short strings the review screens show.
 */
#include "OrvelUI/Reviews/ReviewText.h"

namespace orvel {

std::string reviewErrorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        // An exception_ptr gives no direct access to its error, so it is rethrown to be read.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

std::string durationText(int minutes) {
    if (minutes < 1) return "—";
    if (minutes < 60) return std::to_string(minutes) + "m";
    const int hours = minutes / 60;
    // 200 minutes gives 3 hours and a rest of 20.
    const int rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(rest) + "m";
}

}  // namespace orvel
