/*
 * Recovers the owner's promotions and demotions from journal events and reduces them to one signed
 * number. Reading comes first: it keeps correction events whose direction can be made out, from
 * the audit result or else from the summary text, and pairs that direction with the event's date.
 * The signal then adds those entries by age, so recent ones dominate and opposite ones cancel.
 */
#include "OrvelCore/Attention/LevelCorrection.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

constexpr double secondsPerDay = 86'400;

std::vector<std::string> splitAtArrow(const std::string& text) {
    static const std::string arrow = "\u2192";
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find(arrow, from);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + arrow.size();
    }
}

std::optional<LevelCorrection::Direction> fromAuditResult(const std::string& result) {
    const auto pieces = splitAtArrow(result);
    // Exactly one arrow is accepted: text without one gives a single piece, and "a → b → c" gives
    // three.
    if (pieces.size() != 2) return std::nullopt;
    const auto from = fromRawValue<InterruptionLevel>(text::trimmedSpacesAndTabs(pieces[0]));
    const auto to = fromRawValue<InterruptionLevel>(text::trimmedSpacesAndTabs(pieces[1]));
    if (!from || !to || *from == *to) return std::nullopt;
    return loudness(*to) > loudness(*from) ? LevelCorrection::Direction::up : LevelCorrection::Direction::down;
}

std::optional<LevelCorrection::Direction> fromSummary(const OrvelEvent& event) {
    if (!event.subject || event.subject->kind != OrvelReference::Kind::briefItem) return std::nullopt;
    if (event.summary.starts_with("Promoted ")) return LevelCorrection::Direction::up;
    if (event.summary.starts_with("Demoted ")) return LevelCorrection::Direction::down;
    return std::nullopt;
}

}  // namespace

double LevelCorrection::weight(Instant now) const {
    // The clamp keeps the exponent at or below zero, so no weight exceeds 1. An age of 15 days
    // gives about 0.71, and 60 days gives 0.25.
    const double days = std::max(0.0, (now - at) / secondsPerDay);
    return std::exp2(-days / halfLifeInDays);
}

std::vector<LevelCorrection> LevelCorrection::read(const std::vector<OrvelEvent>& events) {
    std::vector<LevelCorrection> out;
    for (const auto& event : events) {
        if (event.kind != OrvelEventKind::correction) continue;
        const bool reclassified = event.audit && event.audit->action == auditAction;
        // A reclassify audit with a missing or unreadable result drops the event; the summary is
        // not tried as a second source.
        const auto direction = reclassified ? fromAuditResult(event.audit->result.value_or(""))
                                            : fromSummary(event);
        if (direction) out.push_back(LevelCorrection{*direction, event.occurredAt});
    }
    return out;
}

double correctionsSignal(const std::vector<LevelCorrection>& corrections, Instant now) {
    double signal = 0;
    // A promotion made now and a demotion 30 days old give 1 - 0.5 = 0.5.
    for (const auto& c : corrections)
        signal += c.direction == LevelCorrection::Direction::up ? c.weight(now) : -c.weight(now);
    return signal;
}

}  // namespace orvel
