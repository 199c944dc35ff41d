/*
 * Turns taps on the Today screen into changes of its view state through mutate. A promotion or
 * demotion takes another path: the corrected item replaces the old one in the brief model, and
 * then the event goes to the journal callback.
 */
#include "OrvelUI/Today/TodayScreenModel.h"

#include "OrvelUI/Today/BriefModel.h"

namespace orvel {

TodayScreenModel::TodayScreenModel(BriefModel& briefs, Record record, std::shared_ptr<const Clock> clock)
    : briefs_(briefs), record_(std::move(record)), clock_(std::move(clock)) {}

void TodayScreenModel::tapChip(std::optional<InterruptionLevel> level) {
    mutate([&](TodayViewState& s) {
        if (!level || s.levelFilter == level)
            s.levelFilter.reset();
        else
            s.levelFilter = level;
    });
}

void TodayScreenModel::toggleRationale(const std::string& itemID) {
    mutate([&](TodayViewState& s) {
        // erase returns how many entries it took out, so zero means the reasoning was closed and
        // the id goes in to open it.
        if (!s.expandedRationale.erase(itemID)) s.expandedRationale.insert(itemID);
    });
}

void TodayScreenModel::toggleHeld() {
    mutate([](TodayViewState& s) { s.isShowingHeld = !s.isShowingHeld; });
}

void TodayScreenModel::promote(const BriefItem& item) { reclassify(item, promoted(item.effectiveLevel())); }

void TodayScreenModel::demote(const BriefItem& item) { reclassify(item, demoted(item.effectiveLevel())); }

void TodayScreenModel::reclassify(const BriefItem& item, std::optional<InterruptionLevel> to) {
    if (!to) return;
    auto changed = item.overriding(*to, OrvelActor::user(), clock_->now());
    briefs_.replace(changed.item);
    if (record_) record_(changed.event);
}

}  // namespace orvel
