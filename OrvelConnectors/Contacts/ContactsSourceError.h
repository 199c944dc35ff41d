/*
 * Gives a refused contacts reading its own exception type, carrying the availability found at that
 * moment beside fixed wording.
 */
#pragma once

#include "OrvelConnectors/Support/NotPermittedError.h"

namespace orvel {

// The address book was asked for without access.
class ContactsSourceError final : public NotPermittedError {
public:
    static ContactsSourceError notPermitted(CapabilityAvailability availability) {
        return ContactsSourceError(std::move(availability));
    }

private:
    // Private, so notPermitted is the one way to build this from an availability.
    explicit ContactsSourceError(CapabilityAvailability availability)
        : NotPermittedError(std::move(availability), "Orvel does not have permission to read your contacts.",
                            "Grant contacts access when prompted.") {}
};

}  // namespace orvel
