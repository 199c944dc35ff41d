#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Why the microphone could not be started. The payloads are for diagnosis
// and never appear in the texts.
class AudioCaptureError : public OwnerFacingError {
public:
    enum class Case { alreadyRunning, noInputDevice, unsupportedFormat, engineFailed };

    static AudioCaptureError alreadyRunning() { return AudioCaptureError(Case::alreadyRunning, {}, {}); }
    static AudioCaptureError noInputDevice() { return AudioCaptureError(Case::noInputDevice, {}, {}); }
    static AudioCaptureError unsupportedFormat(std::string input, std::string target) {
        return AudioCaptureError(Case::unsupportedFormat, std::move(input), std::move(target));
    }
    static AudioCaptureError engineFailed(std::string underlying) {
        return AudioCaptureError(Case::engineFailed, std::move(underlying), {});
    }

    Case kind() const { return kind_; }
    // unsupportedFormat: the input format's description; engineFailed: the
    // device layer's error text.
    const std::string& first() const { return first_; }
    // unsupportedFormat: the target format's description.
    const std::string& second() const { return second_; }

    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

    friend bool operator==(const AudioCaptureError& a, const AudioCaptureError& b) {
        return a.kind_ == b.kind_ && a.first_ == b.first_ && a.second_ == b.second_;
    }

private:
    AudioCaptureError(Case kind, std::string first, std::string second);
    Case kind_;
    std::string first_;
    std::string second_;
};

}  // namespace orvel
