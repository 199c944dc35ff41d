#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/Office.h"

namespace orvel {

// The area of the office picture a job is drawn in.
enum class OfficeZone { chiefOfStaff, orvelCore, companyDesk, homeOffice, commonTable, statusWall, inboxApprovals };

template <>
struct EnumTraits<OfficeZone> {
    static constexpr std::string_view name = "OfficeZone";
    static constexpr std::array cases{std::pair{OfficeZone::chiefOfStaff, std::string_view{"chiefOfStaff"}},
                                      std::pair{OfficeZone::orvelCore, std::string_view{"orvelCore"}},
                                      std::pair{OfficeZone::companyDesk, std::string_view{"companyDesk"}},
                                      std::pair{OfficeZone::homeOffice, std::string_view{"homeOffice"}},
                                      std::pair{OfficeZone::commonTable, std::string_view{"commonTable"}},
                                      std::pair{OfficeZone::statusWall, std::string_view{"statusWall"}},
                                      std::pair{OfficeZone::inboxApprovals, std::string_view{"inboxApprovals"}}};
};

std::string displayName(OfficeZone zone);

// The zone in which work for `office` is drawn, by exact comparison of the
// office identifier: chief of staff, the home office (and the family office),
// the common table for shared executive records, and a company desk for
// everything else. orvelCore, statusWall and inboxApprovals are never the
// answer; the office view fills those itself.
OfficeZone workingZone(const Office& office);

// The animation state of the figure that stands for a job.
enum class OfficeActivity { idle, working, handoff, synthesizing, reporting, waitingForApproval, attention };

template <>
struct EnumTraits<OfficeActivity> {
    static constexpr std::string_view name = "OfficeActivity";
    static constexpr std::array cases{std::pair{OfficeActivity::idle, std::string_view{"idle"}},
                                      std::pair{OfficeActivity::working, std::string_view{"working"}},
                                      std::pair{OfficeActivity::handoff, std::string_view{"handoff"}},
                                      std::pair{OfficeActivity::synthesizing, std::string_view{"synthesizing"}},
                                      std::pair{OfficeActivity::reporting, std::string_view{"reporting"}},
                                      std::pair{OfficeActivity::waitingForApproval, std::string_view{"waitingForApproval"}},
                                      std::pair{OfficeActivity::attention, std::string_view{"attention"}}};
};

std::string displayName(OfficeActivity activity);

}  // namespace orvel
