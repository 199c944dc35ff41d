/*
 * Counts the days since a project's last activity and turns a project into JSON and back.
 */
#include "OrvelCore/Records/Project.h"

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

std::optional<int> Project::daysSinceActivity(Instant asOf) const {
    // None is kept apart from 0, which stands for activity less than a day ago.
    if (!lastMeaningfulActivity) return std::nullopt;
    // The moments go in as they are, not moved to the start of their days: from 20:00 yesterday to
    // 09:00 today is 0.
    return Calendar::current().wholeDays(*lastMeaningfulActivity, asOf);
}

// The orvel:: prefix is needed, since this member hides the namespace functions of the same name.
Json Codec<Project>::encode(const Project& v) {
    Json j = Json::object();
    j["id"] = orvel::encode(v.id);
    j["name"] = v.name;
    j["purpose"] = v.purpose;
    j["status"] = orvel::encode(v.status);
    j["office"] = orvel::encode(v.office);
    j["sensitivity"] = orvel::encode(v.sensitivity);
    putOptional(j, "goal", v.goal);
    putOptional(j, "lastMeaningfulActivity", v.lastMeaningfulActivity);
    putOptional(j, "dueBy", v.dueBy);
    putOptional(j, "sourceFolder", v.sourceFolder);
    j["createdAt"] = orvel::encode(v.createdAt);
    j["modifiedAt"] = orvel::encode(v.modifiedAt);
    j["provenance"] = orvel::encode(v.provenance);
    return j;
}

// The required fields are those encode writes unconditionally. The initialisers must keep the
// declaration order of Project.
Project Codec<Project>::decode(const Decoder& d) {
    return Project{
        .id = d.required<ProjectID>("id"),
        .name = d.required<std::string>("name"),
        .purpose = d.required<std::string>("purpose"),
        .status = d.required<ProjectStatus>("status"),
        .office = d.required<Office>("office"),
        .sensitivity = d.required<Sensitivity>("sensitivity"),
        .goal = d.optional<GoalID>("goal"),
        .lastMeaningfulActivity = d.optional<Instant>("lastMeaningfulActivity"),
        .dueBy = d.optional<Instant>("dueBy"),
        .sourceFolder = d.optional<std::string>("sourceFolder"),
        .createdAt = d.required<Instant>("createdAt"),
        .modifiedAt = d.required<Instant>("modifiedAt"),
        .provenance = d.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
