/*
 * Builds, labels and stores the offices a person belongs to, and words the sentence saying where
 * they are placed. `make` sorts and removes repeats, but `decode` takes the list as stored, so the
 * lookups and labels also cope with an empty or unordered one. Only identifiers are kept; names
 * come from the directory passed to each call.
 */
#include "OrvelCore/People/StatedAffiliation.h"

#include <algorithm>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::vector<std::string> namesOf(const std::vector<Office>& offices, const OfficeDirectory& directory) {
    std::vector<std::string> names;
    names.reserve(offices.size());
    for (const auto& o : offices) names.push_back(directory.name(o));
    return names;
}

}  // namespace

std::optional<StatedAffiliation> StatedAffiliation::make(std::vector<Office> offices, Instant statedAt) {
    // Identifiers in plain string order.
    std::sort(offices.begin(), offices.end(),
              [](const Office& a, const Office& b) { return a.rawValue < b.rawValue; });
    // `unique` drops only neighbouring repeats, so it relies on the sort above: b, a, b becomes a,
    // b, b and then a, b.
    offices.erase(std::unique(offices.begin(), offices.end()), offices.end());
    if (offices.empty()) return std::nullopt;
    return StatedAffiliation{std::move(offices), statedAt};
}

bool StatedAffiliation::includes(const Office& office) const {
    // A linear search, since a decoded list need not have the order a binary search requires.
    return std::find(offices.begin(), offices.end(), office) != offices.end();
}

std::optional<std::string> StatedAffiliation::label(const OfficeDirectory& directory) const {
    if (offices.empty()) return std::nullopt;
    return text::conjunctionList(namesOf(offices, directory));
}

std::optional<std::string> StatedAffiliation::shortLabel(const OfficeDirectory& directory) const {
    if (offices.empty()) return std::nullopt;
    // `front` needs the empty check above. In a list from `make` this is the office with the
    // lowest identifier, not the first name alphabetically; with three offices the label ends in "
    // +2".
    auto out = directory.name(offices.front());
    if (offices.size() > 1) out += " +" + std::to_string(offices.size() - 1);
    return out;
}

Json Codec<StatedAffiliation>::encode(const StatedAffiliation& value) {
    Json out = Json::object();
    out["offices"] = orvel::encode(value.offices);
    out["statedAt"] = orvel::encode(value.statedAt);
    return out;
}

StatedAffiliation Codec<StatedAffiliation>::decode(const Decoder& d) {
    return StatedAffiliation{d.required<std::vector<Office>>("offices"), d.required<Instant>("statedAt")};
}

std::string PersonPlacement::sentence(const OfficeDirectory& directory) const {
    auto list = text::conjunctionList(namesOf(offices_, directory));
    switch (kind_) {
        case Case::stated: return "You said they belong to " + list + ".";
        case Case::seen:
            return "Nobody has said who they work for. Orvel has seen them in " + list +
                   " \u2014 that is where their material turned up, not who they belong to.";
        // Leaves for the closing sentence, which names no office.
        case Case::unknown: break;
    }
    return "Nobody has said who they work for, and Orvel has not seen them in any office yet.";
}

}  // namespace orvel
