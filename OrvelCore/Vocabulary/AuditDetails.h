#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"
#include "OrvelCore/Vocabulary/ModelCallAccounting.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The audit part of one journaled act: which action, through which tool or
// model, to where, with which context and policy, at which tier, confirmed
// how, with what result, how to undo it, and what a model call cost.
struct AuditDetails {
    std::string action{};  // dotted lower-case words, "model.complete"
    std::optional<std::string> toolOrModel{};
    std::optional<std::string> destination{};
    std::optional<ContextBundleID> contextBundle{};
    std::optional<AuthorityPolicyID> policy{};
    std::optional<AuthorityTier> authorityTier{};
    std::optional<ConfirmationChannel> confirmedVia{};
    std::optional<std::string> result{};
    std::optional<std::string> rollback{};
    std::optional<ModelCallAccounting> accounting{};

    friend bool operator==(const AuditDetails&, const AuditDetails&) = default;
};

template <>
struct Codec<AuditDetails> {
    static Json encode(const AuditDetails& audit);
    static AuditDetails decode(const Decoder& decoder);
};

}  // namespace orvel
