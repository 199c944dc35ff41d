/*
 * Declares the values that describe the save-to-memory sheet and the functions that build them
 * from the capture form's state. They are plain data with default equality, so two sheet states
 * can be compared as a whole. The sheet state is built afresh from the form and holds no link back
 * to it.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelUI/Knowledge/MemoryCaptureModel.h"

namespace orvel {

struct SheetField {
    std::string label{};
    std::string placeholder{};
    // The fewest and most lines of text the field asks for: 1 and 1 for the title, 4 and 12 for
    // the body.
    int minLines = 1;
    int maxLines = 1;
    friend bool operator==(const SheetField&, const SheetField&) = default;
};

struct SheetOption {
    std::string name{};
    bool selected = false;
    friend bool operator==(const SheetOption&, const SheetOption&) = default;
};

// A failed save as the sheet words it, taken from the outcome's failure.
struct SheetFailureNote {
    std::string summary{};
    std::optional<std::string> detail{};
    std::optional<std::string> recovery{};
    friend bool operator==(const SheetFailureNote&, const SheetFailureNote&) = default;
};

// What the save-to-memory sheet shows of the form.
struct MemorySheetState {
    std::string title = "Save to memory";
    std::string subtitle = "Typed, versioned, and yours. Corrections supersede rather than overwrite.";
    bool transcriptCheck = false;  // the "not sure it heard" box and its checkbox
    std::vector<SheetOption> kinds{};
    std::string kindExplanation{};
    SheetField titleField{};
    SheetField bodyField{};
    std::optional<SheetField> rationaleField{};  // decisions only
    // Runs parallel to offices below: entry i here is the office whose name is entry i there, so
    // both must keep the same order and length.
    std::vector<Office> officeChoices{};
    std::vector<SheetOption> offices{};
    std::vector<SheetOption> sensitivities{};
    std::vector<SheetOption> confidences{};
    std::string sensitivityNote{};
    std::optional<SheetFailureNote> failure{};
    std::optional<std::string> blockedReason{};
    // Can be false while blockedReason is empty, namely during a save.
    bool saveEnabled = false;
    friend bool operator==(const MemorySheetState&, const MemorySheetState&) = default;
};

MemorySheetState presentMemorySheet(const MemoryCaptureState& state, const OfficeDirectory& offices);
std::string kindExplanation(MemoryKind kind);

}  // namespace orvel
