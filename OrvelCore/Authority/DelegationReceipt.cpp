/*
 * Answers questions about delegated work and converts receipts and their verifications to and from
 * JSON. The status decides whether work is closed, needs attention or can be overdue. Whether a
 * result may be accepted rests instead on the verification, the result and the parent job. The
 * functions only read what they are given: none of them moves a receipt to another status, which
 * is left to the caller.
 */
#include "OrvelCore/Authority/DelegationReceipt.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

// The label for returned work says it is unverified, because coming back and being checked are
// separate statuses.
std::string displayName(DelegationStatus status) {
    switch (status) {
        case DelegationStatus::requested: return "Requested";
        case DelegationStatus::queued: return "Queued";
        case DelegationStatus::running: return "Running";
        case DelegationStatus::waiting: return "Waiting";
        case DelegationStatus::blocked: return "Blocked";
        case DelegationStatus::returned: return "Returned (unverified)";
        case DelegationStatus::verified: return "Verified";
        case DelegationStatus::accepted: return "Accepted";
        case DelegationStatus::failed: return "Failed";
        case DelegationStatus::canceled: return "Canceled";
        case DelegationStatus::escalated: return "Escalated";
    }
    // Only a value outside the enumerators gets here, and its label is empty.
    return {};
}

// Closed work can no longer be overdue, since isOverdue() asks this first. Verified work is still
// open until it is accepted.
bool isClosed(DelegationStatus status) {
    return status == DelegationStatus::accepted || status == DelegationStatus::failed ||
           status == DelegationStatus::canceled;
}

// Not the opposite of isClosed(): failed work is closed and still needs attention, while running
// or verified work is neither.
bool needsAttention(DelegationStatus status) {
    return status == DelegationStatus::blocked || status == DelegationStatus::returned ||
           status == DelegationStatus::failed || status == DelegationStatus::escalated;
}

std::string displayName(DelegationNextAction action) {
    switch (action) {
        case DelegationNextAction::accept: return "Accept";
        case DelegationNextAction::revise: return "Request revision";
        case DelegationNextAction::escalate: return "Escalate";
        case DelegationNextAction::reroute: return "Re-route";
        case DelegationNextAction::requestApproval: return "Request approval";
        case DelegationNextAction::close: return "Close";
    }
    return {};
}

// Comparing an empty optional with false by != gives true, so a check that was not made does not
// count against the result. With the output present, the schema unchecked and citations true, this
// passes; a schema of false fails it. Testing the optional alone would ask only whether the check
// was made.
bool DelegationVerification::passed() const {
    return expectedOutputPresent && schemaValid != false && citationsChecked != false && safetyChecked != false;
}

// Work without a due date is never overdue, and the date is read only once it is known to exist.
bool DelegationReceipt::isOverdue(Instant date) const {
    if (!dueBy || isClosed(status)) return false;
    // Strictly later: work due at 12:00 is not overdue at 12:00 itself, but is at any instant
    // after it.
    return date > *dueBy;
}

// The verification is tested for presence before it is used, so that order must stay. The summary
// too is tested only for presence, so an empty text counts as a result. A passed verification, no
// summary, one reference and a parent job give true; without the parent job the answer is false.
bool DelegationReceipt::mayBeAccepted() const {
    return verification && verification->passed() && (resultSummary || !resultReferences.empty()) &&
           parentJob.has_value();
}

// The three optional checks have three states each: passed, failed and not made.
Json Codec<DelegationVerification>::encode(const DelegationVerification& value) {
    Json out{{"expectedOutputPresent", value.expectedOutputPresent}};
    putOptional(out, "schemaValid", value.schemaValid);
    putOptional(out, "citationsChecked", value.citationsChecked);
    putOptional(out, "safetyChecked", value.safetyChecked);
    putOptional(out, "notes", value.notes);
    out["verifiedAt"] = orvel::encode(value.verifiedAt);
    out["verifiedBy"] = orvel::encode(value.verifiedBy);
    return out;
}

// The checks are read as optional so that a missing one can stay empty. Reading it as false would
// make passed() fail.
DelegationVerification Codec<DelegationVerification>::decode(const Decoder& d) {
    d.expectObject();
    return DelegationVerification{
        .expectedOutputPresent = d.required<bool>("expectedOutputPresent"),
        .schemaValid = d.optional<bool>("schemaValid"),
        .citationsChecked = d.optional<bool>("citationsChecked"),
        .safetyChecked = d.optional<bool>("safetyChecked"),
        .notes = d.optional<std::string>("notes"),
        .verifiedAt = d.required<Instant>("verifiedAt"),
        .verifiedBy = d.required<OrvelActor>("verifiedBy"),
    };
}

// Fields that may be empty go through putOptional and the others are set directly. The decoder
// must make the same split, field by field.
Json Codec<DelegationReceipt>::encode(const DelegationReceipt& value) {
    Json out{{"id", orvel::encode(value.id)}};
    putOptional(out, "parentJob", value.parentJob);
    out["delegatedTo"] = orvel::encode(value.delegatedTo);
    out["requestedAt"] = orvel::encode(value.requestedAt);
    putOptional(out, "dueBy", value.dueBy);
    out["task"] = value.task;
    out["successCriteria"] = value.successCriteria;
    out["inputs"] = orvel::encode(value.inputs);
    out["authorityTier"] = orvel::encode(value.authorityTier);
    out["expectedOutput"] = value.expectedOutput;
    out["status"] = orvel::encode(value.status);
    putOptional(out, "costMinorUnits", value.costMinorUnits);
    putOptional(out, "tokensUsed", value.tokensUsed);
    putOptional(out, "resultSummary", value.resultSummary);
    out["resultReferences"] = orvel::encode(value.resultReferences);
    putOptional(out, "verification", value.verification);
    putOptional(out, "returnedAt", value.returnedAt);
    putOptional(out, "nextAction", value.nextAction);
    putOptional(out, "failure", value.failure);
    return out;
}

// The struct's defaults for tier and status play no part here, as both keys are required. The
// members must be named in the order the struct declares them.
DelegationReceipt Codec<DelegationReceipt>::decode(const Decoder& d) {
    d.expectObject();
    return DelegationReceipt{
        .id = d.required<DelegationID>("id"),
        .parentJob = d.optional<AgentJobID>("parentJob"),
        .delegatedTo = d.required<OrvelActor>("delegatedTo"),
        .requestedAt = d.required<Instant>("requestedAt"),
        .dueBy = d.optional<Instant>("dueBy"),
        .task = d.required<std::string>("task"),
        .successCriteria = d.required<std::string>("successCriteria"),
        .inputs = d.required<std::vector<OrvelReference>>("inputs"),
        .authorityTier = d.required<AuthorityTier>("authorityTier"),
        .expectedOutput = d.required<std::string>("expectedOutput"),
        .status = d.required<DelegationStatus>("status"),
        .costMinorUnits = d.optional<std::int64_t>("costMinorUnits"),
        .tokensUsed = d.optional<std::int64_t>("tokensUsed"),
        .resultSummary = d.optional<std::string>("resultSummary"),
        .resultReferences = d.required<std::vector<OrvelReference>>("resultReferences"),
        .verification = d.optional<DelegationVerification>("verification"),
        .returnedAt = d.optional<Instant>("returnedAt"),
        .nextAction = d.optional<DelegationNextAction>("nextAction"),
        .failure = d.optional<OrvelFailure>("failure"),
    };
}

}  // namespace orvel
