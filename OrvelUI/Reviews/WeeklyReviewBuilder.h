#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Proposals/WeeklyReview.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelUI/Reviews/CalendarReading.h"

namespace orvel {

// Gathers what the week in review needs from the owner's own records and
// sources, one after another, and hands it to `WeeklyReview::assemble`.
// A source that is absent or fails is marked in the review's inputs and its
// health, never raised. A value: each build works on its own copy.
struct WeeklyReviewBuilder {
    static constexpr std::int64_t journalWindow = 5000;
    // The messages waiting on the owner's reply now, each with its author.
    using Waiting = std::function<std::vector<PersonStanding::WaitingPair>(Instant now)>;

    std::shared_ptr<CalendarReading> calendar{};
    std::shared_ptr<TaskRepository> tasks{};
    std::shared_ptr<PersonRepository> people{};
    std::shared_ptr<JournalRepository> journal{};
    Waiting waiting{};
    Calendar cal{};

    void attach(std::shared_ptr<TaskRepository> t, std::shared_ptr<PersonRepository> p,
                std::shared_ptr<JournalRepository> j, Waiting w) {
        tasks = std::move(t);
        people = std::move(p);
        journal = std::move(j);
        waiting = std::move(w);
    }

    // Never throws. Runs off the screen thread.
    WeeklyReview build(Instant now) const;
};

}  // namespace orvel
