/*
 * Builds the errors of model calls through named factories and turns each into sentences for the
 * owner. A factory fills the payload fields its case needs, and the constructor hands that payload
 * to summaryOf, whose sentence becomes what(). The recovery sentence and the decision about
 * repeating a call are worked out later from the stored payload, so a new case needs a branch in
 * both summaryOf and recovery.
 */
#include "OrvelIntelligence/Models/ModelError.h"

#include <array>
#include <string_view>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::string lowerName(Sensitivity s) { return text::lowercased(displayName(s)); }

}  // namespace

// The base is initialised before payload_, so summaryOf reads the payload while it is still whole;
// the move into payload_ comes after.
ModelError::ModelError(Payload payload) : OwnerFacingError(summaryOf(payload)), payload_(std::move(payload)) {}

ModelError ModelError::sensitivityCeilingExceeded(Sensitivity contextSensitivity, Sensitivity providerCeiling,
                                                  std::string provider) {
    return ModelError(Payload{.kind = Case::sensitivityCeilingExceeded,
                              .contextSensitivity = contextSensitivity,
                              .providerCeiling = providerCeiling,
                              .provider = std::move(provider)});
}

ModelError ModelError::noProviderAvailable(std::string reason) {
    return ModelError(Payload{.kind = Case::noProviderAvailable, .reason = std::move(reason)});
}

// The caller supplies the recovery sentence here, and recovery() returns it unchanged; the other
// cases have fixed sentences.
ModelError ModelError::providerUnavailable(std::string provider, std::string reason, std::string recovery) {
    return ModelError(Payload{.kind = Case::providerUnavailable,
                              .provider = std::move(provider),
                              .reason = std::move(reason),
                              .recoveryText = std::move(recovery)});
}

ModelError ModelError::contextTooLarge(std::int64_t estimated, std::int64_t window) {
    return ModelError(Payload{.kind = Case::contextTooLarge, .estimated = estimated, .window = window});
}

ModelError ModelError::notImplemented(std::string provider) {
    return ModelError(Payload{.kind = Case::notImplemented, .provider = std::move(provider)});
}

// The underlying text stays out of the summary but is what isTransient searches, so its wording
// decides whether the call may be repeated.
ModelError ModelError::failed(std::string provider, std::string underlying) {
    return ModelError(Payload{.kind = Case::failed, .provider = std::move(provider), .underlying = std::move(underlying)});
}

ModelError ModelError::streamInterrupted(std::string provider, std::int64_t received, std::string underlying) {
    return ModelError(Payload{.kind = Case::streamInterrupted,
                              .provider = std::move(provider),
                              .underlying = std::move(underlying),
                              .received = received});
}

std::string ModelError::summary() const { return what(); }

std::string ModelError::summaryOf(const Payload& p) {
    switch (p.kind) {
        case Case::sensitivityCeilingExceeded:
            return "Refused: this context contains " + lowerName(p.contextSensitivity) + " material, and " + p.provider +
                   " may only receive " + lowerName(p.providerCeiling) + ".";
        case Case::noProviderAvailable: return "No model is available. " + p.reason;
        case Case::providerUnavailable: return p.provider + " is unavailable. " + p.reason;
        case Case::contextTooLarge:
            return "The assembled context is about " + std::to_string(p.estimated) + " tokens; the model accepts " +
                   std::to_string(p.window) + ".";
        case Case::notImplemented: return p.provider + " is declared but not implemented.";
        case Case::failed: return p.provider + " could not complete the request.";
        // A received count of 1 gives "1 character", while 0 gives "0 characters" and 2 gives "2
        // characters".
        case Case::streamInterrupted:
            return p.provider + " stopped partway through the answer, after " + std::to_string(p.received) +
                   (p.received == 1 ? " character" : " characters") +
                   ". What arrived is kept, and it is not the whole thought.";
    }
    // Reached only if kind holds a value outside the enumerators, since each of them returns
    // above.
    return {};
}

std::string ModelError::recovery() const {
    switch (payload_.kind) {
        case Case::sensitivityCeilingExceeded:
            return "Use an on-device model, or lower the sensitivity of the records involved.";
        case Case::noProviderAvailable: return "Configure a model provider in Settings & Permissions.";
        case Case::providerUnavailable: return payload_.recoveryText;
        case Case::contextTooLarge:
            return "Narrow the request, or lower the token budget so Orvel trims more aggressively.";
        case Case::notImplemented: return "Choose a different provider.";
        case Case::failed: return "Try again. If it keeps failing, check the audit trail for detail.";
        case Case::streamInterrupted:
            return "Ask again for the whole answer. Read what arrived as notes, not as a conclusion.";
    }
    return {};
}

// An unavailable provider counts whatever its reason says. A failed call counts when its account
// contains one of the words: "Connection reset" is lowercased and matches "connection", while
// "HTTP 400: bad input" matches none. The other cases, an interrupted stream among them, give
// false.
bool ModelError::isTransient() const {
    if (payload_.kind == Case::providerUnavailable) return true;
    if (payload_.kind != Case::failed) return false;
    // Keep these in lower case, because the account is lowercased before the search.
    static constexpr std::array<std::string_view, 8> words{"timed out", "timeout", "network", "connection",
                                                           "offline",   "429",     "503",     "502"};
    const auto account = text::lowercased(payload_.underlying);
    for (auto word : words)
        if (account.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace orvel
