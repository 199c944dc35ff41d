#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Knowledge/AskOrvelModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// A failure shown beside a warning sign.
struct FailurePanelState {
    PaletteToken iconColor = PaletteToken::alarm;
    std::string summary{};
    std::optional<std::string> recovery{};
    std::optional<std::string> keptQuestion{};  // "Your question was kept: "…""
    friend bool operator==(const FailurePanelState&, const FailurePanelState&) = default;
};

struct SymbolText {
    std::string symbol{};
    std::string text{};
    friend bool operator==(const SymbolText&, const SymbolText&) = default;
};

// What Orvel can draw on, shown before anything is asked. It says only what
// holds whatever is connected and stored.
struct DrawOnPanelState {
    std::string heading{};
    std::vector<SymbolText> lines{};
    std::string footnote{};
    friend bool operator==(const DrawOnPanelState&, const DrawOnPanelState&) = default;
};

// The answer area, by the ask model's state.
struct AnswerAreaState {
    enum class Block { drawOn, progress, streaming, answered, interrupted, failed };
    Block block = Block::drawOn;
    std::string progressText{};       // progress
    std::vector<ChipState> chips{};   // the header's chips, in order
    bool stillArriving = false;       // streaming: the spinner and "Still arriving"
    std::string latency{};            // answered: "456 ms"
    std::string text{};               // the answer or the text so far
    std::optional<FailurePanelState> failure{};
    DrawOnPanelState drawOn{};
    friend bool operator==(const AnswerAreaState&, const AnswerAreaState&) = default;
};

AnswerAreaState presentAnswerArea(const AskState& state);
FailurePanelState presentFailurePanel(const OrvelFailure& failure);
DrawOnPanelState presentDrawOnPanel();
// On device in the vital colour, anything leaving it in caution.
ChipState residencyChip(const DataResidency& residency);

// The "Ask" button: off while busy or while the question, trimmed of spaces
// and tabs, is empty.
bool askEnabled(const AskState& state);
// The context button's label while the context panel is shut or open.
SymbolText contextButton(bool showing);

// A memory record handed over by navigation.
struct MemoryCardState {
    ChipState kind{};
    std::string title{};
    std::string text{};
    std::vector<std::string> footer{};  // confidence, "· office", "· updated …"
    std::vector<ChipState> chips{};     // "Superseded", "On device"
    friend bool operator==(const MemoryCardState&, const MemoryCardState&) = default;
};

MemoryCardState presentMemoryCard(const MemoryRecord& record, const OfficeDirectory& offices,
                                  const Calendar& calendar);

struct KnowledgeHeader {
    std::string title = "Knowledge";
    std::string subtitle = "Ask Orvel about what it knows. Every answer shows the context behind it.";
    std::string addButton = "Add to memory\u2026";
    std::string addHelp = "Add to memory (Ctrl+N)";
    std::string questionPlaceholder = "What have I changed today?";
    std::string narrative = "Include family narrative";
    std::string narrativeHelp =
        "Off by default. Narrative memory is included only when meaning or family context genuinely affects the "
        "answer.";
    std::string askButton = "Ask";
    std::string askHelp = "Ask (Ctrl+Return)";
};

}  // namespace orvel
