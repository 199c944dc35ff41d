#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/AttentionAssessment.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Why a brief item or a proposal exists: one sentence for the owner, the
// assessment behind it when there is one, and what is still unknown.
struct Rationale {
    std::string summary;
    std::optional<AttentionAssessment> assessment;
    std::vector<std::string> openQuestions;

    friend bool operator==(const Rationale&, const Rationale&) = default;
};

// "openQuestions" is always written, even when empty; "assessment" only
// when present.
template <>
struct Codec<Rationale> {
    static Json encode(const Rationale& value);
    static Rationale decode(const Decoder& decoder);
};

}  // namespace orvel
