#include "OrvelUI/Companies/OfficeBoardPresenter.h"

#include "OrvelIntelligence/ModelRouter/SpendLedger.h"

namespace orvel {

std::string officeJobCost(const AgentJob& job) {
    if (job.estimatedCostMinorUnits) return SpendLedger::money(*job.estimatedCostMinorUnits);
    return job.state == JobState::running ? "Cost known when it returns" : "Cost not known";
}

OfficeBoardState presentOfficeBoard(const OfficeModelState& board, const std::optional<std::vector<AgentJob>>& injected,
                                    const OfficeDirectory& offices, const SpendModelState& spend,
                                    const Calendar& calendar) {
    OfficeBoardState page;
    const auto& list = injected ? *injected : board.activeJobs();

    if (board.reading == OfficeBoardReading::unreadable) {
        page.block = OfficeBoardBlock::failure;
        page.failureText = board.unreadableReason;
    } else if (board.reading == OfficeBoardReading::notWired && !injected) {
        page.block = OfficeBoardBlock::notAttached;
    } else if (list.empty()) {
        page.block = OfficeBoardBlock::empty;
    } else {
        page.block = OfficeBoardBlock::jobs;
        // A board that kept every job it ever ran would draw thousands of
        // cards every two seconds; the newest are drawn, and the rest counted.
        const auto first = list.size() > officeBoardCardLimit ? list.size() - officeBoardCardLimit : 0;
        if (first > 0) {
            page.jobsNotDrawn = static_cast<std::int64_t>(first);
            page.notDrawnLine = "The " + std::to_string(officeBoardCardLimit) + " newest of " +
                                std::to_string(list.size()) + " jobs on the board are shown.";
        }
        for (std::size_t i = first; i < list.size(); ++i) {
            const auto& job = list[i];
            const auto color = theme::colorFor(job.state);
            OfficeJobCardState card;
            card.id = job.id.rawValue;
            card.stateColor = color;
            card.modelOrTool = job.modelOrTool.value_or("Unnamed model");
            card.activity = {displayName(job.officeActivity()), color, false};
            card.label = job.label;
            card.reason = job.reason;
            card.office = {offices.name(job.office), PaletteToken::textSecondary, false};
            card.tier = {code(job.authorityTier), PaletteToken::textSecondary, false};
            card.cost = officeJobCost(job);
            card.tinted = job.state == JobState::running;
            page.cards.push_back(std::move(card));
        }
    }

    page.provenanceLine = board.provenance(calendar) + " Today's spend is " +
                          SpendLedger::money(spend.spentTodayMinorUnits) + ", counted by the router";
    if (spend.capReadAt) page.provenanceLine += " and read at " + formatShortTime(*spend.capReadAt, calendar);
    page.provenanceLine += ".";

    if (!list.empty()) {
        const auto first = list.size() > officeBoardCardLimit ? list.size() - officeBoardCardLimit : 0;
        for (auto zone : allCases<OfficeZone>()) {
            OfficeZoneCellState cell{zone, displayName(zone), {}};
            for (std::size_t i = first; i < list.size(); ++i) {
                const auto& job = list[i];
                if (job.zone != zone) continue;
                cell.jobs.push_back({job.id.rawValue, theme::colorFor(job.state), job.label,
                                     {displayName(job.officeActivity()), PaletteToken::textSecondary, false}});
            }
            page.zones.push_back(std::move(cell));
        }
    }
    return page;
}

}  // namespace orvel
