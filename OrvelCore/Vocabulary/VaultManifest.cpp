/*
 * Writes the manifest as one flat JSON object and reads it back, filling in defaults for some
 * absent keys.
 */
#include "OrvelCore/Vocabulary/VaultManifest.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<VaultManifest>::encode(const VaultManifest& m) {
    return Json{{"vaultID", m.vaultID.uuidString()},
                {"displayName", m.displayName},
                {"formatVersion", m.formatVersion},
                {"briefVersion", m.briefVersion},
                {"createdAt", orvel::encode(m.createdAt)},
                {"lastOpenedAt", orvel::encode(m.lastOpenedAt)}};
}

VaultManifest Codec<VaultManifest>::decode(const Decoder& d) {
    VaultManifest m;
    if (auto id = d.member("vaultID")) {
        auto parsed = Uuid::parse(id->string());
        // A malformed identifier is reported, not replaced by a fresh one. The next line relies on
        // corrupted not returning, since it dereferences parsed.
        if (!parsed) id->corrupted("Attempted to decode UUID from invalid UUID string.");
        m.vaultID = *parsed;
    } else {
        // This identifier lives only in the returned value: until the manifest is written back,
        // each decode gives a different one.
        m.vaultID = Uuid::random();
    }
    m.displayName = d.value<std::string>("displayName", "Orvel Vault");
    m.formatVersion = d.required<std::int64_t>("formatVersion");
    m.briefVersion = d.value<std::string>("briefVersion", std::string(orvel::briefVersion));
    m.createdAt = d.required<Instant>("createdAt");
    // The fallback is the creation time, so createdAt has to be decoded first.
    m.lastOpenedAt = d.value<Instant>("lastOpenedAt", m.createdAt);
    return m;
}

}  // namespace orvel
