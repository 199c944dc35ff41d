#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One numbered fact of the day shown to the noticing model: a message, a
// calendar event, a free window of the working day, or a task. Dates in its
// summary follow the owner's current calendar and locale.
struct Signal {
    enum class Kind { message, commitment, availability, task };

    std::string handle{};  // "S1", "S2", ...
    Kind kind = Kind::message;
    std::string summary{};
    std::optional<std::string> quote{};  // the source's own words (messages only)
    std::optional<Instant> at{};
    std::vector<OrvelReference> references{};
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;

    static Signal message(const SlackMessage& message, std::string handle);
    static Signal commitment(const CalendarEvent& event, std::string handle);
    static Signal availability(const DateInterval& window, const WorkingHours& hours, Office office,
                               std::string handle);
    static Signal task(const NextAction& task, std::string handle, Instant now);

    // "S1  Message · Ana in #ops, Dec 16, 2026, 9:30 AM — “Can you look?”"
    std::string briefLine() const;

    friend bool operator==(const Signal&, const Signal&) = default;
};

template <>
struct EnumTraits<Signal::Kind> {
    static constexpr std::string_view name = "Kind";
    static constexpr std::array cases{std::pair{Signal::Kind::message, std::string_view{"message"}},
                                      std::pair{Signal::Kind::commitment, std::string_view{"commitment"}},
                                      std::pair{Signal::Kind::availability, std::string_view{"availability"}},
                                      std::pair{Signal::Kind::task, std::string_view{"task"}}};
};

// "Message", "Calendar", "Free", "Task".
std::string displayName(Signal::Kind kind);

}  // namespace orvel
