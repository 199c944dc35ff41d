/*
 * Keeps the set of levels that may notify, and gives its wording and JSON form. Both make and
 * decode pass through the same archive check, so a set read from JSON obeys the same rule as one
 * built in code.
 */
#include "OrvelCore/Interruptions/NotifyingLevels.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::optional<NotifyingLevels> NotifyingLevels::make(std::set<InterruptionLevel> levels) {
    if (levels.contains(InterruptionLevel::archive)) return std::nullopt;
    return NotifyingLevels(std::move(levels));
}

NotifyingLevels NotifyingLevels::stated() {
    return NotifyingLevels({InterruptionLevel::critical, InterruptionLevel::important});
}

std::vector<InterruptionLevel> NotifyingLevels::descending() const {
    // The set iterates by enumerator value, quietest first, so walking it backwards gives the
    // loudest first.
    return std::vector<InterruptionLevel>(levels_.rbegin(), levels_.rend());
}

std::string NotifyingLevels::sentence() const {
    auto levels = descending();
    if (levels.empty()) return "nothing";
    std::string out = displayName(levels.front());
    // Only the last name is joined with "and". With three levels, i = 1 takes the comma and i = 2,
    // where i + 1 equals 3, takes "and".
    for (std::size_t i = 1; i < levels.size(); ++i)
        out += (i + 1 == levels.size() ? " and " : ", ") + displayName(levels[i]);
    return out;
}

Json Codec<NotifyingLevels>::encode(const NotifyingLevels& value) {
    Json out = Json::array();
    for (auto level : value.descending()) out.push_back(std::string(rawValue(level)));
    return out;
}

NotifyingLevels Codec<NotifyingLevels>::decode(const Decoder& decoder) {
    auto texts = decoder.get<std::vector<std::string>>();
    std::set<InterruptionLevel> levels;
    bool dropped = false;
    for (const auto& text : texts) {
        if (auto level = fromRawValue<InterruptionLevel>(text))
            levels.insert(*level);
        else
            dropped = true;
    }
    // One unknown text fails the whole list instead of being left out. Repeated texts merge in the
    // set, and an empty list is accepted.
    auto made = dropped ? std::nullopt : NotifyingLevels::make(std::move(levels));
    if (!made) {
        std::string listed = "[";
        for (std::size_t i = 0; i < texts.size(); ++i) listed += (i ? ", \"" : "\"") + texts[i] + "\"";
        listed += "]";
        decoder.corrupted(listed +
                          " is not a set of levels Orvel may notify at. Archive means 'record quietly', so it "
                          "cannot be one of them.");
    }
    // Relies on decoder.corrupted not returning, since made is empty on that path.
    return *made;
}

}  // namespace orvel
