/*
 * Gives the weights their numbers, wording and order, and builds, labels and stores what the owner
 * said about a person. `make` tidies the phrase and refuses an empty statement, while `decode`
 * fills the fields directly. That is why `isStated` and both labels treat an empty phrase as
 * absent instead of relying on `make`.
 */
#include "OrvelCore/People/Significance.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

// The switch has no default, so a value outside the three enumerators ends at the last return and
// ranks with backBurner.
int rank(Significance value) {
    switch (value) {
        case Significance::backBurner: return 0;
        case Significance::substantial: return 1;
        case Significance::defining: return 2;
    }
    return 0;
}

std::string displayName(Significance value) {
    switch (value) {
        case Significance::backBurner: return "Back burner";
        case Significance::substantial: return "Substantial";
        case Significance::defining: return "Defining";
    }
    return {};
}

std::string explanation(Significance value) {
    switch (value) {
        case Significance::backBurner: return "Real, and it can wait.";
        case Significance::substantial: return "Carries weight. Not existential.";
        case Significance::defining: return "Losing this would change the shape of everything.";
    }
    return {};
}

const std::vector<Significance>& heaviestFirst() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Significance> order{Significance::defining, Significance::substantial,
                                                 Significance::backBurner};
    return order;
}

std::optional<StatedStanding> StatedStanding::make(std::optional<std::string> relationship,
                                                   std::optional<Significance> significance, Instant statedAt) {
    std::optional<std::string> kept;
    if (relationship) {
        // Trimming first keeps leading blanks from using up the limit; trimming again removes a
        // blank the cut exposed. If character 48 of a longer phrase is a space, at most 47
        // characters remain.
        auto cut = text::trimmed(text::prefix(text::trimmed(*relationship), relationshipLimit));
        if (!cut.empty()) kept = std::move(cut);
    }
    // A blank phrase with a weight still passes; a blank phrase alone yields nothing.
    if (!kept && !significance) return std::nullopt;
    return StatedStanding{std::move(kept), significance, statedAt};
}

bool StatedStanding::isStated() const {
    return (relationship && !relationship->empty()) || significance.has_value();
}

std::optional<std::string> StatedStanding::shortLabel() const {
    if (relationship && !relationship->empty()) return *relationship;
    if (significance) return displayName(*significance);
    return std::nullopt;
}

std::optional<std::string> StatedStanding::fullLabel() const {
    const bool hasRelationship = relationship && !relationship->empty();
    if (hasRelationship && significance) return *relationship + " \u00B7 " + displayName(*significance);
    // At most one part is present here, so `shortLabel` returns that part or nothing.
    return shortLabel();
}

Json Codec<StatedStanding>::encode(const StatedStanding& value) {
    Json out = Json::object();
    putOptional(out, "relationship", value.relationship);
    putOptional(out, "significance", value.significance);
    out["statedAt"] = orvel::encode(value.statedAt);
    return out;
}

StatedStanding Codec<StatedStanding>::decode(const Decoder& d) {
    d.expectObject();
    return StatedStanding{d.optional<std::string>("relationship"), d.optional<Significance>("significance"),
                          d.required<Instant>("statedAt")};
}

}  // namespace orvel
