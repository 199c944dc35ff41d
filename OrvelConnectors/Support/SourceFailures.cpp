/*
 * Turns what went wrong in a reading into OrvelFailure values with owner-facing sentences. Both
 * permission and localService start from base and fill in the recovery. skippedFiles and
 * chosenFolders compose a summary and a line-by-line detail from the same Skipped entries, then
 * finish through localService. Both return nothing when they have nothing to report, so a caller
 * can pass the result on as an optional failure.
 */
#include "OrvelConnectors/Support/SourceFailures.h"

#include <algorithm>

namespace orvel::sourcefailures {

namespace {
// Each call takes a fresh identifier, so two failures with the same wording remain distinct. The
// optional fields start empty for the callers to fill in.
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
    // A temporary denial is built just to borrow its recovery sentence, which keeps the wording
    // the same as that of a real denial.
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
        detail += skippedLine(s);
    }
    const auto partly = static_cast<std::size_t>(
        std::count_if(skipped.begin(), skipped.end(), [](const Skipped& s) { return s.readInPart; }));
    // Cannot wrap below zero, since partly counts entries of the same list. As the list is not
    // empty here, at least one of the two counts is above zero.
    const auto unread = skipped.size() - partly;
    // The plural is formed by adding "s", so noun must be a singular that takes one: "calendar
    // file" gives "1 calendar file" and "2 calendar files".
    auto files = [&](std::size_t n) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); };
    std::string summary;
    if (partly == 0)
        summary = "Orvel could not read " + files(unread) + ".";
    else if (unread == 0)
        summary = "Orvel read " + files(partly) + " only in part.";
    else
        summary = "Orvel could not read " + files(unread) + " and read " + std::to_string(partly) + " only in part.";
    // With three entries, one of them read in part, the summary is "Orvel could not read 2
    // calendar files and read 1 only in part."
    return localService(summary, std::move(detail), std::move(recoveryAction), at);
}

bool anyChosenFolder(const std::vector<Skipped>& skipped) {
    return std::any_of(skipped.begin(), skipped.end(), [](const Skipped& s) { return s.chosenFolder; });
}

std::optional<OrvelFailure> chosenFolders(const std::vector<Skipped>& skipped, const std::string& folderNoun,
                                          const std::string& pane, bool othersRead, Instant at) {
    // Points into skipped, which stays unchanged for the whole call.
    std::vector<const Skipped*> folders;
    for (const auto& s : skipped)
        if (s.chosenFolder) folders.push_back(&s);
    if (folders.empty()) return std::nullopt;
    const bool one = folders.size() == 1;
    // Only a single folder has its reason in the summary; with several, the reasons are found in
    // the detail alone.
    const std::string summary =
        one ? "Orvel cannot read the " + folderNoun + " you chose, " + folders.front()->item + ". " +
                  folders.front()->reason
            : "Orvel cannot read " + std::to_string(folders.size()) + " of the " + folderNoun + "s you chose.";
    std::string recovery = othersRead ? "The other folders were read. " : "";
    recovery += std::string("Choose another folder or stop reading ") + (one ? "it" : "them") + " in " + pane + ".";
    std::string detail;
    // Walks skipped rather than folders, so that files passed over in the same reading are listed
    // as well.
    for (const auto& s : skipped) {
        if (!detail.empty()) detail += '\n';
        detail += skippedLine(s);
    }
    return localService(summary, std::move(detail), std::move(recovery), at);
}

std::string skippedLine(const Skipped& skipped) { return skipped.item + ": " + skipped.reason; }

std::vector<std::string> skippedLines(const std::vector<Skipped>& skipped) {
    std::vector<std::string> lines;
    lines.reserve(skipped.size());
    for (const auto& s : skipped) lines.push_back(skippedLine(s));
    return lines;
}

}  // namespace orvel::sourcefailures
