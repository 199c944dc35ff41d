/*
 * Maps a goal to a JSON object and back, with the same five keys on both sides.
 */
#include "OrvelCore/Records/Goal.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<Goal>::encode(const Goal& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["name"] = v.name;
    j["outcome"] = v.outcome;
    j["office"] = orvel::encode(v.office);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

// All keys are read as required, so a field added here as required also has to be present in JSON
// stored earlier.
Goal Codec<Goal>::decode(const Decoder& d) {
    return Goal{
        .id = d.required<GoalID>("id"),
        .name = d.required<std::string>("name"),
        .outcome = d.required<std::string>("outcome"),
        .office = d.required<Office>("office"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
