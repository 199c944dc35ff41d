/*
 * Labels a contact's direction for display and carries a contact to JSON and back, using the same
 * seven keys both ways.
 */
#include "OrvelCore/People/PersonContact.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string displayName(PersonContact::Direction value) {
    switch (value) {
        case PersonContact::Direction::fromThem: return "From them";
        case PersonContact::Direction::together: return "Met";
    }
    return {};
}

Json Codec<PersonContact>::encode(const PersonContact& value) {
    Json out = Json::object();
    out["id"] = value.id;
    // The `orvel::` prefix is needed: inside this member an unqualified `encode` would find the
    // Codec's own function.
    out["channel"] = orvel::encode(value.channel);
    out["direction"] = orvel::encode(value.direction);
    out["context"] = value.context;
    out["occurredAt"] = orvel::encode(value.occurredAt);
    out["office"] = orvel::encode(value.office);
    out["sensitivity"] = orvel::encode(value.sensitivity);
    return out;
}

PersonContact Codec<PersonContact>::decode(const Decoder& d) {
    // The braces fill the fields in declaration order; `id` and `context` are both strings, so
    // swapping them would still compile.
    return PersonContact{d.required<std::string>("id"),
                         d.required<PersonChannel>("channel"),
                         d.required<PersonContact::Direction>("direction"),
                         d.required<std::string>("context"),
                         d.required<Instant>("occurredAt"),
                         d.required<Office>("office"),
                         d.required<Sensitivity>("sensitivity")};
}

}  // namespace orvel
