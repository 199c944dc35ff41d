#include "OrvelCore/Vocabulary/SourceHealth.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

bool SourceHealth::isHealthy() const { return !activeFailure && freshness.isTrustworthyAsCurrent(); }

Json Codec<SourceHealth>::encode(const SourceHealth& h) {
    Json out = Json::object();
    out["sourceName"] = h.sourceName;
    out["freshness"] = orvel::encode(h.freshness);
    putOptional(out, "lastSuccessfulSync", h.lastSuccessfulSync);
    putOptional(out, "activeFailure", h.activeFailure);
    return out;
}

SourceHealth Codec<SourceHealth>::decode(const Decoder& d) {
    d.expectObject();
    return SourceHealth{
        .sourceName = d.required<std::string>("sourceName"),
        .freshness = d.required<Freshness>("freshness"),
        .lastSuccessfulSync = d.optional<Instant>("lastSuccessfulSync"),
        .activeFailure = d.optional<OrvelFailure>("activeFailure"),
    };
}

}  // namespace orvel
