#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Why the Vault could not be opened or run. Thrown by the Vault store and
// carried by the app's Vault state; the screens show `summary` and
// `recoveryAction`.
class VaultError : public OwnerFacingError {
public:
    // `storeBusy` comes after the others: another process held the record
    // store (or was opening the Vault) for longer than opening waits.
    // `storeMissing`: the manifest is there but the record store is not.
    enum class Case {
        directoryUnavailable,
        formatTooNew,
        manifestUnreadable,
        storeUnavailable,
        syncUnavailable,
        storeBusy,
        storeMissing
    };

    struct DirectoryUnavailable {
        std::string path;
        std::string underlying;
        friend bool operator==(const DirectoryUnavailable&, const DirectoryUnavailable&) = default;
    };
    struct FormatTooNew {
        std::int64_t found = 0;
        std::int64_t supported = 0;
        friend bool operator==(const FormatTooNew&, const FormatTooNew&) = default;
    };
    struct ManifestUnreadable {
        std::string path;
        std::string underlying;
        friend bool operator==(const ManifestUnreadable&, const ManifestUnreadable&) = default;
    };
    struct StoreUnavailable {
        std::string underlying;
        friend bool operator==(const StoreUnavailable&, const StoreUnavailable&) = default;
    };
    struct SyncUnavailable {
        std::string reason;
        friend bool operator==(const SyncUnavailable&, const SyncUnavailable&) = default;
    };
    struct StoreBusy {
        std::string underlying;
        friend bool operator==(const StoreBusy&, const StoreBusy&) = default;
    };
    struct StoreMissing {
        std::string path;
        friend bool operator==(const StoreMissing&, const StoreMissing&) = default;
    };
    using Payload = std::variant<DirectoryUnavailable, FormatTooNew, ManifestUnreadable, StoreUnavailable,
                                 SyncUnavailable, StoreBusy, StoreMissing>;

    static VaultError directoryUnavailable(std::string path, std::string underlying);
    static VaultError formatTooNew(std::int64_t found, std::int64_t supported);
    static VaultError manifestUnreadable(std::string path, std::string underlying);
    static VaultError storeUnavailable(std::string underlying);
    static VaultError syncUnavailable(std::string reason);
    static VaultError storeBusy(std::string underlying);
    static VaultError storeMissing(std::string path);

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const Payload& payload() const { return payload_; }

    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;

    // Same case, equal payloads.
    friend bool operator==(const VaultError& a, const VaultError& b) { return a.payload_ == b.payload_; }

private:
    explicit VaultError(Payload payload);
    Payload payload_;
};

}  // namespace orvel
