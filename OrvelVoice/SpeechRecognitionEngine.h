#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// One reading of the current stretch of speech: its text, the confidence
// (0 to 1) of each run of that text where the recogniser gives one, and
// whether the recogniser will revise it any more.
struct SpeechResult {
    std::string text{};
    std::vector<double> runConfidences{};
    bool isFinal = false;
};

// One running analysis: audio goes in from one thread, results come out on
// another.
class SpeechAnalysis {
public:
    virtual ~SpeechAnalysis() = default;
    virtual void feed(const AudioBuffer& block) = 0;
    // No more audio will come.
    virtual void finishInput() = 0;
    // The next result, waiting for it; nothing when the results have ended
    // normally. Throws when recognition breaks off, and after
    // cancelAndFinishNow.
    virtual std::optional<SpeechResult> nextResult() = 0;
    // Turns all input into final results, ends them, and waits for that.
    virtual void finalizeAndFinish() = 0;
    // Stops at once; the results end.
    virtual void cancelAndFinishNow() = 0;
};

// The on-device recogniser behind the transcriber: which languages it has,
// whether their models are installed, the audio it wants, and analyses.
class SpeechRecognitionEngine {
public:
    virtual ~SpeechRecognitionEngine() = default;
    // The BCP 47 identifier of the supported locale equivalent to the given
    // one ("en_GB" → "en-US"), or nothing.
    virtual std::optional<std::string> supportedLocale(const std::string& locale) = 0;
    virtual std::vector<std::string> installedLocales() = 0;
    virtual bool needsInstallation(const std::string& supportedLocale) = 0;
    // Throws when the model cannot be put in place.
    virtual void downloadAndInstall(const std::string& supportedLocale) = 0;
    virtual std::optional<AudioFormat> bestAudioFormat(const std::string& supportedLocale) = 0;
    // Prepares and starts an analysis in the format; throws when it cannot.
    virtual std::shared_ptr<SpeechAnalysis> startAnalysis(const std::string& supportedLocale,
                                                          const AudioFormat& format) = 0;
};

}  // namespace orvel
