#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"
#include "OrvelUI/Support/SettingsWriter.h"
#include "OrvelVoice/SpeechOutputEngine.h"

namespace orvel {

class AppleSpeechSynthesizer;
class ElevenLabsSynthesizer;
class SpokenVoice;

struct VoiceOption {
    std::string id{};
    std::string name{};
    std::string language{};  // in words, where the locale has a name for it
    bool isHighQuality = false;

    friend bool operator==(const VoiceOption&, const VoiceOption&) = default;
};

struct CloudVoiceOutcome {
    enum class Kind { idle, saved, removed, failed };
    Kind kind = Kind::idle;
    std::string message{};

    static CloudVoiceOutcome idle() { return {}; }
    static CloudVoiceOutcome saved() { return {Kind::saved}; }
    static CloudVoiceOutcome removed() { return {Kind::removed}; }
    static CloudVoiceOutcome failed(std::string m) { return {Kind::failed, std::move(m)}; }

    friend bool operator==(const CloudVoiceOutcome&, const CloudVoiceOutcome&) = default;
};

struct VoiceSettingsState {
    std::vector<VoiceOption> options{};
    std::optional<std::string> selectedID{};
    bool isCloudVoiceEnabled = false;
    bool hasCloudKey = false;
    // The keyring has not yet answered whether it holds the key (its first
    // answer can wait while the session starts its service).
    bool isAskingKeyring = false;
    CloudVoiceOutcome cloudOutcome{};
    std::string cloudKeyEntry{};
    std::string cloudVoiceID{};
    std::optional<std::string> lastFallback{};
    bool isPreviewing = false;
    // A voice choice, switch or voice ID that could not be kept in the
    // settings, and which: the pane says it beside that control.
    std::optional<std::string> settingsFailure{};
    enum class Setting { voice, cloudSwitch, cloudVoiceID };
    Setting settingsFailureAt = Setting::voice;

    std::optional<VoiceOption> selected() const;
    bool hasOnlyCompactVoices() const;
    bool isCloudVoiceLive() const { return isCloudVoiceEnabled && hasCloudKey && !cloudVoiceID.empty(); }

    friend bool operator==(const VoiceSettingsState&, const VoiceSettingsState&) = default;
};

// The owner's voices: which system voice Orvel speaks with, and whether the
// cloud voice may speak answers, with its key and voice. Hands the preferred
// voice to the voice router and keeps the notice of the last fallback to the
// system voice. Lives on the screen thread; a preview speaks through the
// executor so "Stop" works at once, and settings are written through it,
// a change showing once its write has landed.
class VoiceSettingsModel final : public Observable<VoiceSettingsState> {
public:
    static constexpr const char* synthesisVoiceKey = "orvel.voice.synthesisVoice";
    static constexpr const char* cloudEnabledKey = "orvel.voice.cloudEnabled";
    static constexpr const char* cloudVoiceIDKey = "orvel.voice.cloudVoiceID";
    static constexpr const char* defaultCloudVoiceID = "21m00Tcm4TlvDq8ikWAM";
    static constexpr const char* sampleSentence =
        "Three things left today. The clinic lease renews Friday, and two people are waiting on you.";

    using RecordEvent = std::function<void(const OrvelEvent&)>;

    struct Wiring {
        std::shared_ptr<AppleSpeechSynthesizer> synthesizer;
        std::shared_ptr<SpeechOutputEngine> engine;  // where the system voices are listed
        std::shared_ptr<ElevenLabsSynthesizer> cloud;  // may be none
        std::shared_ptr<SpokenVoice> router;           // may be none
        std::shared_ptr<SecretStore> secrets;          // may be none
        std::shared_ptr<SettingsStore> defaults;
        RecordEvent recordEvent;
        std::shared_ptr<Executor> executor;
        std::shared_ptr<const Clock> clock;
        std::string locale = "en_US";
    };

    explicit VoiceSettingsModel(Wiring wiring);
    ~VoiceSettingsModel();

    void load();
    void select(std::optional<std::string> identifier, bool journal);
    // Speaks the sample off the screen thread; `then` runs on it afterwards.
    void preview(std::function<void()> then = {});
    void stopPreview();
    void setCloudVoiceEnabled(bool enabled);
    void setCloudVoiceID(const std::string& text);
    void setCloudKeyEntry(std::string text);
    void saveCloudKey();
    void removeCloudKey();
    void dismissCloudOutcome();
    void dismissFallback();
    void noteFallback(Sensitivity sensitivity, const std::string& voiceName);
    void restore();

    // The name of a language code in the locale's words, else the code.
    static std::string languageName(const std::string& code, const std::string& locale);

private:
    void applyPreferredVoice();
    void journal(std::string summary, std::string action, std::optional<std::string> tool,
                 std::optional<std::string> destination, std::string result);

    void settingsRefused(VoiceSettingsState::Setting at, std::string sentence);
    void askKeyring();
    void keyKnown(VoiceSettingsState& s, bool held);

    Wiring w_;
    std::unique_ptr<SettingsWriter> writer_;
    bool keyWriting_ = false;  // the ElevenLabs key is being stored or removed
    ReadOrder keyringOrder_;   // of the keyring's answers
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvel
