#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The interruption levels that may reach the owner as a notification.
// Never holds archive ("record quietly"); may be empty, and then nothing
// notifies.
class NotifyingLevels {
public:
    // No value when the set holds archive.
    static std::optional<NotifyingLevels> make(std::set<InterruptionLevel> levels);
    // The stated default: critical and important.
    static NotifyingLevels stated();

    const std::set<InterruptionLevel>& levels() const { return levels_; }
    bool admits(InterruptionLevel level) const { return levels_.contains(level); }
    // Loudest first.
    std::vector<InterruptionLevel> descending() const;
    // "nothing", "Critical", "Critical and Important", "Critical, Important and Routine".
    std::string sentence() const;

    friend bool operator==(const NotifyingLevels&, const NotifyingLevels&) = default;

private:
    explicit NotifyingLevels(std::set<InterruptionLevel> levels) : levels_(std::move(levels)) {}
    std::set<InterruptionLevel> levels_;
};

// A bare array of raw values, loudest first. Reading fails (data corrupted)
// when a text is no level or names archive.
template <>
struct Codec<NotifyingLevels> {
    static Json encode(const NotifyingLevels& value);
    static NotifyingLevels decode(const Decoder& decoder);
};

}  // namespace orvel
