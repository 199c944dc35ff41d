/*
 * Builds the per-endpoint key name and stores a key as a one-field object. Only the account name
 * passes through this codec, not the secret kept under it.
 */
#include "OrvelCore/Vocabulary/SecretKey.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

SecretKey SecretKey::openAICompatibleAPIKey(const Uuid& endpoint) {
    return SecretKey("provider.openAICompatible." + endpoint.uuidString() + ".apiKey");
}

Json Codec<SecretKey>::encode(const SecretKey& key) {
    Json out = Json::object();
    out["rawValue"] = key.rawValue;
    return out;
}

SecretKey Codec<SecretKey>::decode(const Decoder& d) {
    d.expectObject();
    return SecretKey(d.required<std::string>("rawValue"));
}

}  // namespace orvel
