/*
 * Writes the audit details of things held back and rebuilds a ledger from events that carry them.
 * The auditDetails overloads put a family word in toolOrModel and a cause text in result; build
 * filters events by action and time, then uses those two fields to sort records into boundaries,
 * judgments and muffled. The counts, sentences and sorted views are worked out from these three
 * lists on each call, so no cached total can go stale. Writer and reader share the text format:
 * change a family word, prefix or cause text on one side only and build skips the records.
 */
#include "OrvelCore/Interruptions/MissLedger.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// The colon belongs to the prefix, and whatever follows it is the payload, as in
// "belowTheBar:routine".
constexpr std::string_view kBelowTheBar = "belowTheBar:";
constexpr std::string_view kCouldNotRead = "couldNotRead:";

AuditDetails withheld(std::string family, std::string result) {
    AuditDetails audit;
    audit.action = std::string(MissLedger::auditAction);
    audit.toolOrModel = std::move(family);
    audit.result = std::move(result);
    return audit;
}

// Inverse of the judgment texts that auditDetails writes. No value means the text is not one of
// those forms, and build then leaves the record out.
std::optional<MissLedger::Judgment::Cause> judgmentCause(std::string_view result) {
    using Cause = MissLedger::Judgment::Cause;
    if (result.starts_with(kBelowTheBar)) {
        if (auto level = fromRawValue<InterruptionLevel>(result.substr(kBelowTheBar.size())))
            return Cause::belowTheBar(*level);
        // A known prefix with an unknown level, such as "belowTheBar:loud", is rejected as a whole
        // and does not fall through to the other forms.
        return std::nullopt;
    }
    // The size test turns away a bare "couldNotRead:", so a cause read back from the journal has a
    // non-empty source.
    if (result.starts_with(kCouldNotRead) && result.size() > kCouldNotRead.size())
        return Cause::couldNotRead(std::string(result.substr(kCouldNotRead.size())));
    if (result == "outsideHours") return Cause::outsideHours();
    if (result == "duringFocusSession") return Cause::duringFocusSession();
    return std::nullopt;
}

template <class T>
std::vector<T> newestFirst(std::vector<T> entries) {
    // The comparison with > puts the latest time first, and the stable sort leaves entries with
    // equal times in the order they came in.
    std::stable_sort(entries.begin(), entries.end(), [](const T& a, const T& b) { return a.at > b.at; });
    return entries;
}

}  // namespace

std::string sentence(MissLedger::Boundary::Cause cause) {
    switch (cause) {
        case MissLedger::Boundary::Cause::officeBoundary: return "kept inside another office";
        case MissLedger::Boundary::Cause::sensitivityCeiling: return "too sensitive for the model that asked";
        case MissLedger::Boundary::Cause::externalModelDenied: return "marked local-only, and the model was not";
    }
    return {};
}

std::optional<InterruptionLevel> MissLedger::Judgment::Cause::level() const {
    // Tests the stored alternative directly, so a cause of another kind gives no value and does
    // not throw.
    if (const auto* below = std::get_if<BelowTheBar>(&value_)) return below->level;
    return std::nullopt;
}

const std::string* MissLedger::Judgment::Cause::source() const {
    if (const auto* unread = std::get_if<CouldNotRead>(&value_)) return &unread->source;
    return nullptr;
}

std::string MissLedger::Judgment::Cause::sentence() const {
    switch (kind()) {
        case Case::belowTheBar:
            // level() has a value here because kind() is the variant's index. This holds only
            // while the Case enumerators and the variant's alternatives are listed in the same
            // order.
            return text::lowercased(displayName(*level())) + ", and you said that does not interrupt you";
        case Case::outsideHours: return "outside your working day";
        case Case::duringFocusSession: return "during a focus block";
        case Case::couldNotRead: return "Orvel could not read " + *source();
    }
    return {};
}

MissLedger MissLedger::build(const std::vector<OrvelEvent>& events, const DateInterval& span) {
    MissLedger ledger;
    ledger.span = span;
    // One counter per boundary cause, all starting at zero; caseIndex picks the slot, and the
    // array grows with the cases listed in EnumTraits.
    std::array<int, EnumTraits<Boundary::Cause>::cases.size()> counts{};
    for (const auto& event : events) {
        if (!event.audit || event.audit->action != auditAction) continue;
        if (!span.contains(event.occurredAt)) continue;
        const auto& family = event.audit->toolOrModel;
        const auto& result = event.audit->result;
        // Both fields are optional, and a record lacking either cannot be placed in a family, so
        // it is skipped before they are dereferenced.
        if (!family || !result) continue;
        if (*family == "boundary") {
            if (auto cause = fromRawValue<Boundary::Cause>(*result)) ++counts[caseIndex(*cause)];
        } else if (*family == "muffled") {
            if (auto level = fromRawValue<InterruptionLevel>(*result))
                ledger.muffled.push_back(Muffled{event.id.rawValue, event.summary, *level, event.occurredAt});
        } else if (*family == "judgment") {
            // Judgments and muffled entries are appended in event order; sorting by time is left
            // to arguable and muffledNewestFirst.
            if (auto cause = judgmentCause(*result))
                ledger.judgments.push_back(
                    Judgment{event.id.rawValue, std::move(*cause), event.summary, event.subject, event.occurredAt});
        }
    }
    // Going through the causes, not the events, fixes the order of the rows whatever order the
    // events arrived in. Three officeBoundary records and one externalModelDenied give two rows,
    // with counts 3 and 1, and no row for the cause at zero.
    for (auto cause : allCases<Boundary::Cause>())
        if (counts[caseIndex(cause)] > 0) ledger.boundaries.push_back(Boundary{cause, counts[caseIndex(cause)]});
    return ledger;
}

AuditDetails MissLedger::auditDetails(Boundary::Cause boundary) {
    return withheld("boundary", std::string(rawValue(boundary)));
}

AuditDetails MissLedger::auditDetails(const Judgment::Cause& judgment) {
    switch (judgment.kind()) {
        case Judgment::Cause::Case::belowTheBar:
            return withheld("judgment", std::string(kBelowTheBar) + std::string(rawValue(*judgment.level())));
        case Judgment::Cause::Case::outsideHours: return withheld("judgment", "outsideHours");
        case Judgment::Cause::Case::duringFocusSession: return withheld("judgment", "duringFocusSession");
        case Judgment::Cause::Case::couldNotRead:
            return withheld("judgment", std::string(kCouldNotRead) + *judgment.source());
    }
    return withheld("judgment", "outsideHours");
}

AuditDetails MissLedger::auditDetails(InterruptionLevel muffled) {
    return withheld("muffled", std::string(rawValue(muffled)));
}

int MissLedger::boundaryCount() const {
    int sum = 0;
    // Adds the counts, not the rows: rows of 3 and 1 make 4.
    for (const auto& boundary : boundaries) sum += boundary.count;
    return sum;
}

std::string MissLedger::headline() const {
    auto n = total();
    // A ledger holding only muffled entries also lands here, because total leaves them out;
    // muffledSentence reports those separately.
    if (n == 0) return "Orvel held nothing back.";
    return "Orvel held " + (n == 1 ? std::string("one thing") : std::to_string(n) + " things") + " back.";
}

std::optional<std::string> MissLedger::subheadline() const {
    if (total() < 1) return std::nullopt;
    auto j = judgmentCount();
    auto b = boundaryCount();
    // At least one thing was held back by this point, so having no judgments means the boundaries
    // account for all of it.
    if (!boundaries.empty() && j == 0) return "All of it by a boundary, which is the boundary working.";
    if (!boundaries.empty() && b != 0)
        return (j == 1 ? std::string("One judgement call") : std::to_string(j) + " judgement calls") + "; the other " +
               std::to_string(b) + " never left its office.";
    return j == 1 ? std::string("One judgement call, below.") : std::to_string(j) + " judgement calls, below.";
}

std::optional<std::string> MissLedger::muffledSentence() const {
    auto n = muffledCount();
    if (n == 0) return std::nullopt;
    bool one = n == 1;
    std::string subject = one ? "One thing" : std::to_string(n) + " things";
    std::string pronoun = one ? "it" : "them";
    return subject + " Orvel did say " + (one ? "was" : "were") +
           " sent while Do Not Disturb was on, so the desktop may have silenced " + pronoun +
           ". Orvel cannot tell whether you saw " + pronoun +
           " \u2014 that is your desktop's Do Not Disturb setting, not a rule here.";
}

std::vector<MissLedger::Judgment> MissLedger::arguable() const {
    std::vector<Judgment> out;
    for (const auto& judgment : judgments)
        if (judgment.cause.isArguable()) out.push_back(judgment);
    // The list is a copy, so sorting it leaves the ledger's own judgments in event order.
    return newestFirst(std::move(out));
}

std::vector<std::string> MissLedger::blindSpots() const {
    std::vector<std::string> sources;
    for (const auto& judgment : judgments) {
        const auto* source = judgment.cause.source();
        // Keeps only the first mention of each source: mail, calendar, mail leaves mail, calendar
        // for the sort below.
        if (source && std::find(sources.begin(), sources.end(), *source) == sources.end()) sources.push_back(*source);
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const std::string& a, const std::string& b) { return text::canonicalLess(a, b); });
    return sources;
}

std::vector<MissLedger::Muffled> MissLedger::muffledNewestFirst() const { return newestFirst(muffled); }

}  // namespace orvel
