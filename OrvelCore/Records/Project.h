#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Records/ProjectStatus.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A project of the owner's own task system; its next actions point to it.
struct Project {
    ProjectID id{};
    std::string name{};
    std::string purpose{};  // may be empty
    ProjectStatus status = ProjectStatus::active;
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    std::optional<GoalID> goal{};
    std::optional<Instant> lastMeaningfulActivity{};
    std::optional<Instant> dueBy{};
    std::optional<std::string> sourceFolder{};  // the folder an import took it from
    Instant createdAt{};
    Instant modifiedAt{};
    Provenance provenance{};

    // Complete or abandoned: left out of listings of unfinished projects.
    bool isFinished() const { return status == ProjectStatus::complete || status == ProjectStatus::abandoned; }
    // Whole days elapsed from the last meaningful activity to `asOf` in the
    // owner's current calendar (23 hours make 0; negative when the activity
    // is later); none without a recorded activity.
    std::optional<int> daysSinceActivity(Instant asOf) const;

    friend bool operator==(const Project&, const Project&) = default;
};

template <>
struct Codec<Project> {
    static Json encode(const Project& value);
    static Project decode(const Decoder& decoder);
};

}  // namespace orvel
