/*
 * Holds the display state of the Voice pane and declares the function that fills it from the
 * settings state and the current mode. The structs carry plain values with no widgets or
 * callbacks, so a whole state can be kept and compared with the next one.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelUI/Providers/VoiceSettingsModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"
#include "OrvelVoice/ConversationMode.h"

namespace orvel {

struct VoiceModeCardState {
    ConversationMode mode = ConversationMode::command;
    std::string title{};
    bool isCurrent = false;
    ChipState answers{};
    std::string explanation{};

    friend bool operator==(const VoiceModeCardState&, const VoiceModeCardState&) = default;
};

struct VoicePaneState {
    // A change that was not kept, said beside the control that made it.
    std::optional<std::string> switchFailure{};
    // At most one of these three failures is set at a time.
    std::optional<std::string> voiceIDFailure{};
    std::optional<std::string> voiceFailure{};
    std::optional<std::string> fallback{};  // the banner
    SectionHeading cloudHeading{};
    // Set only while the cloud voice is live, so its card stands out just when answers can leave
    // the computer.
    std::optional<PaletteToken> cloudTint{};
    bool cloudEnabled = false;
    std::string cloudExplanation{};  // markup
    ChipState status{};
    ChipState reach{};
    std::string voiceID{};
    bool hasKey = false;
    std::optional<std::string> keyAsking{};  // the keyring has not answered yet
    bool saveEnabled = false;
    std::string keyNote{};
    std::optional<std::string> cloudFailure{};

    SectionHeading systemHeading{};
    // One label per option ("Name — enhanced"), with its identifier.
    std::vector<std::pair<std::string, std::string>> voices{};
    // Can name a voice that is missing from `voices`, for example a stored choice before the
    // voices are loaded.
    std::optional<std::string> selectedID{};
    bool isPreviewing = false;
    std::optional<std::string> compactAdvice{};
    std::optional<std::string> noVoices{};
    std::string systemNote{};

    SectionHeading modesHeading{};
    std::vector<VoiceModeCardState> modes{};

    SectionHeading limitsHeading{};
    std::vector<std::pair<ChipState, std::string>> limits{};
    std::string limitsNote{};

    // Compares each field, so a new one counts without further work, but its type must have an
    // equality operator of its own.
    friend bool operator==(const VoicePaneState&, const VoicePaneState&) = default;
};

VoicePaneState presentVoicePane(const VoiceSettingsState& state, ConversationMode currentMode);

}  // namespace orvel
