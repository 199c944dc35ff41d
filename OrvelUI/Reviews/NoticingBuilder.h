#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Attention/ConflictScan.h"
#include "OrvelCore/Attention/SignalBrief.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Reviews/CalendarReading.h"

namespace orvel {

// Gathers, on demand, the two readings behind the noticing screen: the day's
// signal brief for a model to read against the owner's rules, and the scan
// of the coming week for conflicts. Reads one source after another and
// writes nothing; a source that fails becomes a health entry. A value.
struct NoticingBuilder {
    static constexpr int horizonDays = 7;
    static constexpr int messageDays = 3;

    struct Messages {
        std::vector<SlackMessage> messages{};
        std::optional<SourceHealth> health{};
    };
    // The watched conversations between two times; thread-safe.
    using ReadMessages = std::function<Messages(Instant from, Instant now)>;

    struct Gathering {
        SignalBrief brief{};
        std::vector<SourceHealth> health{};
    };

    std::shared_ptr<CalendarReading> calendar{};  // none when no calendar is wired
    ReadMessages messages{};
    std::shared_ptr<TaskRepository> tasks{};
    std::shared_ptr<RuleRepository> rules{};
    Calendar cal{};
    OfficeDirectory offices = OfficeDirectory::builtInsOnly();

    void attach(std::shared_ptr<TaskRepository> t, std::shared_ptr<RuleRepository> r) {
        tasks = std::move(t);
        rules = std::move(r);
    }

    // Never throw; run off the screen thread.
    ConflictScan conflicts(Instant now) const;
    Gathering gather(Instant now) const;
};

}  // namespace orvel
