#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

// The version label a manifest carries in `briefVersion`.
inline constexpr std::string_view briefVersion = "v0.3";
// The newest Vault format this build reads.
inline constexpr std::int64_t vaultFormatVersion = 1;

// The content of "vault.json": plain JSON, so the owner can inspect or
// restore it by hand.
struct VaultManifest {
    Uuid vaultID;
    std::string displayName;
    std::int64_t formatVersion = 0;
    std::string briefVersion;
    Instant createdAt;
    Instant lastOpenedAt;

    // Written by a newer Orvel than this one (format 2 or more).
    bool isFromNewerFormat() const { return formatVersion > orvel::vaultFormatVersion; }

    friend bool operator==(const VaultManifest&, const VaultManifest&) = default;
};

// Encoding writes all six keys. Decoding is tolerant, since the owner may
// have edited the file: a missing or null "vaultID" becomes a fresh
// identifier, "displayName" "Orvel Vault", "briefVersion" "v0.3" and
// "lastOpenedAt" the creation time; "formatVersion" and "createdAt" are
// required.
template <>
struct Codec<VaultManifest> {
    static Json encode(const VaultManifest& manifest);
    static VaultManifest decode(const Decoder& decoder);
};

}  // namespace orvel
