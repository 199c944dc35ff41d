#pragma once

#include <functional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

// The account name under which one secret is kept in the secret store.
// Secrets never go to the Vault, the journal, a model or the settings.
struct SecretKey {
    std::string rawValue;

    explicit SecretKey(std::string raw) : rawValue(std::move(raw)) {}

    static SecretKey anthropicAPIKey() { return SecretKey("provider.anthropic.apiKey"); }
    static SecretKey elevenLabsAPIKey() { return SecretKey("voice.elevenlabs.apiKey"); }
    static SecretKey slackUserToken() { return SecretKey("connector.slack.userToken"); }
    static SecretKey emailPassword() { return SecretKey("connector.email.password"); }
    // "provider.openAICompatible.<UPPER-CASE-UUID>.apiKey": one per endpoint,
    // made from the identifier's value so its spelling elsewhere never matters.
    static SecretKey openAICompatibleAPIKey(const Uuid& endpoint);

    friend bool operator==(const SecretKey&, const SecretKey&) = default;
};

// An object {"rawValue": name}, not a bare string.
template <>
struct Codec<SecretKey> {
    static Json encode(const SecretKey& key);
    static SecretKey decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::SecretKey> {
    std::size_t operator()(const orvel::SecretKey& k) const noexcept { return std::hash<std::string>{}(k.rawValue); }
};
