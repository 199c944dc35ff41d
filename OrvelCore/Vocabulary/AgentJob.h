#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OfficeZone.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Where a job stands.
enum class JobState { queued, running, waitingOnApproval, blocked, succeeded, failed, canceled };

template <>
struct EnumTraits<JobState> {
    static constexpr std::string_view name = "JobState";
    static constexpr std::array cases{std::pair{JobState::queued, std::string_view{"queued"}},
                                      std::pair{JobState::running, std::string_view{"running"}},
                                      std::pair{JobState::waitingOnApproval, std::string_view{"waitingOnApproval"}},
                                      std::pair{JobState::blocked, std::string_view{"blocked"}},
                                      std::pair{JobState::succeeded, std::string_view{"succeeded"}},
                                      std::pair{JobState::failed, std::string_view{"failed"}},
                                      std::pair{JobState::canceled, std::string_view{"canceled"}}};
};

std::string displayName(JobState state);
// Succeeded, failed and canceled jobs are done; a blocked job is not.
bool isTerminal(JobState state);

// One unit of the assistant's own work as the job board shows it.
struct AgentJob {
    AgentJobID id{};
    std::string label{};
    JobState state = JobState::queued;
    Office office{};
    OfficeZone zone = OfficeZone::chiefOfStaff;
    AuthorityTier authorityTier = AuthorityTier::observe;
    std::optional<std::string> modelOrTool{};
    std::string reason{};
    Instant createdAt{};
    std::optional<Instant> startedAt{};
    std::optional<Instant> finishedAt{};
    std::optional<AgentJobID> parentJob{};  // the job this one was handed off from
    std::optional<OrvelReference> subject{};
    std::optional<OrvelFailure> failure{};
    std::optional<std::int64_t> estimatedCostMinorUnits{};

    // The figure's animation, from the state (a running job with a parent
    // is handing off).
    OfficeActivity officeActivity() const;
    // Seconds from the start to the finish, or to `asOf` while unfinished;
    // absent when the job never started. Not clamped: negative when that end
    // lies before the start.
    std::optional<TimeInterval> elapsed(Instant asOf) const;

    friend bool operator==(const AgentJob&, const AgentJob&) = default;
};

template <>
struct Codec<AgentJob> {
    static Json encode(const AgentJob& job);
    static AgentJob decode(const Decoder& decoder);
};

}  // namespace orvel
