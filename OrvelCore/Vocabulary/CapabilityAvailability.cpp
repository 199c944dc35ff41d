/*
 * Builds and reads a value that is in exactly one of four states. Each factory wraps its data in
 * the variant alternative for its state, and each reader returns a pointer to that data or null,
 * so a caller can test the pointer instead of checking kind() first.
 */
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"

namespace orvel {

CapabilityAvailability CapabilityAvailability::available() { return CapabilityAvailability(Available{}); }

CapabilityAvailability CapabilityAvailability::needsPermission(PermissionDenial::Capability capability) {
    return CapabilityAvailability(NeedsPermission{capability});
}

CapabilityAvailability CapabilityAvailability::denied(PermissionDenial denial) {
    return CapabilityAvailability(Denied{denial});
}

CapabilityAvailability CapabilityAvailability::unsupported(std::string reason) {
    return CapabilityAvailability(Unsupported{std::move(reason)});
}

// The pointer leads into this object's own variant, so it must not be used after the object is
// destroyed or assigned to.
const PermissionDenial::Capability* CapabilityAvailability::neededPermission() const {
    auto* p = std::get_if<NeedsPermission>(&payload_);
    return p ? &p->capability : nullptr;
}

const PermissionDenial* CapabilityAvailability::denial() const {
    auto* p = std::get_if<Denied>(&payload_);
    return p ? &p->denial : nullptr;
}

const std::string* CapabilityAvailability::unsupportedReason() const {
    auto* p = std::get_if<Unsupported>(&payload_);
    return p ? &p->reason : nullptr;
}

}  // namespace orvel
