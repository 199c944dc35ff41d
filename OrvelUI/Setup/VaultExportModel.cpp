/*
 * Carries one export from the owner's choice of a place to a result on show. chooseAndExport asks
 * the picker, exportTo hands the host's export function to the executor, and the callback turns
 * the returned sentence or the thrown error into the outcome. A flag shared with the callbacks
 * tells them when the model is gone. reveal works on a written export, and dismiss returns the
 * state to idle.
 */
#include "OrvelUI/Setup/VaultExportModel.h"

#include <cstdio>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

VaultExportModel::VaultExportModel(Export exporter, SettingsRecordEvent recordEvent,
                                   std::shared_ptr<FilePicking> picking, std::shared_ptr<Executor> executor,
                                   Calendar calendar)
    : export_(std::move(exporter)),
      recordEvent_(std::move(recordEvent)),
      picking_(std::move(picking)),
      executor_(std::move(executor)),
      calendar_(std::move(calendar)) {}

std::string VaultExportModel::suggestedName(Instant now, const Calendar& calendar) {
    const auto parts = calendar.parts(now);
    // Ten characters and the terminator fit in the 16 bytes: the parts 2026, 3 and 7 give
    // "2026-03-07".
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return std::string("Orvel Vault ") + date;
}

void VaultExportModel::chooseAndExport(Instant now) {
    FilePicking::Request request{
        .title = "Export the Orvel Vault",
        .message = "Everything Orvel remembers, written as plain JSON. Not encrypted — treat it like the Vault itself.",
        .prompt = "Export",
        .startingAt = std::nullopt,
        .suggestedName = suggestedName(now, calendar_) + ".json",
        .folder = false};
    picking_->chooseDestination(request, [this, alive = alive_, now](std::optional<std::filesystem::path> chosen) {
        // The flag is read first, since `this` may be gone by the time the picker answers. An
        // empty choice leaves the state as it was.
        if (!*alive || !chosen) return;
        exportTo(*chosen, now);
    });
}

void VaultExportModel::exportTo(const std::filesystem::path& destination, Instant now) {
    mutate([](VaultExportState& s) { s.outcome = {VaultExportOutcome::Case::writing, {}, {}}; });
    // The work captures copies of the function and the path but no `this`, so it can outlast the
    // model.
    runForResult<std::string>(
        *executor_, [exporter = export_, destination] { return exporter(destination); },
        [this, alive = alive_, destination, now](Outcome<std::string> result) {
            if (!*alive) return;
            if (!result.succeeded()) {
                std::string description = "an unknown error";
                // OwnerFacingError is caught ahead of std::exception, so that its summary is used
                // rather than a what().
                try {
                    std::rethrow_exception(result.error);
                } catch (const OwnerFacingError& e) {
                    description = e.summary();
                } catch (const std::exception& e) {
                    description = e.what();
                } catch (...) {
                }
                // The sentence below adds its own full stop, so "Disk full." is cut to "Disk
                // full". An empty text has no last character to test.
                if (!description.empty() && description.back() == '.') description.pop_back();
                mutate([&](VaultExportState& s) {
                    s.outcome = {VaultExportOutcome::Case::failed,
                                 "The export did not finish: " + description +
                                     ". Nothing partial was left behind that Orvel knows about — check the folder.",
                                 {}};
                });
                return;
            }
            const auto path = destination.string();
            mutate([&](VaultExportState& s) { s.outcome = {VaultExportOutcome::Case::wrote, *result.value, path}; });
            // The event is dated `now`, the instant the export was asked for, not when it
            // finished.
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                           "Exported the Vault to " + destination.filename().string() + ". " +
                                               *result.value + " The copy is unencrypted and outside Orvel from now on.",
                                           now, "vault.export", std::nullopt, path, "written"));
        });
}

void VaultExportModel::reveal() {
    if (state().outcome.kind != VaultExportOutcome::Case::wrote) return;
    const std::filesystem::path written(state().outcome.path);
    // Where no file manager is set up nothing opens at all: the owner is
    // told so, with the folder to find the file in.
    const std::string problem =
        picking_->reveal(written)
            ? std::string()
            : "Orvel could not open a file manager. The folder is: " + written.parent_path().string();
    // An unchanged answer is dropped, so observers are not told of it again.
    if (state().outcome.revealProblem == problem) return;
    mutate([&](VaultExportState& s) { s.outcome.revealProblem = problem; });
}

void VaultExportModel::dismiss() {
    mutate([](VaultExportState& s) { s.outcome = {}; });
}

}  // namespace orvel
