/*
 * Holds what the import pane draws as finished values, so that drawing it needs no further look at
 * the model. The optional members mark the parts to leave out: with no database chosen the choose
 * text is set, and otherwise the database and plan cards are. The defaulted comparisons cover
 * every field, so two states can be compared to see whether anything changed.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelUI/Projects/OmniFocusImportModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct OmniFocusFolderRowState {
    std::string folderName{};
    std::optional<ChipState> unclassified{};
    ChipState egress{};
    std::vector<std::pair<Office, std::string>> officeOptions{};
    // Position in officeOptions, also 0 when nothing matched; the office field holds the folder's
    // real value.
    std::size_t officeIndex = 0;
    std::vector<std::pair<Sensitivity, std::string>> sensitivityOptions{};
    std::size_t sensitivityIndex = 0;
    std::string consequence{};
    // A row built without a level counts as restricted, the one the presenter shows as on device.
    Sensitivity sensitivity = Sensitivity::restricted;
    Office office{};

    friend bool operator==(const OmniFocusFolderRowState&, const OmniFocusFolderRowState&) = default;
};

struct OmniFocusPaneState {
    SectionHeading intro{};
    std::string introText{};
    std::string introNote{};

    // No database chosen: the choose card.
    std::optional<std::string> chooseText{};
    std::string chooseButton{};

    // A database chosen: its card, the plan card and the folders.
    struct Database {
        std::string title{};
        std::string path{};
        std::optional<std::string> freshness{};
        std::string changeButton{};
        friend bool operator==(const Database&, const Database&) = default;
    };
    // Set together with plan, and only when chooseText is empty.
    std::optional<Database> database{};

    struct Plan {
        std::string eyebrow{};
        enum class Line { sentence, imported, reading, prompt };
        Line line = Line::prompt;
        std::string text{};
        std::optional<std::string> note{};      // skipped items; where imported items went
        std::optional<std::string> progress{};  // files and items read so far
        std::string includeTitle{};
        bool includeCompleted = false;
        std::string includeNote{};
        std::string previewTitle{};
        std::string importTitle{};
        bool importEnabled = false;
        friend bool operator==(const Plan&, const Plan&) = default;
    };
    std::optional<Plan> plan{};

    std::optional<SectionHeading> foldersHeading{};
    std::vector<OmniFocusFolderRowState> folders{};

    std::optional<std::pair<std::string, std::string>> failure{};  // summary, recovery

    friend bool operator==(const OmniFocusPaneState&, const OmniFocusPaneState&) = default;
};

// Returns a snapshot with its own copies of the strings, so a change in the model or a later time
// needs a new call.
OmniFocusPaneState presentOmniFocusPane(const OmniFocusImportModel& model, Instant now);

}  // namespace orvel
