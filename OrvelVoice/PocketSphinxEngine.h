#pragma once

#include <filesystem>

#include "OrvelVoice/SpeechRecognitionEngine.h"

namespace orvel {

// On-device recognition with pocketsphinx and the system's US English model
// (Debian's pocketsphinx-en-us). Nothing is downloaded: a missing model is
// reported with the package to install. Audio is 16 kHz mono and is kept
// only in memory for as long as the analysis needs it.
class PocketSphinxEngine final : public SpeechRecognitionEngine {
public:
    explicit PocketSphinxEngine(std::filesystem::path modelDirectory = defaultModelDirectory());
    static std::filesystem::path defaultModelDirectory();

    std::optional<std::string> supportedLocale(const std::string& locale) override;
    std::vector<std::string> installedLocales() override;
    bool needsInstallation(const std::string& supportedLocale) override;
    void downloadAndInstall(const std::string& supportedLocale) override;
    std::optional<AudioFormat> bestAudioFormat(const std::string& supportedLocale) override;
    std::shared_ptr<SpeechAnalysis> startAnalysis(const std::string& supportedLocale, const AudioFormat& format) override;

private:
    bool modelInstalled() const;
    std::filesystem::path modelDirectory_;
};

}  // namespace orvel
