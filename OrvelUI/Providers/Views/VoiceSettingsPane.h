#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "OrvelUI/Providers/VoicePanePresenter.h"
#include "OrvelUI/Providers/VoiceSettingsModel.h"

class QVBoxLayout;
class QPushButton;

namespace orvel::views {

// The Voice pane of Settings: the fallback notice, the cloud voice's switch,
// voice and key, the system voice with "Hear it" and "Stop", the two
// conversation modes and what voice does not do. Loads the voices each time
// it is built. `currentMode` reads the voice session's mode. Object names:
// "voicePane", "voiceFallback", "voiceFallbackDismiss", "cloudVoiceCard",
// "cloudVoiceSwitch", "cloudVoiceStatus", "cloudVoiceID", "cloudVoiceKeyField",
// "cloudVoiceSave", "cloudVoiceStored", "cloudVoiceRemove",
// "cloudVoiceFailure", "cloudVoiceDismiss", "systemVoicePicker",
// "voiceHearIt", "voiceStop", "voiceCompactAdvice", "voiceNoVoices",
// "modeCard:<raw>" (with "modeCurrent"), "voiceLimit".
class VoiceSettingsPane final : public QWidget {
public:
    VoiceSettingsPane(VoiceSettingsModel& model, std::function<ConversationMode()> currentMode,
                      QWidget* parent = nullptr);

private:
    void render();

    VoiceSettingsModel& model_;
    std::function<ConversationMode()> currentMode_;
    QVBoxLayout* column_;
    std::optional<VoicePaneState> shown_;
    QPushButton* save_ = nullptr;
    Subscription subscription_;
};

}  // namespace orvel::views
