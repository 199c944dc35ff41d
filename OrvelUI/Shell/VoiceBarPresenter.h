#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelUI/Shell/OrvelNavigator.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/VoiceConversation.h"

namespace orvel {

enum class VoiceBarAction { toggle, stopSpeaking, respond, cancel, stop, findCommitments, saveToMemory, clear, dismiss };

struct VoiceButtonState {
    VoiceBarAction action = VoiceBarAction::toggle;
    std::string title{};
    std::string symbol{};
    std::string help{};
    bool enabled = true;
    std::string shortcut{};  // "Shift+Ctrl+D", "Return"

    friend bool operator==(const VoiceButtonState&, const VoiceButtonState&) = default;
};

struct VoiceStatusState {
    enum class Kind { text, progress, listening, banner };
    Kind kind = Kind::text;
    std::string text{};  // for a banner: its title
    std::string symbol{};
    PaletteToken tone = PaletteToken::textSecondary;
    std::optional<std::string> detail{};       // banner only
    // Banner only: the pane of Orvel's settings where a refused permission
    // is given.
    std::optional<SettingsPane> settingsPane{};

    friend bool operator==(const VoiceStatusState&, const VoiceStatusState&) = default;
};

struct TranscriptRun {
    enum class Style { settled, provisional, uncertain };
    std::string text{};  // the segment's text and one space
    Style style = Style::settled;

    friend bool operator==(const TranscriptRun&, const TranscriptRun&) = default;
};

struct ModeChoiceState {
    VoiceConversation::ConversationMode mode = VoiceConversation::ConversationMode::command;
    std::string label{};
    std::string help{};
    bool current = false;

    friend bool operator==(const ModeChoiceState&, const ModeChoiceState&) = default;
};

struct VoiceBarState {
    VoiceButtonState toggle{};
    PaletteToken toggleTint = PaletteToken::gold;
    VoiceStatusState status{};
    std::vector<VoiceButtonState> turnButtons{};  // stop speaking, respond, cancel, stop: those that apply
    std::vector<ModeChoiceState> modes{};
    bool modesEnabled = true;
    std::optional<VoiceButtonState> transcriptToggle{};  // symbol and help; flips the panel

    bool panelShown = false;
    std::string panelTitle{};
    bool uncertainChip = false;
    std::vector<VoiceButtonState> transcriptActions{};  // find, save, clear, when not listening
    std::vector<TranscriptRun> transcript{};
    std::optional<std::string> listeningHint{};
    std::optional<std::string> spokenAnswer{};
    std::string footerNote{};

    friend bool operator==(const VoiceBarState&, const VoiceBarState&) = default;
};

// `expanded`: the owner wants the transcript panel open. `capture` says
// whether a save-to-memory form is attached.
VoiceBarState presentVoiceBar(const VoiceConversation::State& session, bool expanded,
                              const CommitmentReader::State& reading, bool captureAvailable);

}  // namespace orvel
