#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"

namespace orvel {

// A source's reading that read nothing (the folder the owner chose is gone,
// say), thrown after the source made `failure` its active failure: it says
// the same, and what to do.
class SourceReadError final : public OwnerFacingError {
public:
    explicit SourceReadError(const OrvelFailure& failure);

    std::string summary() const override { return summary_; }
    std::optional<std::string> recoveryAction() const override { return recovery_; }

private:
    std::string summary_;
    std::optional<std::string> recovery_;
};

}  // namespace orvel
