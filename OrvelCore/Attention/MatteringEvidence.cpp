/*
 * Turns what the owner has stated and done about an item into two attention scores and at most a
 * one-step change of its interruption level, each with sentences that explain it. Stated weights
 * become numbers through one shared table, while past corrections arrive as a signed, ageing
 * signal that shifts a stated weight or stands in for a missing one. Scores and lifts quote the
 * same sentence builders, so wording and thresholds have to stay in step. Nothing is stored
 * between calls, and results that depend on age use the instant passed in.
 */
#include "OrvelCore/Attention/MatteringEvidence.h"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Support/Calendar.h"

namespace orvel {

namespace {

constexpr double secondsPerDay = 86'400;

// "once", "twice", "3 times".
std::string timesWord(std::size_t count) {
    if (count == 1) return "once";
    if (count == 2) return "twice";
    return std::to_string(count) + " times";
}

// When a correction was made, as the owner would say it.
std::string moment(Instant date, Instant now) {
    const double days = (now - date) / secondsPerDay;
    if (days < 1) return "today";
    if (days < 2) return "yesterday";
    const auto calendar = Calendar::current();
    if (days < 7) return "on " + formatPattern(date, "EEEE", calendar);
    return "on " + formatDate(date, DateStyle::medium, DateStyle::none, calendar);
}

std::string joinedBySpaces(const std::vector<std::string>& notes) {
    std::string out;
    for (const auto& n : notes) {
        if (!out.empty()) out += ' ';
        out += n;
    }
    return out;
}

// The index of the first significance at least as heavy as every other.
std::size_t heaviestIndex(const std::vector<Significance>& weights) {
    std::size_t best = 0;
    // The strict comparison keeps the earlier entry on a tie. An empty list also gives 0, so
    // callers check for emptiness before they index with the result.
    for (std::size_t i = 1; i < weights.size(); ++i)
        if (rank(weights[i]) > rank(weights[best])) best = i;
    return best;
}

std::optional<InterruptionLevel> raised(InterruptionLevel level) {
    switch (level) {
        case InterruptionLevel::critical: return std::nullopt;
        case InterruptionLevel::important: return InterruptionLevel::critical;
        case InterruptionLevel::routine: return InterruptionLevel::important;
        case InterruptionLevel::archive: return InterruptionLevel::routine;
    }
    return std::nullopt;
}

// A lift never sends an item to archive.
std::optional<InterruptionLevel> lowered(InterruptionLevel level) {
    switch (level) {
        case InterruptionLevel::critical: return InterruptionLevel::important;
        case InterruptionLevel::important: return InterruptionLevel::routine;
        case InterruptionLevel::routine:
        case InterruptionLevel::archive: return std::nullopt;
    }
    return std::nullopt;
}

// An empty target means the level has no further step in that direction, so there is no lift even
// though the evidence asked for one.
std::optional<MatteringLift> moved(InterruptionLevel from, std::optional<InterruptionLevel> to, std::string because) {
    if (!to) return std::nullopt;
    return MatteringLift{from, *to, std::move(because)};
}

}  // namespace

double significanceWeight(Significance significance) {
    switch (significance) {
        case Significance::backBurner: return 0.2;
        case Significance::substantial: return 0.55;
        case Significance::defining: return 0.9;
    }
    return 0;
}

std::string StatedWeight::sentence() const {
    if (inheritedFrom)
        return "You weighed " + *inheritedFrom + " as " + displayName(significance) + ", and " + subject +
               " is its work.";
    return "You weighed " + subject + " as " + displayName(significance) + ".";
}

std::optional<std::string> StatedPerson::sentence() const {
    if (!standing.significance) return std::nullopt;
    const auto weight = displayName(*standing.significance);
    // An empty relationship counts as absent; otherwise the sentence would have a gap before its
    // comma.
    if (standing.relationship && !standing.relationship->empty())
        return "You said " + name + " is " + *standing.relationship + ", and " + weight + ".";
    return "You said " + name + " is " + weight + ".";
}

std::optional<std::string> ObservedShare::sentence() const {
    if (totalMinutes <= 0) return std::nullopt;
    // The cast forces floating-point division; in integers a share below the whole would become 0.
    // For example, 300 of 480 minutes is 0.625, which the sentence shows as 63%.
    const double share = static_cast<double>(minutes) / totalMinutes;
    if (share >= 0.5)
        return std::to_string(std::lround(share * 100)) + "% of the calendar hours Orvel could see this week were " +
               officeName + "'s.";
    if (share <= 0.05) return "Almost none of this week's calendar hours were " + officeName + "'s.";
    return std::nullopt;
}

// The qualification is needed because the member's own name hides the free function inside the
// class.
double MatteringEvidence::correctionsSignal(Instant now) const { return orvel::correctionsSignal(corrections, now); }

std::optional<std::string> MatteringEvidence::correctionsSentence(Instant now) const {
    const double signal = correctionsSignal(now);
    // One correction alone is worth mentioning until it is 30 days old, when its weight is exactly
    // 0.5. A promotion and a demotion of the same age cancel and produce no sentence.
    if (std::abs(signal) < 0.5) return std::nullopt;
    // The direction follows the weighted signal, not the larger count. One promotion now against
    // two demotions 60 days old gives 1 - 0.25 - 0.25 = 0.5, so the sentence speaks of a promotion
    // and counts two moves the other way.
    const auto direction = signal > 0 ? LevelCorrection::Direction::up : LevelCorrection::Direction::down;
    std::size_t k = 0;
    std::size_t r = 0;
    std::optional<Instant> latest;
    for (const auto& c : corrections) {
        if (c.direction != direction) {
            ++r;
            continue;
        }
        ++k;
        if (!latest || c.at > *latest) latest = c.at;
    }
    // A signal this far from zero needs at least one correction in its own direction, so this
    // check only guards the dereference below.
    if (!latest) return std::nullopt;
    std::string out = "You have ";
    out += direction == LevelCorrection::Direction::up ? "promoted" : "demoted";
    out += " this " + timesWord(k) + ", most recently " + moment(*latest, now) + ".";
    if (r > 0) out += " You moved it the other way " + timesWord(r) + " before that.";
    return out;
}

std::optional<AttentionFactorScore> MatteringEvidence::consequence(Instant now) const {
    const double signal = correctionsSignal(now);
    const auto correctionsNote = correctionsSentence(now);
    double weight = 0;
    std::vector<std::string> notes;
    Confidence::Band band = Confidence::Band::high;

    // A stated weight is the base and keeps high confidence; corrections merely shift it. Without
    // one, corrections must supply the whole score, and with neither there is no score.
    if (stakes) {
        weight = significanceWeight(stakes->significance);
        notes.push_back(stakes->sentence());
        if (correctionsNote) {
            // The shift grows by 0.08 per unit of signal and stops at 0.2, reached at a signal of
            // 2.5. A substantial item with a signal of 2 becomes 0.55 + 0.16 = 0.71.
            const double step = std::min(0.08 * std::abs(signal), 0.2);
            weight += signal > 0 ? step : -step;
            notes.push_back(*correctionsNote);
        }
    } else {
        if (!correctionsNote) return std::nullopt;
        // The note exists only when the signal is at least 0.5 either way, so the 0.35 branch
        // covers -1.5 to -0.5 and never a signal near zero.
        if (signal >= 1.5)
            weight = 0.85;
        else if (signal >= 0.5)
            weight = 0.65;
        else if (signal >= -1.5)
            weight = 0.35;
        else
            weight = 0.15;
        notes.push_back(*correctionsNote);
        // Behaviour without a stated weight is weaker evidence, so confidence is low until the
        // signal reaches 2 either way, then medium.
        band = std::abs(signal) >= 2 ? Confidence::Band::medium : Confidence::Band::low;
    }

    // The observed share can only adjust a score that already exists, because the missing-evidence
    // return comes earlier.
    if (observed && observed->totalMinutes > 0) {
        if (auto sentence = observed->sentence()) {
            const double share = static_cast<double>(observed->minutes) / observed->totalMinutes;
            // A sentence is present only for shares of at least 0.5 or at most 0.05, so the
            // negative branch means almost no time, not merely less than half.
            weight += share >= 0.5 ? 0.05 : -0.05;
            notes.push_back(*sentence);
        }
    }
    return AttentionFactorScore(AttentionFactor::consequence, weight, joinedBySpaces(notes), Confidence(band));
}

std::optional<AttentionFactorScore> MatteringEvidence::constitutionalRelevance(Instant) const {
    // Both lists grow together, so an index into the weights also picks the person. The pointers
    // refer into the people list, which must not change while they are in use.
    std::vector<const StatedPerson*> candidates;
    std::vector<Significance> weights;
    for (const auto& p : people) {
        if (!p.standing.significance) continue;
        candidates.push_back(&p);
        weights.push_back(*p.standing.significance);
    }
    if (candidates.empty()) return std::nullopt;
    const auto& heaviest = *candidates[heaviestIndex(weights)];

    // The dereference holds because only people with a stated weight became candidates, and for
    // them the sentence is always present.
    std::vector<std::string> notes{*heaviest.sentence()};
    const auto c = candidates.size();
    if (c == 2) notes.push_back("One other person here has a standing too; this is the heaviest.");
    if (c >= 3)
        notes.push_back(std::to_string(c - 1) + " other people here have a standing too; this is the heaviest.");
    // The rule adds text but leaves the weight alone, and it cannot produce a score when nobody
    // here has a stated weight.
    if (quotedRule) notes.push_back("Your rule for this office says: \u201C" + quotedRule->statement + "\u201D");
    return AttentionFactorScore(AttentionFactor::constitutionalRelevance,
                                significanceWeight(*heaviest.standing.significance), joinedBySpaces(notes),
                                Confidence::high());
}

std::optional<Sensitivity> MatteringEvidence::quotedSensitivity() const {
    std::optional<Sensitivity> highest;
    // The emptiness test must come before the comparison, which dereferences the current highest.
    // People without a stated weight are skipped, as in the relevance score.
    for (const auto& p : people)
        if (p.standing.significance && (!highest || p.sensitivity > *highest)) highest = p.sensitivity;
    return highest;
}

std::optional<MatteringLift> MatteringEvidence::lift(InterruptionLevel level, Instant now) const {
    const double signal = correctionsSignal(now);
    // Corrections outrank stated weights. Once the threshold is met the function returns here even
    // if the level cannot move, so a critical item with a signal of 2 gets no lift and stated
    // weights are not consulted. The sentence is present at this strength, since it needs only
    // 0.5.
    if (signal >= liftThreshold) return moved(level, raised(level), correctionsSentence(now).value_or(""));
    if (signal <= -liftThreshold) return moved(level, lowered(level), correctionsSentence(now).value_or(""));

    std::vector<Significance> weights;
    std::vector<std::string> sentences;
    // Stakes go in first, so on equal weight their sentence is the one quoted, ahead of any
    // person's.
    if (stakes) {
        weights.push_back(stakes->significance);
        sentences.push_back(stakes->sentence());
    }
    for (const auto& p : people) {
        if (auto sentence = p.sentence()) {
            weights.push_back(*p.standing.significance);
            sentences.push_back(*sentence);
        }
    }
    if (weights.empty()) return std::nullopt;
    const auto strongest = heaviestIndex(weights);
    // Only the heaviest weight decides, so back burner lowers the level only when nothing heavier
    // was stated. Substantial leaves the level where it is.
    switch (weights[strongest]) {
        case Significance::defining: return moved(level, raised(level), sentences[strongest]);
        case Significance::backBurner: return moved(level, lowered(level), sentences[strongest]);
        case Significance::substantial: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace orvel
