#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// How delegated work stands. Nothing enforces an order of transitions.
enum class DelegationStatus {
    requested,
    queued,
    running,
    waiting,
    blocked,
    returned,
    verified,
    accepted,
    failed,
    canceled,
    escalated,
};

template <>
struct EnumTraits<DelegationStatus> {
    static constexpr std::string_view name = "DelegationStatus";
    static constexpr std::array cases{
        std::pair{DelegationStatus::requested, std::string_view{"requested"}},
        std::pair{DelegationStatus::queued, std::string_view{"queued"}},
        std::pair{DelegationStatus::running, std::string_view{"running"}},
        std::pair{DelegationStatus::waiting, std::string_view{"waiting"}},
        std::pair{DelegationStatus::blocked, std::string_view{"blocked"}},
        std::pair{DelegationStatus::returned, std::string_view{"returned"}},
        std::pair{DelegationStatus::verified, std::string_view{"verified"}},
        std::pair{DelegationStatus::accepted, std::string_view{"accepted"}},
        std::pair{DelegationStatus::failed, std::string_view{"failed"}},
        std::pair{DelegationStatus::canceled, std::string_view{"canceled"}},
        std::pair{DelegationStatus::escalated, std::string_view{"escalated"}},
    };
};

std::string displayName(DelegationStatus status);
// Accepted, failed or canceled.
bool isClosed(DelegationStatus status);
// Blocked, returned, failed or escalated: the owner should look.
bool needsAttention(DelegationStatus status);

// What is to happen next with delegated work.
enum class DelegationNextAction { accept, revise, escalate, reroute, requestApproval, close };

template <>
struct EnumTraits<DelegationNextAction> {
    static constexpr std::string_view name = "DelegationNextAction";
    static constexpr std::array cases{
        std::pair{DelegationNextAction::accept, std::string_view{"accept"}},
        std::pair{DelegationNextAction::revise, std::string_view{"revise"}},
        std::pair{DelegationNextAction::escalate, std::string_view{"escalate"}},
        std::pair{DelegationNextAction::reroute, std::string_view{"reroute"}},
        std::pair{DelegationNextAction::requestApproval, std::string_view{"requestApproval"}},
        std::pair{DelegationNextAction::close, std::string_view{"close"}},
    };
};

std::string displayName(DelegationNextAction action);

// The check of a returned result. An absent check was not made.
struct DelegationVerification {
    bool expectedOutputPresent = false;
    std::optional<bool> schemaValid;
    std::optional<bool> citationsChecked;
    std::optional<bool> safetyChecked;
    std::optional<std::string> notes;
    Instant verifiedAt;
    OrvelActor verifiedBy;

    // The expected output came back and no check that was made failed.
    bool passed() const;

    friend bool operator==(const DelegationVerification&, const DelegationVerification&) = default;
};

// One piece of work handed to someone else, and how it came back.
struct DelegationReceipt {
    DelegationID id;
    std::optional<AgentJobID> parentJob;
    OrvelActor delegatedTo;
    Instant requestedAt;
    std::optional<Instant> dueBy;
    std::string task;
    std::string successCriteria;
    std::vector<OrvelReference> inputs;
    AuthorityTier authorityTier = AuthorityTier::observe;
    std::string expectedOutput;
    DelegationStatus status = DelegationStatus::requested;
    std::optional<std::int64_t> costMinorUnits;
    std::optional<std::int64_t> tokensUsed;
    std::optional<std::string> resultSummary;
    std::vector<OrvelReference> resultReferences;
    std::optional<DelegationVerification> verification;
    std::optional<Instant> returnedAt;
    std::optional<DelegationNextAction> nextAction;
    std::optional<OrvelFailure> failure;

    // Due strictly before `date` and not closed.
    bool isOverdue(Instant date) const;
    // A passed verification, a result (a summary, even empty, or a
    // reference) and a parent job; the status is not consulted.
    bool mayBeAccepted() const;

    friend bool operator==(const DelegationReceipt&, const DelegationReceipt&) = default;
};

template <>
struct Codec<DelegationVerification> {
    static Json encode(const DelegationVerification& value);
    static DelegationVerification decode(const Decoder& decoder);
};
template <>
struct Codec<DelegationReceipt> {
    static Json encode(const DelegationReceipt& value);
    static DelegationReceipt decode(const Decoder& decoder);
};

}  // namespace orvel
