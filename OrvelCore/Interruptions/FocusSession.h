#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"

namespace orvel {

// A focus block: time the owner asked to be left alone. Held in memory by
// the focus model; its start and end journal entries are its only lasting
// record. Never changed in place: ending it makes a changed copy.
class FocusSession {
public:
    enum class Origin { calendarWindow, adHoc };
    enum class Ending { ranToTheEnd, endedEarly };

    // A block that has not ended; none when `minutes` is below 1. The
    // intention is trimmed, and a blank one is stored as absent.
    static std::optional<FocusSession> make(std::string id, int minutes, std::optional<std::string> intention,
                                            Origin origin, Instant startedAt,
                                            std::optional<WorkingHours> outsideWorkingHours);

    const std::string& id() const { return id_; }
    const std::optional<std::string>& intention() const { return intention_; }
    Instant startedAt() const { return startedAt_; }
    int plannedMinutes() const { return plannedMinutes_; }
    Origin origin() const { return origin_; }
    // The working hours in force when the block was started outside them.
    const std::optional<WorkingHours>& outsideWorkingHours() const { return outsideWorkingHours_; }
    const std::optional<Instant>& endedAt() const { return endedAt_; }

    Instant plannedEnd() const { return startedAt_ + plannedMinutes_ * 60.0; }
    // Not ended and the date is before the planned end (the start is not compared).
    bool isRunning(Instant at) const { return !endedAt_ && at < plannedEnd(); }
    bool isFinished() const { return endedAt_.has_value(); }
    // Seconds until the planned end, never below 0.
    double remaining(Instant at) const;
    // Whole minutes since the start, never below 0.
    int elapsedMinutes(Instant at) const;
    std::optional<Ending> ending() const;
    // The planned end as the current locale's short time.
    std::string endClock() const;
    // A copy ended at the date; none when the block has already ended.
    std::optional<FocusSession> ended(Instant at) const;

    std::string scopeSentence() const;
    std::optional<std::string> outsideHoursSentence() const;
    // The "focus.session.start" entry.
    OrvelEvent startEntry() const;
    // The "focus.session.end" entry; none while the block has not ended.
    std::optional<OrvelEvent> endEntry(const std::vector<InterruptionLevel>& heldBack) const;

    // "2 critical, 1 routine": counts by level, loudest first.
    static std::string levelPhrase(const std::vector<InterruptionLevel>& levels);

    friend bool operator==(const FocusSession&, const FocusSession&) = default;

private:
    FocusSession() = default;
    std::string id_;
    std::optional<std::string> intention_;
    Instant startedAt_;
    int plannedMinutes_ = 1;
    Origin origin_ = Origin::adHoc;
    std::optional<WorkingHours> outsideWorkingHours_;
    std::optional<Instant> endedAt_;
};

// "from a gap on your calendar", "off your own bat".
std::string phrase(FocusSession::Origin origin);

template <>
struct EnumTraits<FocusSession::Origin> {
    static constexpr std::string_view name = "Origin";
    static constexpr std::array cases{std::pair{FocusSession::Origin::calendarWindow, std::string_view{"calendarWindow"}},
                                      std::pair{FocusSession::Origin::adHoc, std::string_view{"adHoc"}}};
};

}  // namespace orvel
