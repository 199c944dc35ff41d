#pragma once

#include <QFrame>
#include <functional>

#include "OrvelUI/Today/BriefItemCardPresenter.h"

namespace orvel::views {

// One brief item's card. Buttons call the closures and nothing else.
// Object names: "briefItemCard" (property "itemID"), "cardHeadline",
// "cardDetail", "cardReasoning", "cardPromote", "cardDemote", "cardLevelBar",
// "cardChip" (each chip), "cardReasoningPanel".
struct BriefItemCardActions {
    std::function<void()> onToggleRationale;
    std::function<void()> onPromote;
    std::function<void()> onDemote;
};

QFrame* briefItemCard(const BriefItemCardState& state, BriefItemCardActions actions, QWidget* parent = nullptr);

}  // namespace orvel::views
