/*
 * Builds the message the owner reads when an endpoint is refused. One function maps the case and
 * its payload to text, and both the base error's message and summary use it, so the two cannot
 * differ.
 */
#include "OrvelIntelligence/Providers/EndpointRejection.h"

namespace orvel {

namespace {

// The payload is the address, scheme or host, depending on the case; the last two cases ignore it.
std::string rejectionText(EndpointRejection::Case kind, const std::string& payload) {
    switch (kind) {
        case EndpointRejection::Case::unusableAddress:
            return "\"" + payload + "\" is not an address Orvel can read. It needs something like http://127.0.0.1:8080.";
        case EndpointRejection::Case::unsupportedScheme:
            return "Orvel speaks HTTP to model endpoints, not " + payload + ".";
        case EndpointRejection::Case::plaintextEgress:
            return payload +
                   " is not this machine, and http:// sends everything in the clear — your calendar, your notes, your "
                   "people, readable by anything between here and there. Use https://, or run the model on this machine.";
        case EndpointRejection::Case::missingModelName:
            return "An endpoint needs the model's name — what you would type after `ollama run`.";
        // Does not repeat the address, which would show the password on screen.
        case EndpointRejection::Case::credentialsInAddress:
            return "Leave the user name and password out of the address: put the endpoint's key in its API key field, "
                   "where it is kept in your keyring.";
    }
    return {};
}

}  // namespace

// The base class is initialised before the members, so the text is built from the payload before
// it is moved away.
EndpointRejection::EndpointRejection(Case kind, std::string payload)
    : OwnerFacingError(rejectionText(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

std::string EndpointRejection::summary() const { return rejectionText(kind_, payload_); }

}  // namespace orvel
