#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelIntelligence/ModelRouter/SpendReport.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

class ModelRouter;

// The router's four live figures, read together.
struct SpendFigures {
    std::int64_t spentTodayMinorUnits = 0;
    std::optional<std::int64_t> dailyCapMinorUnits{};
    std::int64_t unpricedCallsToday = 0;
    std::optional<std::int64_t> unpricedCallLimit{};

    friend bool operator==(const SpendFigures&, const SpendFigures&) = default;
};

// Where the month's report stands.
enum class SpendReading {
    waitingForVault,  // no journal attached yet
    read,             // `report` holds the month's report
    unreadable,       // the journal could not be read; `unreadableReason` says why
};

struct SpendModelState {
    SpendReading reading = SpendReading::waitingForVault;
    std::optional<SpendReport> report{};  // present only while `read`
    std::string unreadableReason{};       // the error's own description while `unreadable`
    OfficeDirectory offices = OfficeDirectory::builtInsOnly();
    std::int64_t spentTodayMinorUnits = 0;
    std::optional<std::int64_t> dailyCapMinorUnits{};
    std::int64_t unpricedCallsToday = 0;
    std::optional<std::int64_t> unpricedCallLimit{};
    std::optional<Instant> capReadAt{};
    bool polling = false;
    // Counts the readings settled, so every one is heard even when it
    // found what the last one did.
    std::uint64_t readings = 0;

    // Today's spend as a share of the cap, at most 1; absent without a cap
    // of at least one minor unit.
    std::optional<double> capUsed() const;
    // Today's unpriced calls as a share of their allowance, at most 1;
    // absent without an allowance of at least one call.
    std::optional<double> unpricedUsed() const;
    // Either share at 0.8 or more.
    bool isNearCap() const;
    // Where the figures come from, with the time they were read once known.
    std::string capProvenance(const Calendar& calendar = Calendar::current()) const;
    // The report's recent calls (newest first) whose context had items
    // dropped to fit its budget; empty unless read.
    std::vector<SpendCall> trimmedCalls() const;

    friend bool operator==(const SpendModelState&, const SpendModelState&) = default;
};

// What model calls cost today and this month. Copies the router's figures,
// notes when it read them and builds the month's report from the journal
// (off the screen thread; the newest reading wins). Polls every `pulse`
// seconds between start() and stop(). Writes nothing. Lives on the screen
// thread.
class SpendModel final : public Observable<SpendModelState> {
public:
    using ReadFigures = std::function<SpendFigures()>;

    // The polling interval, in seconds.
    static constexpr TimeInterval pulse = 10;

    SpendModel(ReadFigures figures, std::shared_ptr<Executor> executor, std::shared_ptr<Scheduler> scheduler,
               std::shared_ptr<const Clock> clock);
    ~SpendModel();

    // Reads the four figures from the router the handle shares an engine with.
    static ReadFigures figuresOf(const ModelRouter& router);

    // The Vault's journal (replacing any earlier one). Does not refresh.
    void attach(std::shared_ptr<JournalRepository> journal);
    // The directory that names offices in the report.
    void setOffices(OfficeDirectory offices);

    // Refreshes now and then every `pulse` seconds; a second call while
    // polling does nothing.
    void start();
    // Stops polling; safe when not polling.
    void stop();
    bool isPolling() const { return state().polling; }

    // Reads the figures at once and the month's report after; never throws.
    void refresh(Instant now);
    void refresh() { refresh(clock_->now()); }

    std::optional<double> capUsed() const { return state().capUsed(); }
    std::optional<double> unpricedUsed() const { return state().unpricedUsed(); }
    bool isNearCap() const { return state().isNearCap(); }
    std::string capProvenance() const { return state().capProvenance(); }
    std::vector<SpendCall> trimmedCalls() const { return state().trimmedCalls(); }

    // The sentence before the read time in `capProvenance`.
    static const std::string& provenanceBase();

private:
    ReadFigures figures_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<JournalRepository> journal_;
    std::shared_ptr<ScheduledAction> ticker_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
