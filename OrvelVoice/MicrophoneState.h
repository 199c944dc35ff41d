/*
 * A value made of a kind and, for denied and failed, the reason behind it. The constructor is
 * private, so states come from the named factories, which keep kind and payload in step.
 */
#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/PermissionDenial.h"

namespace orvel {

// Where the microphone side of the voice session stands.
class MicrophoneState {
public:
    enum class Case { idle, requestingPermission, denied, preparing, listening, finalizing, failed };

    static MicrophoneState idle() { return MicrophoneState(Case::idle); }
    static MicrophoneState requestingPermission() { return MicrophoneState(Case::requestingPermission); }
    static MicrophoneState denied(PermissionDenial denial);
    static MicrophoneState preparing() { return MicrophoneState(Case::preparing); }
    static MicrophoneState listening() { return MicrophoneState(Case::listening); }
    static MicrophoneState finalizing() { return MicrophoneState(Case::finalizing); }
    static MicrophoneState failed(OrvelFailure failure);

    Case kind() const { return kind_; }
    // Null unless the payload is a denial. The pointer looks into this object and must not outlive
    // it or its next assignment.
    const PermissionDenial* denial() const { return std::get_if<PermissionDenial>(&payload_); }
    const OrvelFailure* failure() const { return std::get_if<OrvelFailure>(&payload_); }

    std::string displayName() const;
    // Audio is being taken (listening, finalizing).
    bool isCapturing() const;
    // The owner has to wait (asking, preparing, finalizing).
    bool isBusy() const;

    // Compares kind and payload, so two failed states with different failures are unequal.
    friend bool operator==(const MicrophoneState&, const MicrophoneState&) = default;

private:
    explicit MicrophoneState(Case kind) : kind_(kind) {}
    Case kind_;
    // Holds monostate for the kinds without a reason.
    std::variant<std::monostate, PermissionDenial, OrvelFailure> payload_{};
};

}  // namespace orvel
