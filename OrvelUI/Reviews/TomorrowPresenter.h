/*
 * Holds what the tomorrow screen shows as a comparable value, with presentTomorrow as the step
 * from brief to screen state. The constant wording sits in the defaults of `title` and `dueNote`,
 * which presentTomorrow leaves alone, while the other members are filled from the brief.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Reviews/TomorrowModel.h"
#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"

namespace orvel {

struct TomorrowScreenState {
    struct Row {
        std::string id{};
        std::string time{};  // "All day" or "9:30 AM"
        std::string title{};
        std::optional<std::string> detail{};  // "45 min · Chief of Staff", timed only
        // False for the row with the last commitment's id, true for the others.
        bool ruleAfter = false;
        friend bool operator==(const Row&, const Row&) = default;
    };

    std::string eyebrow{};  // "Thursday, December 17"
    std::string title = "Tomorrow";
    std::optional<std::string> summary{};
    std::vector<std::string> incomplete{};  // empty: no "Tomorrow is incomplete" card
    std::vector<StatState> figures{};
    std::vector<std::string> due{};
    std::string dueNote = "Tonight is the last evening these can be moved.";
    // Looks at commitments alone: due actions may still be listed when this is true.
    bool nothingScheduled = true;
    std::vector<Row> rows{};

    friend bool operator==(const TomorrowScreenState&, const TomorrowScreenState&) = default;
};

TomorrowScreenState presentTomorrow(const TomorrowBrief& brief, const OfficeDirectory& offices,
                                    const Calendar& calendar);

}  // namespace orvel
