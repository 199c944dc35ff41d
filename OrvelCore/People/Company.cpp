/*
 * Maps a company to a JSON object and back, using the same seven keys on both sides; significance
 * is the one optional field.
 */
#include "OrvelCore/People/Company.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<Company>::encode(const Company& value) {
    Json out = Json::object();
    // The qualified name is needed: a plain encode would find this class's own member instead.
    out["office"] = orvel::encode(value.office);
    out["name"] = value.name;
    out["purpose"] = value.purpose;
    out["role"] = value.role;
    out["defaultSensitivity"] = orvel::encode(value.defaultSensitivity);
    putOptional(out, "significance", value.significance);
    out["isArchived"] = value.isArchived;
    return out;
}

Company Codec<Company>::decode(const Decoder& d) {
    // Values fill the struct by position; name, purpose and role are all strings, so swapping them
    // would still compile.
    return Company{d.required<Office>("office"),
                   d.required<std::string>("name"),
                   d.required<std::string>("purpose"),
                   d.required<std::string>("role"),
                   d.required<Sensitivity>("defaultSensitivity"),
                   d.optional<Significance>("significance"),
                   d.required<bool>("isArchived")};
}

}  // namespace orvel
