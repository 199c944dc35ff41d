/*
 * Builds, tests, prints and converts windows of minutes within one day. The factories and the
 * decoder share one range check, so both accept the same spans.
 */
#include "OrvelCore/Interruptions/RuleWindow.h"

#include <cstdio>

#include "OrvelCore/Support/Json.h"

namespace orvel {

namespace {

constexpr int kMinutesPerDay = 1440;

// Takes 64-bit values so that decoded numbers are tested before they are narrowed to int. 0 to
// 1440 passes as a whole day; 1080 to 480 fails, so a window cannot cross midnight.
bool isSpanOfADay(std::int64_t start, std::int64_t end) { return 0 <= start && start < end && end <= kMinutesPerDay; }

}  // namespace

std::optional<RuleWindow> RuleWindow::make(int startMinute, int endMinute) {
    if (!isSpanOfADay(startMinute, endMinute)) return std::nullopt;
    return RuleWindow(startMinute, endMinute);
}

std::optional<RuleWindow> RuleWindow::fromHours(int startHour, int endHour) {
    // Hours beyond a day are refused before multiplying, so nothing overflows.
    if (startHour < 0 || startHour > 24 || endHour < 0 || endHour > 24) return std::nullopt;
    return make(startHour * 60, endHour * 60);
}

bool RuleWindow::contains(Instant date, const Calendar& calendar) const {
    auto parts = calendar.parts(date);
    int minute = parts.hour * 60 + parts.minute;
    // With a window of 480 to 1080, 17:59:59 gives minute 1079 and is inside, while 18:00 gives
    // 1080 and is outside.
    return startMinute_ <= minute && minute < endMinute_;
}

std::string RuleWindow::clockDescription() const {
    return clockTime(startMinute_) + " to " + clockTime(endMinute_);
}

std::string RuleWindow::clockTime(int minute) {
    auto calendar = Calendar::current();
    try {
        // Elapsed minutes from the start of the day holding the epoch; nothing wraps.
        auto date = calendar.startOfDay(Instant{}) + static_cast<double>(minute) * 60.0;
        auto text = formatShortTime(date, calendar);
        if (!text.empty()) return text;
    } catch (const std::exception&) {
        // Falls through to the plain form.
    }
    char buffer[32];
    // The plain form does not wrap either: 485 gives "8:05" and 1440 gives "24:00".
    std::snprintf(buffer, sizeof buffer, "%d:%02d", minute / 60, minute % 60);
    return buffer;
}

Json Codec<RuleWindow>::encode(const RuleWindow& value) {
    Json out = Json::object();
    out["startMinute"] = value.startMinute();
    out["endMinute"] = value.endMinute();
    return out;
}

RuleWindow Codec<RuleWindow>::decode(const Decoder& decoder) {
    auto start = decoder.required<std::int64_t>("startMinute");
    auto end = decoder.required<std::int64_t>("endMinute");
    if (!isSpanOfADay(start, end))
        decoder.corrupted("A rule's hours run from " + std::to_string(start) + " to " + std::to_string(end) +
                          " minutes after midnight, which is not a span of a day.");
    // Both numbers are within 0 to 1440 here, so the casts lose nothing. The dereference relies on
    // corrupted() not returning for a bad span.
    return *RuleWindow::make(static_cast<int>(start), static_cast<int>(end));
}

}  // namespace orvel
