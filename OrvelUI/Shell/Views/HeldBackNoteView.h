#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

#include "OrvelUI/Shell/HeldBackNote.h"

namespace orvel::views {

// The held-back notice a lensed screen shows above its content; `onToggle`
// flips the screen's own showing flag. Object names: "heldBackNote",
// "heldBackSentence", "heldBackCrossed", "heldBackToggle".
QWidget* heldBackNote(const HeldBackNoteState& state, std::function<void()> onToggle, QWidget* parent = nullptr);

// The heading over the held-back items ("heldBackHeading").
QWidget* heldBackHeading(const HeldBackHeadingState& state, QWidget* parent = nullptr);

}  // namespace orvel::views
