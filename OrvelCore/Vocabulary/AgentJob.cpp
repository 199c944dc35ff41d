/*
 * Gives a job's state its display text, its terminal test and its office animation, works out how
 * long the job ran, and converts the whole record to and from JSON. The state alone decides these
 * answers, except that a running job also looks at its parent and the elapsed time uses only the
 * timestamps. The encoder and decoder must agree on every key.
 */
#include "OrvelCore/Vocabulary/AgentJob.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string displayName(JobState state) {
    switch (state) {
        case JobState::queued: return "Queued";
        case JobState::running: return "Running";
        case JobState::waitingOnApproval: return "Waiting on approval";
        case JobState::blocked: return "Blocked";
        case JobState::succeeded: return "Succeeded";
        case JobState::failed: return "Failed";
        case JobState::canceled: return "Canceled";
    }
    // Reached only by a value outside the enumerators, which yields empty text. Without a default
    // case, compilers can warn when a new state is not handled above.
    return {};
}

bool isTerminal(JobState state) {
    return state == JobState::succeeded || state == JobState::failed || state == JobState::canceled;
}

OfficeActivity AgentJob::officeActivity() const {
    switch (state) {
        // The parent matters only while running: a blocked or failed job shows attention whether
        // or not it was handed off.
        case JobState::running: return parentJob ? OfficeActivity::handoff : OfficeActivity::working;
        case JobState::waitingOnApproval: return OfficeActivity::waitingForApproval;
        case JobState::blocked:
        case JobState::failed: return OfficeActivity::attention;
        case JobState::queued:
        case JobState::succeeded:
        case JobState::canceled: return OfficeActivity::idle;
    }
    return OfficeActivity::idle;
}

std::optional<TimeInterval> AgentJob::elapsed(Instant asOf) const {
    if (!startedAt) return std::nullopt;
    // A recorded finish wins over `asOf`: started at 100 and asked at 160, a job gives 60 while
    // unfinished, but 30 once it has finished at 130.
    return finishedAt.value_or(asOf) - *startedAt;
}

Json Codec<AgentJob>::encode(const AgentJob& j) {
    Json out = Json::object();
    out["id"] = orvel::encode(j.id);
    out["label"] = j.label;
    out["state"] = orvel::encode(j.state);
    out["office"] = orvel::encode(j.office);
    out["zone"] = orvel::encode(j.zone);
    out["authorityTier"] = orvel::encode(j.authorityTier);
    // Fields that are std::optional in the struct go through putOptional here and d.optional in
    // decode; the others are written directly and required on reading.
    putOptional(out, "modelOrTool", j.modelOrTool);
    out["reason"] = j.reason;
    out["createdAt"] = orvel::encode(j.createdAt);
    putOptional(out, "startedAt", j.startedAt);
    putOptional(out, "finishedAt", j.finishedAt);
    putOptional(out, "parentJob", j.parentJob);
    putOptional(out, "subject", j.subject);
    putOptional(out, "failure", j.failure);
    putOptional(out, "estimatedCostMinorUnits", j.estimatedCostMinorUnits);
    return out;
}

AgentJob Codec<AgentJob>::decode(const Decoder& d) {
    d.expectObject();
    // Designated initializers must follow the struct's declaration order, so a new field goes at
    // the same position here as in the header.
    return AgentJob{
        .id = d.required<AgentJobID>("id"),
        .label = d.required<std::string>("label"),
        .state = d.required<JobState>("state"),
        .office = d.required<Office>("office"),
        .zone = d.required<OfficeZone>("zone"),
        .authorityTier = d.required<AuthorityTier>("authorityTier"),
        .modelOrTool = d.optional<std::string>("modelOrTool"),
        .reason = d.required<std::string>("reason"),
        .createdAt = d.required<Instant>("createdAt"),
        .startedAt = d.optional<Instant>("startedAt"),
        .finishedAt = d.optional<Instant>("finishedAt"),
        .parentJob = d.optional<AgentJobID>("parentJob"),
        .subject = d.optional<OrvelReference>("subject"),
        .failure = d.optional<OrvelFailure>("failure"),
        .estimatedCostMinorUnits = d.optional<std::int64_t>("estimatedCostMinorUnits"),
    };
}

}  // namespace orvel
