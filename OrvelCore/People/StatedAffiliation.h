#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

struct OfficeDirectory;

// The offices the owner said a person belongs to, and when. Only the owner
// can say this; where a person's material turned up is something else
// (PersonPlacement::seen).
struct StatedAffiliation {
    std::vector<Office> offices;  // as made: at least one, each once, ascending by identifier
    Instant statedAt;

    // Removes repeats and sorts; nothing for an empty list.
    static std::optional<StatedAffiliation> make(std::vector<Office> offices, Instant statedAt);

    // Only a decoded affiliation can be empty.
    bool isStated() const { return !offices.empty(); }
    bool includes(const Office& office) const;
    // Every office's name as a list ("Chief of Staff and Kivara").
    std::optional<std::string> label(const OfficeDirectory& directory) const;
    // The first office's name, then " +n" for the others.
    std::optional<std::string> shortLabel(const OfficeDirectory& directory) const;

    friend bool operator==(const StatedAffiliation&, const StatedAffiliation&) = default;
};

template <>
struct Codec<StatedAffiliation> {
    static Json encode(const StatedAffiliation& value);
    static StatedAffiliation decode(const Decoder& decoder);
};

// Where the people screens place a person: stated offices, else the offices
// their material was seen in, else nowhere.
class PersonPlacement {
public:
    enum class Case { stated, seen, unknown };

    static PersonPlacement stated(std::vector<Office> offices) { return PersonPlacement(Case::stated, std::move(offices)); }
    static PersonPlacement seen(std::vector<Office> offices) { return PersonPlacement(Case::seen, std::move(offices)); }
    static PersonPlacement unknown() { return PersonPlacement(Case::unknown, {}); }

    Case kind() const { return kind_; }
    // Empty for unknown.
    const std::vector<Office>& offices() const { return offices_; }
    bool isStated() const { return kind_ == Case::stated; }
    std::string sentence(const OfficeDirectory& directory) const;

    friend bool operator==(const PersonPlacement&, const PersonPlacement&) = default;

private:
    PersonPlacement(Case kind, std::vector<Office> offices) : kind_(kind), offices_(std::move(offices)) {}
    Case kind_;
    std::vector<Office> offices_;
};

}  // namespace orvel
