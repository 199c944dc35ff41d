#pragma once

#include <cstdint>
#include <memory>

#include "OrvelCore/Proposals/TomorrowBrief.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelUI/Reviews/CalendarReading.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// Reads tomorrow: the calendar's commitments for the next calendar day and
// the next actions due on it, with the health of each source read. The
// calendar is asked without an availability check; its own health says
// why nothing came. A value; never throws.
struct TomorrowBuilder {
    std::shared_ptr<CalendarReading> calendar{};
    std::shared_ptr<TaskRepository> tasks{};
    Calendar cal{};

    void attach(std::shared_ptr<TaskRepository> t) { tasks = std::move(t); }
    // Runs off the screen thread.
    TomorrowBrief build(Instant now) const;
};

struct TomorrowState {
    TomorrowBrief brief{};
    bool isLoading = false;

    friend bool operator==(const TomorrowState&, const TomorrowState&) = default;
};

// The tomorrow screen's model: the latest brief, rebuilt on demand off the
// screen thread. Lives on the screen thread.
class TomorrowModel final : public Observable<TomorrowState> {
public:
    TomorrowModel(TomorrowBuilder builder, std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock);
    ~TomorrowModel() { *alive_ = false; }

    // Starts no build; a build under way is superseded by one that reads
    // the task list too.
    void attach(std::shared_ptr<TaskRepository> tasks);
    // Builds while the brief holds no commitments and no source health.
    void loadIfNeeded();
    // Builds the brief for the day after `now`; ignored while one runs.
    void reload(Instant now);

private:
    void startBuild(Instant now);

    TomorrowBuilder builder_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
