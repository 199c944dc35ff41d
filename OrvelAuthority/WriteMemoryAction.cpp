/*
 * Describes the saving of a new memory record and builds its authority request from the record's
 * own fields.
 */
#include "OrvelAuthority/WriteMemoryAction.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

OrvelActionDescriptor WriteMemoryAction::descriptor() const {
    // The kind feeds both texts: its raw value ends the identifier, and its display name, in lower
    // case, goes into the sentence the owner reads.
    const auto kind = record.kind();
    return {"memory.write." + std::string(rawValue(kind)),
            "Save " + text::lowercased(displayName(kind)) + " \"" + record.title + "\" to the Vault."};
}

AuthorityRequest WriteMemoryAction::authorityRequest(const OrvelActor& by, Instant at) const {
    AuthorityRequest request;
    request.action = descriptor();
    request.office = record.owningOffice;
    request.dataClasses = record.dataClasses;
    request.destination = ActionDestination::local();
    request.requestedBy = by;
    request.confidence = record.confidence;
    request.requestedAt = at;
    return request;
}

}  // namespace orvel
