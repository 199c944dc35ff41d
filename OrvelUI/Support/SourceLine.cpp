/*
 * Picks one sentence for a source's health, trying the active failure first, then the freshness
 * reason, then a fixed fallback.
 */
#include "OrvelUI/Support/SourceLine.h"

#include <algorithm>
#include <cctype>

namespace orvel {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string sourceLine(const SourceHealth& health) {
    if (health.activeFailure) return health.activeFailure->summary;
    if (const auto* reason = health.freshness.reason(); reason && !reason->empty()) {
        // Both sides are lowered, so "calendar is off" counts as naming Calendar and gets no
        // prefix.
        if (lowered(*reason).find(lowered(health.sourceName)) != std::string::npos) return *reason;
        return health.sourceName + ": " + *reason;
    }
    return health.sourceName + " is not current.";
}

}  // namespace orvel
