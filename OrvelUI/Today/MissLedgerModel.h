#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/MissLedger.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

enum class MissLedgerWindow { today, week };

// "Today", "This week".
std::string displayName(MissLedgerWindow window);
// "today", "week"; and back (none for any other text).
std::string rawValue(MissLedgerWindow window);
std::optional<MissLedgerWindow> missLedgerWindow(std::string_view raw);
// From the start of today (or of the day six calendar days back) to `now`.
DateInterval missLedgerSpan(MissLedgerWindow window, Instant now, const Calendar& calendar);

struct MissLedgerState {
    std::optional<MissLedger> ledger;  // the last load's, none before one and after a failure
    std::optional<OrvelFailure> failure;
    MissLedgerWindow window = MissLedgerWindow::today;
    std::optional<std::string> lastCorrection;
    bool isLoading = false;
    bool isConnected = false;

    friend bool operator==(const MissLedgerState&, const MissLedgerState&) = default;
};

// What Orvel held back today or this week, rebuilt from the Vault's journal
// ("orvel.withheld" records, which the notifications side writes) on every
// load. The read runs off the screen thread; only the newest load is shown,
// so a "Today" load that answers after "This week" was chosen is dropped.
// The only thing it writes is one level correction per "Should have reached
// me". Lives on the screen thread.
class MissLedgerModel final : public Observable<MissLedgerState> {
public:
    using RecordEvent = std::function<void(const OrvelEvent&)>;

    static constexpr std::int64_t queryLimit = 2000;
    static constexpr const char* failureSummary = "Orvel cannot tell you what it held back.";
    static constexpr const char* failureRecovery =
        "Reopen Orvel. Nothing has been lost \u2014 this reads the journal, and the journal is append-only.";

    MissLedgerModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor);
    ~MissLedgerModel() { *alive_ = false; }

    void attach(std::shared_ptr<JournalRepository> journal);
    bool isConnected() const { return journal_ != nullptr; }
    void setWindow(MissLedgerWindow window);

    // Reads the current window's system events since the span's start (at
    // most 2,000) and rebuilds the ledger. `done` runs on the screen thread
    // once this load has been shown or dropped.
    void load(Instant now, const Calendar& calendar, std::function<void()> done = {});
    // Records that the item should have reached the owner, at `level` or
    // its own louder level. An item already at that level or louder writes
    // nothing: the sentence says Orvel already treats it so.
    void shouldHaveReachedMe(const BriefItem& item, InterruptionLevel level, Instant now);

    std::uint64_t loadsStarted() const { return generation_; }

private:
    RecordEvent recordEvent_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<JournalRepository> journal_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The current brief's item a judgement is about: the first whose id equals
// the judgement's reference id; none without a reference or a match.
std::optional<BriefItem> missLedgerItem(const MissLedger::Judgment& judgment, const DailyBrief& brief);

}  // namespace orvel
