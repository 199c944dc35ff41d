#pragma once

#include <cstdint>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelIntelligence/ModelRouter/SpendReport.h"

namespace orvel {

// Model spending read back from the journal's model-call entries.
struct SpendHistory {
    SpendHistory() = delete;

    // The most journal events read for one month.
    static constexpr std::int64_t windowSize = 2'000;

    // The month's model-call events: one journal query since the start of
    // the month, at most windowSize. Journal errors pass through.
    static std::vector<OrvelEvent> modelCalls(JournalRepository& journal, Instant now, const Calendar& calendar);
    // Every model-call event since the start of today, with no window: what
    // the day's ledger is rebuilt from, however busy the month was.
    static std::vector<OrvelEvent> modelCallsToday(JournalRepository& journal, Instant now, const Calendar& calendar);

    // The month's report over the events, office labels from the directory.
    static SpendReport report(const std::vector<OrvelEvent>& events, const OfficeDirectory& directory, Instant now,
                              const Calendar& calendar);
    // The report's today total (office names play no part in it).
    static SpendTotal today(const std::vector<OrvelEvent>& events, Instant now, const Calendar& calendar);

    // The first instant of the month of `now`.
    static Instant monthStart(Instant now, const Calendar& calendar);
};

}  // namespace orvel
