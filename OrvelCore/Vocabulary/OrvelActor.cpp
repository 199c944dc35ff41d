/*
 * Reads, names, stores and hashes an actor, which is a variant holding one of five cases. The
 * accessors give a pointer to the payload of the held case or null, and the display name, the
 * encoder and the hash are built on them. Decoding goes back through the public factories, so the
 * case names and payload keys used by the encoder and the decoder must stay the same.
 */
#include "OrvelCore/Vocabulary/OrvelActor.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/ConnectorName.h"

namespace orvel {

// The pointer leads into this actor's own storage: it is invalid once the actor is destroyed or
// assigned another value.
const ModelProviderID* OrvelActor::modelID() const {
    auto* c = std::get_if<ModelCase>(&value_);
    return c ? &c->id : nullptr;
}

const ConnectorID* OrvelActor::connectorID() const {
    auto* c = std::get_if<ConnectorCase>(&value_);
    return c ? &c->id : nullptr;
}

const std::string* OrvelActor::delegateName() const {
    auto* c = std::get_if<DelegateCase>(&value_);
    return c ? &c->name : nullptr;
}

std::string OrvelActor::displayName() const {
    // kind() casts the variant's index, so Case and the alternatives of Value must keep the same
    // order. If they drifted apart, a branch below would dereference a null accessor result.
    switch (kind()) {
        case Case::user: return "You";
        case Case::system: return "Orvel";
        case Case::model: return "Model \u00B7 " + modelID()->rawValue;
        case Case::connector: return "Connector \u00B7 " + connectorSourceName(*connectorID());
        case Case::delegate: return "Delegate \u00B7 " + *delegateName();
    }
    return {};
}

Json Codec<OrvelActor>::encode(const OrvelActor& actor) {
    switch (actor.kind()) {
        case OrvelActor::Case::user: return taggedCase("user");
        case OrvelActor::Case::system: return taggedCase("system");
        // Model and connector payloads sit under "_0", a delegate's under "name"; decode reads
        // exactly these keys.
        case OrvelActor::Case::model: return taggedCase("model", Json{{"_0", actor.modelID()->rawValue}});
        case OrvelActor::Case::connector:
            return taggedCase("connector", Json{{"_0", actor.connectorID()->rawValue}});
        case OrvelActor::Case::delegate: return taggedCase("delegate", Json{{"name", *actor.delegateName()}});
    }
    return Json::object();
}

OrvelActor Codec<OrvelActor>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"user", "system", "model", "connector", "delegate"});
    if (c.key == "user") return OrvelActor::user();
    if (c.key == "system") return OrvelActor::system();
    if (c.key == "model") return OrvelActor::model(c.payload.required<ModelProviderID>("_0"));
    if (c.key == "connector") return OrvelActor::connector(c.payload.required<ConnectorID>("_0"));
    // Whatever key the tests above did not take is read as a delegate, so a new case needs its own
    // test before this line as well as its name in the list.
    return OrvelActor::delegate(c.payload.required<std::string>("name"));
}

}  // namespace orvel

std::size_t std::hash<orvel::OrvelActor>::operator()(const orvel::OrvelActor& a) const noexcept {
    // Mixing in the kind keeps a model and a connector with the same identifier text apart. At
    // most one accessor below is non-null; user is case 0 and has no payload, so its hash is 0.
    std::size_t h = static_cast<std::size_t>(a.kind()) * 0x9E3779B97F4A7C15ULL;
    if (auto* m = a.modelID()) h ^= std::hash<std::string>{}(m->rawValue);
    if (auto* c = a.connectorID()) h ^= std::hash<std::string>{}(c->rawValue);
    if (auto* d = a.delegateName()) h ^= std::hash<std::string>{}(*d);
    return h;
}
