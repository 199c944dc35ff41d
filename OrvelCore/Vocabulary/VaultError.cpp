/*
 * Turns each Vault failure into a sentence for the owner and a suggested way out. A named factory
 * wraps the details in the matching payload struct, and the private constructor derives the base
 * class's text from that payload before storing it. From then on summary visits the stored
 * payload, while recoveryAction chooses its text by the case alone. Adding a failure means
 * extending the enum, the variant, the visitor and the switch together.
 */
#include "OrvelCore/Vocabulary/VaultError.h"

#include <type_traits>

namespace orvel {

namespace {

// Gathers several lambdas into one callable by inheriting each one's call operator, so std::visit
// picks the handler by the payload's type.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The visitor has no catch-all, so a payload type without a handler here fails to compile.
std::string summaryOf(const VaultError::Payload& payload) {
    return std::visit(
        Overloaded{
            [](const VaultError::DirectoryUnavailable& p) {
                return "The Vault's directory at " + p.path + " could not be reached. (" + p.underlying + ")";
            },
            [](const VaultError::FormatTooNew& p) {
                // FormatTooNew{2, 1} reads "This Vault was written in format 2, and this Orvel
                // reads up to format 1."
                return "This Vault was written in format " + std::to_string(p.found) +
                       ", and this Orvel reads up to format " + std::to_string(p.supported) + ".";
            },
            [](const VaultError::ManifestUnreadable& p) {
                return "The Vault's manifest at " + p.path + " could not be read. (" + p.underlying + ")";
            },
            [](const VaultError::StoreUnavailable& p) {
                return "The Vault's record store did not open. (" + p.underlying + ")";
            },
            [](const VaultError::SyncUnavailable& p) { return "Sync did not start. " + p.reason; },
            [](const VaultError::StoreBusy& p) { return "The Vault's record store is busy. (" + p.underlying + ")"; },
            [](const VaultError::StoreMissing& p) {
                return "The Vault's record store is missing: there is no " + p.path + ".";
            },
        },
        payload);
}

}  // namespace

// The base is initialised before the member, so summaryOf reads the payload while it is still
// whole; only then is it moved into payload_.
VaultError::VaultError(Payload payload) : OwnerFacingError(summaryOf(payload)), payload_(std::move(payload)) {}

VaultError VaultError::directoryUnavailable(std::string path, std::string underlying) {
    return VaultError(DirectoryUnavailable{std::move(path), std::move(underlying)});
}

VaultError VaultError::formatTooNew(std::int64_t found, std::int64_t supported) {
    return VaultError(FormatTooNew{found, supported});
}

VaultError VaultError::manifestUnreadable(std::string path, std::string underlying) {
    return VaultError(ManifestUnreadable{std::move(path), std::move(underlying)});
}

VaultError VaultError::storeUnavailable(std::string underlying) {
    return VaultError(StoreUnavailable{std::move(underlying)});
}

VaultError VaultError::syncUnavailable(std::string reason) { return VaultError(SyncUnavailable{std::move(reason)}); }

VaultError VaultError::storeBusy(std::string underlying) { return VaultError(StoreBusy{std::move(underlying)}); }

VaultError VaultError::storeMissing(std::string path) { return VaultError(StoreMissing{std::move(path)}); }

std::string VaultError::summary() const { return summaryOf(payload_); }

std::optional<std::string> VaultError::recoveryAction() const {
    // kind() is the variant's index cast to Case, so the enum and the variant must list their
    // cases in the same order, or an error would be given another one's advice.
    switch (kind()) {
        case Case::directoryUnavailable:
            return "Check that the location exists and that Orvel can write to it, then reopen Orvel.";
        case Case::formatTooNew:
            return "Update Orvel on this machine, or open this Vault with the newer Orvel that wrote it. Nothing has "
                   "been changed.";
        case Case::manifestUnreadable:
            return "The manifest is plain JSON. Open it in a text editor to inspect or restore it \u2014 or move it "
                   "aside and Orvel will create a fresh Vault.";
        case Case::storeUnavailable:
            return "Move the Vault directory aside to let Orvel create a fresh one, and keep the original for "
                   "recovery. Nothing has been deleted.";
        case Case::syncUnavailable:
            return "Unlock your keyring on this machine, then relaunch Orvel. Nothing was uploaded, and the Vault "
                   "still works on this machine.";
        case Case::storeBusy:
            return "Another Orvel is using this Vault. Quit it or wait for it to finish, then reopen Orvel. Nothing "
                   "has been deleted.";
        case Case::storeMissing:
            return "Nothing has been deleted, and no new store has been made in its place. Restore records.store "
                   "into the Vault's directory, then reopen Orvel \u2014 or move vault.json aside and Orvel will "
                   "start a new Vault.";
    }
    // Each named case has returned by now; this covers a kind that matches none, such as that of a
    // valueless variant.
    return std::nullopt;
}

}  // namespace orvel
