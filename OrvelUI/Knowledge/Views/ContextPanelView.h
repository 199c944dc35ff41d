#pragma once

#include <QWidget>

#include "OrvelUI/Knowledge/ContextPanelPresenter.h"

namespace orvel::views {

// The context bundle behind an answer: a summary row, one card per stage
// with every item, what was left out and why, and how fresh each source
// was. Read only; item texts are plain text.
QWidget* contextPanel(const ContextPanelState& state, QWidget* parent = nullptr);

}  // namespace orvel::views
