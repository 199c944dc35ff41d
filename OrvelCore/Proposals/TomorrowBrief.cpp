/*
 * Computes the readings of the brief from its list of commitments and the health of its sources.
 * The time readings first drop all-day commitments, and the summary builds its sentence from the
 * first commitment and the committed minutes. Nothing is cached, so each call works from the
 * fields as they stand.
 */
#include "OrvelCore/Proposals/TomorrowBrief.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/Support/Saturating.h"

namespace orvel {

namespace {

// Seconds to whole minutes, cut toward zero; spans of thousands of years
// saturate.
int wholeMinutes(TimeInterval seconds) { return saturatingMinutes<int>(seconds); }

// Keeps the listed order, which longestGapMinutes passes on to its stable sort.
std::vector<TomorrowBrief::Commitment> timed(const std::vector<TomorrowBrief::Commitment>& all) {
    std::vector<TomorrowBrief::Commitment> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const auto& c) { return !c.isAllDay; });
    return out;
}

}  // namespace

int TomorrowBrief::Commitment::minutes() const { return std::max(0, wholeMinutes(end - start)); }

std::vector<SourceHealth> TomorrowBrief::unhealthySources() const {
    std::vector<SourceHealth> out;
    std::copy_if(sourceHealth.begin(), sourceHealth.end(), std::back_inserter(out),
                 [](const SourceHealth& h) { return !h.isHealthy(); });
    return out;
}

std::optional<TomorrowBrief::Commitment> TomorrowBrief::firstCommitment() const {
    std::optional<Commitment> first;
    // One pass finds the earliest, so the list need not be sorted.
    for (const auto& c : commitments)
        if (!c.isAllDay && (!first || c.start < first->start)) first = c;
    return first;
}

int TomorrowBrief::committedMinutes() const {
    std::vector<DateInterval> intervals;
    // An end before the start is raised to the start, giving an empty interval instead of a
    // reversed one.
    for (const auto& c : timed(commitments)) intervals.push_back(DateInterval::between(c.start, std::max(c.start, c.end)));
    return CommittedTime::minutes(intervals);
}

int TomorrowBrief::longestGapMinutes() const {
    auto sorted = timed(commitments);
    // The sweep below compares each start with everything before it, so it needs start order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    if (sorted.size() < 2) return 0;
    Instant coveredUntil = sorted.front().end;
    int longest = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto& c = sorted[i];
        // Commitments that touch or overlap leave no gap. With 9 to 12, 10 to 11 and 13 to 14,
        // coverage stays at 12 past the second one, and the gap is 60 minutes.
        if (c.start > coveredUntil) longest = std::max(longest, wholeMinutes(c.start - coveredUntil));
        if (c.end >= coveredUntil) coveredUntil = c.end;
    }
    return longest;
}

std::optional<std::string> TomorrowBrief::summary() const {
    // An empty list of sources also counts as none healthy.
    const bool anyHealthy =
        std::any_of(sourceHealth.begin(), sourceHealth.end(), [](const SourceHealth& h) { return h.isHealthy(); });
    if (commitments.empty()) {
        if (!anyHealthy) return std::nullopt;
        return "Nothing scheduled tomorrow.";
    }
    const std::string count =
        commitments.size() == 1 ? "1 commitment" : std::to_string(commitments.size()) + " commitments";
    const auto first = firstCommitment();
    // Commitments exist here, but all of them are all-day.
    if (!first) return count + " tomorrow, none with a start time.";
    // Cut down to full hours: 119 minutes give "about an hour", and 59 give no hours part at all.
    // The count includes all-day commitments, while the hours do not.
    const int hours = committedMinutes() / 60;
    std::string hoursPart;
    if (hours == 1)
        hoursPart = ", about an hour of it";
    else if (hours > 1)
        hoursPart = ", about " + std::to_string(hours) + " hours of it";
    return count + " tomorrow" + hoursPart + ". First is " + first->title + ".";
}

}  // namespace orvel
