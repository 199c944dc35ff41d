#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// An installed system voice.
struct SystemVoice {
    enum class Quality { standard, enhanced, premium };  // rising
    std::string identifier{};
    std::string language{};  // "en-gb"
    std::string name{};
    Quality quality = Quality::standard;

    friend bool operator==(const SystemVoice&, const SystemVoice&) = default;
};

struct Utterance {
    std::uint64_t id = 0;
    std::string text{};
    std::optional<std::string> voiceIdentifier{};  // none: the default voice
    double rate = 0;                               // the engine's own units
    double pauseAfter = 0;                         // seconds
};

// The system's speech synthesizer, as the system voice needs it. `speak`
// returns at once; `onEnd(id, cancelled)` follows on another thread when the
// utterance finished or was stopped.
class SpeechOutputEngine {
public:
    using EndNotice = std::function<void(std::uint64_t id, bool cancelled)>;
    virtual ~SpeechOutputEngine() = default;
    virtual bool isSpeaking() = 0;
    virtual void speak(Utterance utterance, EndNotice onEnd) = 0;
    // Stops at once, not at the next word.
    virtual void stopImmediately() = 0;
    virtual double defaultRate() = 0;
    virtual std::vector<SystemVoice> voices() = 0;
};

}  // namespace orvel
