/*
 * Creates focus blocks, ends them, and words their state for the owner and the journal. A block
 * starts in make(), and ended() returns a finished copy of it. startEntry() describes the block as
 * planned, while endEntry() needs the finished copy. The planned end drives the time left, the
 * clock text and the choice between ending early and running to the end.
 */
#include "OrvelCore/Interruptions/FocusSession.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Saturating.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// A date before the start gives 0 instead of a negative count.
int wholeMinutesBetween(Instant from, Instant to) {
    return std::max(0, saturatingMinutes<int>(to - from));
}

// The leading space belongs to the result, so callers can insert it directly after a word and get
// no stray space when there is no intention.
std::string intentionPart(const std::optional<std::string>& intention) {
    return intention ? " for \u201C" + *intention + "\u201D" : std::string();
}

}  // namespace

std::string phrase(FocusSession::Origin origin) {
    switch (origin) {
        case FocusSession::Origin::calendarWindow: return "from a gap on your calendar";
        case FocusSession::Origin::adHoc: return "off your own bat";
    }
    return {};
}

std::optional<FocusSession> FocusSession::make(std::string id, int minutes, std::optional<std::string> intention,
                                               Origin origin, Instant startedAt,
                                               std::optional<WorkingHours> outsideWorkingHours) {
    // With at least one minute, the planned end lies 60 seconds or more after the start.
    if (minutes < 1) return std::nullopt;
    FocusSession session;
    session.id_ = std::move(id);
    if (intention) {
        auto trimmed = text::trimmed(*intention);
        // A blank intention stays absent, which keeps empty quotation marks out of the journal
        // sentences.
        if (!trimmed.empty()) session.intention_ = std::move(trimmed);
    }
    session.startedAt_ = startedAt;
    session.plannedMinutes_ = minutes;
    session.origin_ = origin;
    session.outsideWorkingHours_ = std::move(outsideWorkingHours);
    return session;
}

// Goes by the plan alone and does not look at endedAt_. For a 25-minute block, minute 20 gives 300
// seconds and minute 30 gives 0.
double FocusSession::remaining(Instant at) const { return std::max(0.0, plannedEnd() - at); }

// Not capped at the planned length: a 25-minute block asked at minute 40 gives 40.
int FocusSession::elapsedMinutes(Instant at) const { return wholeMinutesBetween(startedAt_, at); }

std::optional<FocusSession::Ending> FocusSession::ending() const {
    if (!endedAt_) return std::nullopt;
    // Ending exactly on the planned end counts as running to the end; one second earlier counts as
    // early.
    return *endedAt_ < plannedEnd() ? Ending::endedEarly : Ending::ranToTheEnd;
}

std::string FocusSession::endClock() const { return formatShortTime(plannedEnd(), Calendar::current()); }

// Refusing a second ending keeps the first end date. The original block is unchanged, so the
// caller must keep the returned copy.
std::optional<FocusSession> FocusSession::ended(Instant at) const {
    if (endedAt_) return std::nullopt;
    auto copy = *this;
    copy.endedAt_ = at;
    return copy;
}

std::string FocusSession::scopeSentence() const {
    return "Orvel will not interrupt you until " + endClock() +
           ", and counts anything it holds back. It has not touched Do Not Disturb \u2014 Orvel has no way to set "
           "that \u2014 so Mail, Slack and the rest of this computer carry on exactly as they were.";
}

std::optional<std::string> FocusSession::outsideHoursSentence() const {
    if (!outsideWorkingHours_) return std::nullopt;
    return "Outside " + outsideWorkingHours_->phrase() + ". Noted, not refused.";
}

// The event is dated by the block's start, not by the moment of this call.
OrvelEvent FocusSession::startEntry() const {
    std::string summary = "Started a " + std::to_string(plannedMinutes_) + "-minute focus block" +
                          intentionPart(intention_) + ", " + phrase(origin_) + ". Held until " + endClock() +
                          "; Orvel will not interrupt you until then, and has changed nothing else on this computer.";
    if (auto outside = outsideHoursSentence()) summary += " " + *outside;

    AuditDetails audit;
    audit.action = "focus.session.start";
    audit.result = std::to_string(plannedMinutes_) + " minutes";
    audit.rollback = "End it whenever you like. Ending early is an ending.";

    OrvelEvent event;
    event.kind = OrvelEventKind::userAction;
    event.summary = std::move(summary);
    event.occurredAt = startedAt_;
    event.actor = OrvelActor::user();
    event.office = Office::chiefOfStaff();
    event.audit = std::move(audit);
    return event;
}

std::optional<OrvelEvent> FocusSession::endEntry(const std::vector<InterruptionLevel>& heldBack) const {
    if (!endedAt_) return std::nullopt;
    // The same comparison as in ending(); the two must agree, or the journal would contradict the
    // block's reported ending.
    bool early = *endedAt_ < plannedEnd();
    auto planned = std::to_string(plannedMinutes_);

    // A 25-minute block ended at minute 10 with the intention “Plan” reads: Ended a focus block
    // for “Plan” after 10 of 25 minutes.
    std::string headline =
        early ? "Ended a focus block" + intentionPart(intention_) + " after " +
                    std::to_string(wholeMinutesBetween(startedAt_, *endedAt_)) + " of " + planned + " minutes."
              : "Your " + planned + "-minute focus block" + intentionPart(intention_) + " ran to the end.";

    std::string held;
    if (heldBack.empty()) {
        held = "Nothing needed to interrupt you while it ran.";
    } else {
        // The count also picks the grammar: 1 gives “interruption” and “it is”, 2 gives
        // “interruptions” and “they are”.
        auto n = heldBack.size();
        held = "Orvel held back " + std::to_string(n) + " interruption" + (n == 1 ? "" : "s") + " \u2014 " +
               levelPhrase(heldBack) + " \u2014 and " + (n == 1 ? "it is" : "they are") + " on your brief.";
    }

    AuditDetails audit;
    audit.action = "focus.session.end";
    audit.result = early ? "ended early" : "ran to the end";
    audit.rollback = "Start another whenever you like.";

    OrvelEvent event;
    event.kind = OrvelEventKind::userAction;
    event.summary = headline + " " + held;
    event.occurredAt = *endedAt_;
    event.actor = OrvelActor::user();
    event.office = Office::chiefOfStaff();
    event.audit = std::move(audit);
    return event;
}

std::string FocusSession::levelPhrase(const std::vector<InterruptionLevel>& levels) {
    // The descending order puts the loudest level first only while louder levels compare as
    // greater. The order of the input does not matter, and levels that do not occur are left out.
    std::map<InterruptionLevel, int, std::greater<>> counts;
    for (auto level : levels) ++counts[level];
    std::string out;
    for (const auto& [level, count] : counts) {
        if (!out.empty()) out += ", ";
        out += std::to_string(count) + " " + text::lowercased(displayName(level));
    }
    return out;
}

}  // namespace orvel
