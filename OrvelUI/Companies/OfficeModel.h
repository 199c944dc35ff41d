#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelCore/Vocabulary/AgentJob.h"
#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

enum class OfficeBoardReading {
    notWired,    // no job store attached
    read,        // `jobs` is what the store said, in its order
    unreadable,  // the store failed; `unreadableReason` is its own description
};

struct OfficeModelState {
    OfficeBoardReading reading = OfficeBoardReading::notWired;
    std::vector<AgentJob> jobs{};
    std::string unreadableReason{};
    std::optional<Instant> readAt{};  // the last refresh that reached a store
    bool polling = false;

    // The jobs while read; empty otherwise.
    const std::vector<AgentJob>& activeJobs() const;
    // Where the board's figures come from.
    std::string provenance(const Calendar& calendar = Calendar::current()) const;

    friend bool operator==(const OfficeModelState&, const OfficeModelState&) = default;
};

// The live job board behind the office page: reads the job store (off the
// screen thread; the newest reading wins) and polls it every `pulse`
// seconds while the page is on screen. Writes nothing. Lives on the screen
// thread.
class OfficeModel final : public Observable<OfficeModelState> {
public:
    static constexpr TimeInterval pulse = 2;

    OfficeModel(std::shared_ptr<Executor> executor, std::shared_ptr<Scheduler> scheduler,
                std::shared_ptr<const Clock> clock);
    ~OfficeModel();

    // Keeps the store (replacing any earlier one); the next refresh reads it.
    void attach(std::shared_ptr<JobRepository> jobs);
    void refresh(Instant now);
    void refresh() { refresh(clock_->now()); }
    // Refreshes now and every `pulse` seconds; nothing while polling.
    void start();
    void stop();
    bool isPolling() const { return state().polling; }

    const std::vector<AgentJob>& activeJobs() const { return state().activeJobs(); }
    std::string provenance() const { return state().provenance(); }

private:
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<JobRepository> jobs_;
    std::shared_ptr<ScheduledAction> ticker_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
