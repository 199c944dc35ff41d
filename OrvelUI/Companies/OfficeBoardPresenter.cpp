/*
 * Builds the office page from the board's state, the spend figures and the office names, holding
 * no state of its own. One list of jobs feeds both the cards and the zone cells, and the same
 * drawn flags filter both, so a job without a card has no zone row either. The flags line up with
 * the list by index, so the list must stay in its order throughout.
 */
#include "OrvelUI/Companies/OfficeBoardPresenter.h"

#include <algorithm>

#include "OrvelIntelligence/ModelRouter/SpendLedger.h"

namespace orvel {

std::string officeJobCost(const AgentJob& job) {
    // An estimate is shown whatever the job's state, and an estimate of zero counts as known; the
    // state only picks the wording when there is none.
    if (job.estimatedCostMinorUnits) return SpendLedger::money(*job.estimatedCostMinorUnits);
    return job.state == JobState::running ? "Cost known when it returns" : "Cost not known";
}

std::vector<bool> officeBoardDrawn(const std::vector<AgentJob>& list) {
    // A board that kept every job it ever ran would draw thousands of cards
    // every two seconds: every job still under way is drawn, and of the
    // finished ones the newest (the list ends with the newest).
    std::vector<bool> drawn(list.size(), false);
    std::size_t finished = 0;
    // Walks from the newest job back, so the limit is spent on the newest finished ones. The index
    // is tested before it is lowered, which lets an unsigned counter stop after 0 and skips an
    // empty list. With 250 finished and 3 unfinished jobs, 203 are drawn.
    for (std::size_t i = list.size(); i-- > 0;) {
        if (!isTerminal(list[i].state))
            drawn[i] = true;
        else if (finished < officeBoardCardLimit) {
            drawn[i] = true;
            ++finished;
        }
    }
    return drawn;
}

OfficeBoardState presentOfficeBoard(const OfficeModelState& board, const std::optional<std::vector<AgentJob>>& injected,
                                    const OfficeDirectory& offices, const SpendModelState& spend,
                                    const Calendar& calendar) {
    OfficeBoardState page;
    // Both choices are existing vectors, so this binds a reference and copies no jobs. An injected
    // list replaces the board's own even when it is empty.
    const auto& list = injected ? *injected : board.activeJobs();

    // The order of these tests matters: an unreadable board shows the failure even with an
    // injected list, while an injected list overrides a board that is not wired.
    if (board.reading == OfficeBoardReading::unreadable) {
        page.block = OfficeBoardBlock::failure;
        page.failureText = board.unreadableReason;
    } else if (board.reading == OfficeBoardReading::notWired && !injected) {
        page.block = OfficeBoardBlock::notAttached;
    } else if (list.empty()) {
        page.block = OfficeBoardBlock::empty;
    } else {
        page.block = OfficeBoardBlock::jobs;
        const auto drawn = officeBoardDrawn(list);
        const auto notDrawn = static_cast<std::int64_t>(std::count(drawn.begin(), drawn.end(), false));
        const bool anyUnfinished = std::any_of(list.begin(), list.end(), [](const AgentJob& j) { return !isTerminal(j.state); });
        // Only finished jobs beyond the limit are left out, so the limit quoted below is the exact
        // number of finished jobs shown. For 250 finished and 3 unfinished, the line speaks of the
        // 200 newest finished ones of 253.
        if (notDrawn > 0) {
            page.jobsNotDrawn = notDrawn;
            page.notDrawnLine = anyUnfinished ? "Every unfinished job and the " + std::to_string(officeBoardCardLimit) +
                                                    " newest finished ones of " + std::to_string(list.size()) +
                                                    " jobs on the board are shown."
                                              : "The " + std::to_string(officeBoardCardLimit) + " newest of " +
                                                    std::to_string(list.size()) + " jobs on the board are shown.";
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!drawn[i]) continue;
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

    // The board's sentence brings its own full stop; the spend sentence gets its stop last, after
    // the optional reading time.
    page.provenanceLine = board.provenance(calendar) + " Today's spend is " +
                          SpendLedger::money(spend.spentTodayMinorUnits) + ", counted by the router";
    if (spend.capReadAt) page.provenanceLine += " and read at " + formatShortTime(*spend.capReadAt, calendar);
    page.provenanceLine += ".";

    if (!list.empty()) {
        const auto drawn = officeBoardDrawn(list);
        // A cell is added for each zone even when no job matches, so idle zones keep their place.
        for (auto zone : allCases<OfficeZone>()) {
            OfficeZoneCellState cell{zone, displayName(zone), {}};
            for (std::size_t i = 0; i < list.size(); ++i) {
                const auto& job = list[i];
                if (!drawn[i] || job.zone != zone) continue;
                cell.jobs.push_back({job.id.rawValue, theme::colorFor(job.state), job.label,
                                     {displayName(job.officeActivity()), PaletteToken::textSecondary, false}});
            }
            page.zones.push_back(std::move(cell));
        }
    }
    return page;
}

}  // namespace orvel
