/*
 * Creates the secret store's two kinds of error and words them for the owner. One helper writes
 * the text for both the base class and summary(), so the two agree.
 */
#include "OrvelCore/Vocabulary/SecretStore.h"

namespace orvel {
namespace {

std::string summaryOf(SecretStoreError::Case c, std::int32_t status) {
    switch (c) {
        case SecretStoreError::Case::unavailable:
            return "The system keyring refused the request (status " + std::to_string(status) + ").";
        case SecretStoreError::Case::malformedValue: return "The stored value could not be read as text.";
    }
    return {};
}

}  // namespace

// The base is initialised before case_ and status_, so its text is made from the parameters, not
// the members.
SecretStoreError::SecretStoreError(Case c, std::int32_t status)
    : OwnerFacingError(summaryOf(c, status)), case_(c), status_(status) {}

SecretStoreError SecretStoreError::unavailable(std::int32_t status) { return SecretStoreError(Case::unavailable, status); }

SecretStoreError SecretStoreError::malformedValue() { return SecretStoreError(Case::malformedValue, 0); }

std::string SecretStoreError::summary() const { return summaryOf(case_, status_); }

}  // namespace orvel
