/*
 * Adapts the focus session model to the FocusBlocks interface by forwarding its three calls
 * unchanged, so the code that asks depends on the interface alone.
 */
#pragma once

#include "OrvelUI/Notifications/FocusBlocks.h"
#include "OrvelUI/Today/FocusSessionModel.h"

namespace orvel {

// The focus session model as the notifications model asks it.
class FocusSessionBlocks final : public FocusBlocks {
public:
    explicit FocusSessionBlocks(std::shared_ptr<FocusSessionModel> model) : model_(std::move(model)) {}

    std::optional<FocusSession> running(Instant at) const override { return model_->running(at); }
    void noteWithheld(InterruptionLevel level, Instant at) override { model_->noteWithheld(level, at); }
    std::string heldSentence() const override { return model_->heldSentence(); }

private:
    // Shared, so the model lives as long as this adapter. It must not be null, since the calls use
    // it unchecked.
    std::shared_ptr<FocusSessionModel> model_;
};

}  // namespace orvel
