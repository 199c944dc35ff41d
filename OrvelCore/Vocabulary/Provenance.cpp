/*
 * Gives access to what a source carries and converts a whole provenance record to and from JSON. A
 * source is written as a tagged case, with its name and any payload, and the surrounding record
 * nests that under "source". Encoding picks the case from kind() and then reads the payload
 * through the matching accessor. Decoding goes the other way, from the tag to the factory of the
 * same name.
 */
#include "OrvelCore/Vocabulary/Provenance.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

// The accessors share this pattern: get_if yields null when the variant holds another alternative.
// The pointer refers into this Source, so it must not be kept past the Source's life or a new
// assignment to it.
const OrvelActor* Provenance::Source::humanActor() const {
    auto* c = std::get_if<Human>(&value_);
    return c ? &c->actor : nullptr;
}
const ConnectorID* Provenance::Source::connectorID() const {
    auto* c = std::get_if<Connector>(&value_);
    return c ? &c->id : nullptr;
}
const ModelProviderID* Provenance::Source::modelID() const {
    auto* c = std::get_if<Model>(&value_);
    return c ? &c->id : nullptr;
}
// Two levels of absence: a null pointer means the source is not a model, while a pointer to an
// empty optional means a model without a context bundle.
const std::optional<ContextBundleID>* Provenance::Source::modelContextBundle() const {
    auto* c = std::get_if<Model>(&value_);
    return c ? &c->contextBundle : nullptr;
}
const std::vector<OrvelReference>* Provenance::Source::derivedFrom() const {
    auto* c = std::get_if<Derived>(&value_);
    return c ? &c->from : nullptr;
}

Json Codec<Provenance::Source>::encode(const Provenance::Source& value) {
    using C = Provenance::Source::Case;
    // The accessors are dereferenced without a null check because kind() has already fixed which
    // alternative is held.
    switch (value.kind()) {
        case C::human: return taggedCase("human", Json{{"_0", orvel::encode(*value.humanActor())}});
        case C::sample: return taggedCase("sample");
        case C::connector: return taggedCase("connector", Json{{"_0", orvel::encode(*value.connectorID())}});
        case C::model: {
            Json payload{{"_0", orvel::encode(*value.modelID())}};
            putOptional(payload, "contextBundle", *value.modelContextBundle());
            return taggedCase("model", std::move(payload));
        }
        case C::derived: return taggedCase("derived", Json{{"from", orvel::encode(*value.derivedFrom())}});
    }
    return Json::object();
}

Provenance::Source Codec<Provenance::Source>::decode(const Decoder& decoder) {
    auto c = decodeTagged(decoder, {"human", "sample", "connector", "model", "derived"});
    if (c.key == "human") return Provenance::Source::human(c.payload.required<OrvelActor>("_0"));
    if (c.key == "sample") return Provenance::Source::sample();
    if (c.key == "connector") return Provenance::Source::connector(c.payload.required<ConnectorID>("_0"));
    if (c.key == "model")
        return Provenance::Source::model(c.payload.required<ModelProviderID>("_0"),
                                         c.payload.optional<ContextBundleID>("contextBundle"));
    // Takes the one tag left over from the tests above. A case added to the list for decodeTagged
    // needs its own test before this line, or it would be read as derived.
    return Provenance::Source::derived(c.payload.required<std::vector<OrvelReference>>("from"));
}

Json Codec<Provenance>::encode(const Provenance& value) {
    Json j = Json::object();
    j["source"] = orvel::encode(value.source);
    j["capturedAt"] = orvel::encode(value.capturedAt);
    j["freshness"] = orvel::encode(value.freshness);
    putOptional(j, "originalSignalReference", value.originalSignalReference);
    return j;
}

Provenance Codec<Provenance>::decode(const Decoder& decoder) {
    // Starts as sample data by default; the three required fields then replace the defaults, and
    // the signal reference stays optional.
    Provenance p;
    p.source = decoder.required<Provenance::Source>("source");
    p.capturedAt = decoder.required<Instant>("capturedAt");
    p.freshness = decoder.required<Freshness>("freshness");
    p.originalSignalReference = decoder.optional<std::string>("originalSignalReference");
    return p;
}

}  // namespace orvel
