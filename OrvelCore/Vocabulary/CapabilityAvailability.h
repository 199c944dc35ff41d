#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Vocabulary/PermissionDenial.h"

namespace orvel {

// Whether a capability can be used right now. Held by the connector and
// notification settings, reported by sources that may not read and by the
// speech transcriber. Not stored.
class CapabilityAvailability {
public:
    enum class Case { available, needsPermission, denied, unsupported };

    static CapabilityAvailability available();
    // The permission must still be requested.
    static CapabilityAvailability needsPermission(PermissionDenial::Capability capability);
    // The permission was refused, for now or for good.
    static CapabilityAvailability denied(PermissionDenial denial);
    // The capability cannot be used here, for the stated reason.
    static CapabilityAvailability unsupported(std::string reason);

    Case kind() const { return static_cast<Case>(payload_.index()); }
    bool isAvailable() const { return kind() == Case::available; }

    // The payload of the matching case; null for any other case.
    const PermissionDenial::Capability* neededPermission() const;
    const PermissionDenial* denial() const;
    const std::string* unsupportedReason() const;

    friend bool operator==(const CapabilityAvailability&, const CapabilityAvailability&) = default;

private:
    struct Available {
        friend bool operator==(const Available&, const Available&) = default;
    };
    struct NeedsPermission {
        PermissionDenial::Capability capability;
        friend bool operator==(const NeedsPermission&, const NeedsPermission&) = default;
    };
    struct Denied {
        PermissionDenial denial;
        friend bool operator==(const Denied&, const Denied&) = default;
    };
    struct Unsupported {
        std::string reason;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    using Payload = std::variant<Available, NeedsPermission, Denied, Unsupported>;

    explicit CapabilityAvailability(Payload payload) : payload_(std::move(payload)) {}
    Payload payload_;
};

}  // namespace orvel
