#pragma once

#include <QWidget>

#include "OrvelUI/Shell/VoiceBarPresenter.h"
#include "OrvelUI/Shell/VoiceConversation.h"

class QVBoxLayout;

namespace orvel::views {

// The strip along the bottom of the main window through which the owner
// talks to Orvel. A view over the voice session: it decides nothing and
// keeps only whether the transcript panel is open.
class VoiceBarView final : public QWidget {
public:
    // `reader` and `capture` may be absent until their screens exist; the
    // matching transcript actions are then disabled.
    VoiceBarView(VoiceConversation& session, CommitmentReader* reader, TranscriptCapture* capture,
                 QWidget* parent = nullptr);

    const VoiceBarState& shown() const { return shown_; }
    // Where "Open Settings" goes; without a navigator the button is not shown.
    void setNavigator(OrvelNavigator* navigator);

private:
    void render();
    void perform(VoiceBarAction action);

    VoiceConversation& session_;
    CommitmentReader* reader_;
    TranscriptCapture* capture_;
    OrvelNavigator* navigator_ = nullptr;
    bool expanded_ = true;
    VoiceBarState shown_;
    QVBoxLayout* column_;
    Subscription sessionSubscription_;
    Subscription readerSubscription_;
};

}  // namespace orvel::views
