/*
 * Supplies the display text for zones and activities and chooses the zone for an office. The
 * choice rests on the office's identifier alone, with the company desk as the answer for whatever
 * is not listed.
 */
#include "OrvelCore/Vocabulary/OfficeZone.h"

namespace orvel {

std::string displayName(OfficeZone zone) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a newly added zone. The empty string below is only for a value outside the enumerators.
    switch (zone) {
        case OfficeZone::chiefOfStaff: return "Chief of Staff";
        case OfficeZone::orvelCore: return "Orvel Core";
        case OfficeZone::companyDesk: return "Company desks";
        case OfficeZone::homeOffice: return "Home Office CIO";
        case OfficeZone::commonTable: return "Common Table";
        case OfficeZone::statusWall: return "Status Wall";
        case OfficeZone::inboxApprovals: return "Inbox / Approvals";
    }
    return {};
}

OfficeZone workingZone(const Office& office) {
    const std::string& id = office.id();
    if (id == "chiefOfStaff") return OfficeZone::chiefOfStaff;
    if (id == "homeOffice" || id == "kivara") return OfficeZone::homeOffice;
    if (id == "sharedExecutiveRecords") return OfficeZone::commonTable;
    // "cobbletonWorks" ends up here, and so does "HomeOffice", because the comparison is
    // case-sensitive.
    return OfficeZone::companyDesk;
}

std::string displayName(OfficeActivity activity) {
    switch (activity) {
        case OfficeActivity::idle: return "Idle";
        case OfficeActivity::working: return "Working";
        case OfficeActivity::handoff: return "Handing off";
        case OfficeActivity::synthesizing: return "Synthesizing";
        case OfficeActivity::reporting: return "Reporting";
        case OfficeActivity::waitingForApproval: return "Waiting for approval";
        case OfficeActivity::attention: return "Needs attention";
    }
    return {};
}

}  // namespace orvel
