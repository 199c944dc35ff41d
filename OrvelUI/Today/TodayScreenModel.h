#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Today/TodayPresenter.h"

namespace orvel {

class BriefModel;

// The Today screen's own choices (level filter, open reasoning, held items
// shown) and its one act: moving an item a level up or down, which replaces
// it in the brief model at once and journals the correction without
// waiting. Lives on the screen thread, as long as the screen.
class TodayScreenModel final : public Observable<TodayViewState> {
public:
    using Record = std::function<void(const OrvelEvent&)>;

    TodayScreenModel(BriefModel& briefs, Record record, std::shared_ptr<const Clock> clock);

    // A chip: "All" (none) clears the filter; a selected level clears it;
    // another level selects it.
    void tapChip(std::optional<InterruptionLevel> level);
    void toggleRationale(const std::string& itemID);
    void toggleHeld();

    // One level louder or quieter; at the end of the scale nothing happens
    // and nothing is written.
    void promote(const BriefItem& item);
    void demote(const BriefItem& item);

private:
    void reclassify(const BriefItem& item, std::optional<InterruptionLevel> to);

    BriefModel& briefs_;
    Record record_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace orvel
