#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Companies/OfficeModel.h"
#include "OrvelUI/Companies/SpendModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// The block under "Right now".
enum class OfficeBoardBlock { failure, notAttached, empty, jobs };

struct OfficeJobCardState {
    std::string id{};
    PaletteToken stateColor = PaletteToken::textSecondary;
    std::string modelOrTool{};
    ChipState activity{};
    std::string label{};
    std::string reason{};
    ChipState office{};
    ChipState tier{};
    std::string cost{};
    bool tinted = false;  // a running job's card is tinted cool

    friend bool operator==(const OfficeJobCardState&, const OfficeJobCardState&) = default;
};

struct OfficeZoneJobRow {
    std::string id{};
    PaletteToken dotColor = PaletteToken::textSecondary;
    std::string label{};
    ChipState activity{};  // always in the secondary colour; the dot carries the state

    friend bool operator==(const OfficeZoneJobRow&, const OfficeZoneJobRow&) = default;
};

struct OfficeZoneCellState {
    OfficeZone zone{};
    std::string name{};
    std::vector<OfficeZoneJobRow> jobs{};  // empty: the cell reads "Idle"

    friend bool operator==(const OfficeZoneCellState&, const OfficeZoneCellState&) = default;
};

struct OfficeBoardState {
    OfficeBoardBlock block = OfficeBoardBlock::notAttached;
    std::string failureText{};  // the board's own description, for the failure card
    std::vector<OfficeJobCardState> cards{};
    // How many jobs of the list are not drawn as cards (the oldest finished
    // ones), and the line that says so; none when every job is drawn.
    std::int64_t jobsNotDrawn = 0;
    std::optional<std::string> notDrawnLine{};
    std::string provenanceLine{};
    std::vector<OfficeZoneCellState> zones{};  // empty when the job list is

    friend bool operator==(const OfficeBoardState&, const OfficeBoardState&) = default;
};

// The most finished jobs the board draws as cards: the newest of the list.
// Jobs still under way are always drawn.
inline constexpr std::size_t officeBoardCardLimit = 200;

// Which jobs of a board's list (oldest first) get a card and a zone row.
std::vector<bool> officeBoardDrawn(const std::vector<AgentJob>& list);

// The cost text of one job: its estimate, or what is known of it.
std::string officeJobCost(const AgentJob& job);

OfficeBoardState presentOfficeBoard(const OfficeModelState& board, const std::optional<std::vector<AgentJob>>& injected,
                                    const OfficeDirectory& offices, const SpendModelState& spend,
                                    const Calendar& calendar = Calendar::current());

namespace office_text {
inline constexpr const char* title = "Orvel Office";
inline constexpr const char* subtitle = "An ambient view of what the executive team is actually doing.";
inline constexpr const char* rightNow = "Right now";
inline constexpr const char* rightNowSubtitle = "Whatever a model is being waited on for, while it is being waited on.";
inline constexpr const char* failureTitle = "The job board did not answer";
inline constexpr const char* notAttachedTitle = "Orvel cannot see what is running";
inline constexpr const char* notAttachedBody =
    "No job board is attached to this session, so this screen is not reporting an idle office — it is reporting that "
    "it has nothing to read. Those are different, and only one of them is good news.";
inline constexpr const char* emptyTitle = "Nothing is running";
inline constexpr const char* emptyBody = "No model call is in flight, and no job is queued or waiting on approval.";
inline constexpr const char* principleChip = "Design principle";
inline constexpr const char* principle =
    "A character at a desk means a job is running. Walking between offices means a handoff. Waiting by the inbox "
    "means a human approval is genuinely outstanding. Idle means idle. Orvel will not generate activity to make this "
    "screen look alive.";
inline constexpr const char* principleNote =
    "The pixel-office rendering arrives after the job runner exists. Model calls are the only jobs that publish here "
    "so far; everything else Orvel does is still synchronous and leaves no job behind.";
}  // namespace office_text

}  // namespace orvel
