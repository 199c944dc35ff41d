#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/MeetingDossier.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct MeetingPrepPersonRow {
    std::string name;
    std::vector<ChipState> chips;  // standing, affiliation, waiting, first name
    std::vector<std::string> messageLines;
    friend bool operator==(const MeetingPrepPersonRow&, const MeetingPrepPersonRow&) = default;
};

struct MeetingPrepOpenRow {
    std::string title;
    std::optional<std::string> due;
    bool isOverdue = false;  // due before the dossier was assembled: caution
    friend bool operator==(const MeetingPrepOpenRow&, const MeetingPrepOpenRow&) = default;
};

struct MeetingPrepMemoryRow {
    std::string title;
    std::string updated;
    friend bool operator==(const MeetingPrepMemoryRow&, const MeetingPrepMemoryRow&) = default;
};

struct MeetingPrepCardState {
    std::string timeLabel;  // "in 12 min", "under way"
    std::string title;
    std::optional<std::string> location;
    std::vector<MeetingPrepPersonRow> people;
    std::vector<MeetingPrepOpenRow> open;
    std::vector<MeetingPrepMemoryRow> memory;
    std::optional<std::string> nothingOnFile;
    bool offersNotes = false;
    friend bool operator==(const MeetingPrepCardState&, const MeetingPrepCardState&) = default;
};

inline constexpr const char* meetingPrepFooter =
    "Gathered from what is already connected. Nothing here was written by a model.";

// "in 14 min" from the assembly time, or "under way" at 0 minutes or less.
std::string meetingPrepTimeLabel(const MeetingDossier& dossier);
// "Slack · #design · Dec 16, 2026, 9:41 AM — “…”", the excerpt cut to 140
// characters (graphemes) and "…".
std::string meetingPrepMessageLine(const WaitingMessage& message, const Calendar& calendar);
MeetingPrepCardState presentMeetingPrepCard(const MeetingDossier& dossier, const OfficeDirectory& offices,
                                            bool offersNotes, const Calendar& calendar);

}  // namespace orvel
