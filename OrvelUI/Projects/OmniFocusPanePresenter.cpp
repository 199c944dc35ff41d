/*
 * Turns the state of the import model into the wording, flags and rows that the import pane shows.
 * presentOmniFocusPane fills its result from top to bottom: intro and failure first, then either
 * the choose card alone or the database card, the plan card and one row per classified folder. It
 * only reads the model, and the time passed in matters to the freshness note alone.
 */
#include "OrvelUI/Projects/OmniFocusPanePresenter.h"

#include <iterator>

namespace orvel {

namespace {

// The order here is the order of the options in a row, and sensitivityIndex counts along it. A
// level missing from this array could not be picked, and a folder holding it would show index 0.
constexpr Sensitivity allSensitivities[] = {Sensitivity::general, Sensitivity::internal, Sensitivity::confidential,
                                            Sensitivity::restricted};

OmniFocusFolderRowState folderRow(const OmniFocusFolderClassification& c, const OfficeDirectory& offices) {
    // Restricted alone gives the on-device chip; the other three levels all give the cloud chip.
    const bool cloud = c.sensitivity != Sensitivity::restricted;
    OmniFocusFolderRowState row{.folderName = c.folderName,
                                .egress = cloud ? ChipState{"Cloud-eligible", PaletteToken::caution, false}
                                                : ChipState{"On device", PaletteToken::vital, false},
                                .consequence = egressConsequence(c.sensitivity),
                                .sensitivity = c.sensitivity,
                                .office = c.office};
    if (c.isDefault) row.unclassified = ChipState{"Unclassified", PaletteToken::gold, false};
    const auto options = offices.selectable(c.office);
    for (std::size_t i = 0; i < options.size(); ++i) {
        row.officeOptions.emplace_back(options[i], offices.name(options[i]));
        // If no option equals the folder's office, the index keeps its default of 0 and so points
        // at the first option.
        if (options[i] == c.office) row.officeIndex = i;
    }
    for (std::size_t i = 0; i < std::size(allSensitivities); ++i) {
        row.sensitivityOptions.emplace_back(allSensitivities[i], displayName(allSensitivities[i]));
        if (allSensitivities[i] == c.sensitivity) row.sensitivityIndex = i;
    }
    return row;
}

}  // namespace

OmniFocusPaneState presentOmniFocusPane(const OmniFocusImportModel& model, Instant now) {
    using Kind = OmniFocusOutcome::Kind;
    using Line = OmniFocusPaneState::Plan::Line;
    const auto& s = model.state();
    OmniFocusPaneState pane;
    pane.intro = {"Import from OmniFocus", "A one-time migration. Orvel owns your tasks afterwards."};
    pane.introText =
        "Orvel reads the database once and copies what it finds into your Vault. It never writes to OmniFocus, and "
        "it does not keep watching it — from then on Projects & Tasks is the system of record and you edit there.";
    pane.introNote =
        "Running this again later is safe: anything that came across before is matched and refreshed rather than "
        "duplicated, and anything you created inside Orvel is untouched.";
    // Set before the early return below, so a failure shows even while no database is chosen.
    if (s.outcome.kind == Kind::failed) pane.failure = std::pair(s.outcome.failureSummary, s.outcome.recovery);

    // Returning here leaves the database, plan and folders empty. The code below relies on it,
    // since it dereferences chosenPath without another test.
    if (!s.isChosen()) {
        pane.chooseText = "OmniFocus has no API Orvel can call, so Orvel reads the database file. Orvel reads only "
                          "the file you pick here.";
        pane.chooseButton = "Choose OmniFocus database…";
        return pane;
    }

    pane.database = OmniFocusPaneState::Database{"Database found", *s.chosenPath, model.freshnessNote(now),
                                                 "Choose a different database…"};

    OmniFocusPaneState::Plan plan;
    plan.eyebrow = "What this will do";
    switch (s.outcome.kind) {
        case Kind::previewed:
            plan.line = Line::sentence;
            plan.text = s.outcome.summary.sentence();
            // With 3 skipped items the note reads "3 finished items skipped."; with 0 the note
            // stays unset.
            if (s.outcome.summary.skippedComplete >= 1)
                plan.note = std::to_string(s.outcome.summary.skippedComplete) + " finished items skipped.";
            break;
        case Kind::imported:
            plan.line = Line::imported;
            plan.text = s.outcome.summary.sentence();
            plan.note = "They are in Projects & Tasks now, and yours to edit.";
            break;
        case Kind::reading:
            plan.line = Line::reading;
            // Preview and import share the reading outcome, so isImporting decides which of the
            // two is named.
            plan.text = s.isImporting ? "Writing into the Vault…" : "Reading…";
            // A file count of 0 gives no progress line, which avoids "0 of 0 files read". With 12
            // of 40 files and 300 items it reads "12 of 40 files read · 300 items so far".
            if (s.progress && s.progress->fileCount > 0)
                plan.progress = std::to_string(s.progress->filesRead) + " of " + std::to_string(s.progress->fileCount) +
                                " files read · " + std::to_string(s.progress->itemsRead) + " items so far";
            break;
        // A failure falls back to the prompt here because its own text already went into
        // pane.failure.
        case Kind::idle:
        case Kind::failed:
            plan.line = Line::prompt;
            plan.text = "Press Preview to see what would come across.";
            break;
    }
    plan.includeTitle = "Bring finished tasks too";
    plan.includeCompleted = s.includeCompleted;
    plan.includeNote = "Off by default — a decade of completed work buries the live tasks.";
    plan.previewTitle = "Preview";
    plan.importTitle = "Import into Orvel";
    plan.importEnabled = s.canImport();
    pane.plan = plan;

    // Heading and rows appear together or not at all. The count in the heading covers the whole
    // list, so with 2 of 5 folders unclassified it starts with "2 unclassified" above 5 rows.
    if (!s.classifications.empty()) {
        const auto n = s.unclassified().size();
        pane.foldersHeading = SectionHeading{
            "Folders", n >= 1 ? std::to_string(n) + " unclassified — those import as Restricted, on this device only."
                              : "Each folder maps onto an office. All classified."};
        for (const auto& c : s.classifications) pane.folders.push_back(folderRow(c, s.offices));
    }
    return pane;
}

}  // namespace orvel
