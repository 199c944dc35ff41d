/*
 * Checks an owner-entered server address once, in `make`, then derives host, residency,
 * sensitivity ceiling, names and request URL from the stored fields on demand. The derived values
 * parse the stored address again and rest on the loopback test, so they cannot drift apart. The
 * codec sends decoded settings back through `make`, so a loaded endpoint meets the same rules as a
 * typed one.
 */
#include "OrvelIntelligence/Providers/ModelEndpoint.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelIntelligence/Providers/EndpointAddress.h"

namespace orvel {

ModelEndpoint ModelEndpoint::make(Uuid id, std::string model, std::string baseURL, std::int64_t contextWindowTokens) {
    std::string trimmed = text::trimmed(model);
    if (trimmed.empty()) throw EndpointRejection::missingModelName();
    const auto address = EndpointAddress::parse(baseURL);
    if (!address.scheme) throw EndpointRejection::unusableAddress(baseURL);
    std::string scheme = *address.scheme;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") throw EndpointRejection::unsupportedScheme(scheme);
    if (!address.host || address.host->empty() || !address.isWellFormed())
        throw EndpointRejection::unusableAddress(baseURL);
    if (address.userInfo) throw EndpointRejection::credentialsInAddress();
    // Plain http is accepted only for a loopback host, since prompts and the key would otherwise
    // cross the network unencrypted.
    if (scheme == "http" && !isLoopbackHost(address.hostAsWritten()))
        throw EndpointRejection::plaintextEgress(address.hostAsWritten());

    ModelEndpoint endpoint;
    endpoint.id_ = id;
    endpoint.model_ = std::move(trimmed);
    // Kept as written, so addresses differing only in a final slash compare unequal.
    endpoint.baseURL_ = std::move(baseURL);
    // Raises small, zero or negative windows: 512 becomes 1024, while 8192 stays.
    endpoint.contextWindowTokens_ = std::max(contextWindowTokens, minimumContextWindow);
    return endpoint;
}

std::string ModelEndpoint::host() const { return EndpointAddress::parse(baseURL_).hostAsWritten(); }

bool ModelEndpoint::isOnThisMachine() const { return isLoopbackHost(host()); }

DataResidency ModelEndpoint::dataResidency() const {
    return isOnThisMachine() ? DataResidency::onDevice() : DataResidency::cloud(host());
}

Sensitivity ModelEndpoint::sensitivityCeiling() const {
    return isOnThisMachine() ? Sensitivity::restricted : Sensitivity::confidential;
}

// Built from the id alone, so changing the model or address keeps the provider's identity.
ModelProviderID ModelEndpoint::providerID() const { return ModelProviderID("openai.compatible." + id_.uuidString()); }

std::string ModelEndpoint::displayName() const {
    return isOnThisMachine() ? model_ + " · on this computer" : model_ + " · " + host();
}

SecretKey ModelEndpoint::secretKey() const { return SecretKey::openAICompatibleAPIKey(id_); }

// Accepts a bare server, a `/v1` base or the full chat path. An empty path and "/v1/" both give
// "/v1/chat/completions", "/api" gives "/api/v1/chat/completions", and a path already ending in
// "/chat/completions" gains nothing.
std::string ModelEndpoint::completionsURL() const {
    const auto address = EndpointAddress::parse(baseURL_);
    std::string path = address.path;
    while (!path.empty() && path.back() == '/') path.pop_back();
    constexpr std::string_view chat = "/chat/completions";
    const bool endsWithChat = path.size() >= chat.size() && path.compare(path.size() - chat.size(), chat.size(), chat) == 0;
    if (!endsWithChat) {
        const bool endsWithV1 = path.size() >= 3 && path.compare(path.size() - 3, 3, "/v1") == 0;
        if (!endsWithV1) path += "/v1";
        path += chat;
    }
    return address.withPath(path);
}

Json Codec<ModelEndpoint>::encode(const ModelEndpoint& endpoint) {
    Json j = Json::object();
    j["id"] = endpoint.id().uuidString();
    j["model"] = endpoint.model();
    j["baseURL"] = endpoint.baseURL();
    j["contextWindowTokens"] = endpoint.contextWindowTokens();
    return j;
}

ModelEndpoint Codec<ModelEndpoint>::decode(const Decoder& decoder) {
    const auto idText = decoder.required<std::string>("id");
    auto id = Uuid::parse(idText);
    if (!id) throw DecodeError(DecodeErrorKind::dataCorrupted, {"id"}, "Not a UUID: " + idText);
    return ModelEndpoint::make(*id, decoder.required<std::string>("model"), decoder.required<std::string>("baseURL"),
                               decoder.optional<std::int64_t>("contextWindowTokens")
                                   .value_or(ModelEndpoint::defaultContextWindow));
}

}  // namespace orvel
