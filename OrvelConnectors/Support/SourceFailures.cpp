#include "OrvelConnectors/Support/SourceFailures.h"

#include <algorithm>

namespace orvel::sourcefailures {

namespace {
OrvelFailure base(FailureKind kind, FailureSeverity severity, std::string summary, Instant at, OrvelActor actor) {
    return OrvelFailure{
        .id = FailureID(freshIdentifier()),
        .kind = kind,
        .severity = severity,
        .summary = std::move(summary),
        .detail = std::nullopt,
        .recoveryAction = std::nullopt,
        .preservedInput = std::nullopt,
        .occurredAt = at,
        .actor = std::move(actor),
        .subject = std::nullopt,
        .attemptCount = 1,
        .willRetry = false,
    };
}
}  // namespace

OrvelFailure permission(std::string summary, PermissionDenial::Capability capability, Instant at) {
    auto failure = base(FailureKind::permission, FailureSeverity::blocked, std::move(summary), at, OrvelActor::user());
    failure.recoveryAction = PermissionDenial{capability, true}.recoveryAction();
    return failure;
}

OrvelFailure localService(std::string summary, std::optional<std::string> detail, std::string recoveryAction,
                          Instant at) {
    auto failure =
        base(FailureKind::localService, FailureSeverity::degraded, std::move(summary), at, OrvelActor::system());
    failure.detail = std::move(detail);
    failure.recoveryAction = std::move(recoveryAction);
    return failure;
}

std::optional<OrvelFailure> skippedFiles(const std::vector<Skipped>& skipped, const std::string& noun,
                                         std::string recoveryAction, Instant at) {
    if (skipped.empty()) return std::nullopt;
    std::string detail;
    for (const auto& s : skipped) {
        if (!detail.empty()) detail += '\n';
        detail += s.item + ": " + s.reason;
    }
    const auto count = skipped.size();
    const std::string summary = "Orvel could not read " + (count == 1 ? "1 " + noun : std::to_string(count) + " " + noun + "s") + ".";
    return localService(summary, std::move(detail), std::move(recoveryAction), at);
}

std::vector<std::string> skippedLines(const std::optional<OrvelFailure>& failure) {
    std::vector<std::string> lines;
    if (!failure || !failure->detail) return lines;
    const auto& detail = *failure->detail;
    std::size_t start = 0;
    while (start <= detail.size()) {
        const auto end = std::min(detail.find('\n', start), detail.size());
        if (end > start) lines.push_back(detail.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace orvel::sourcefailures
