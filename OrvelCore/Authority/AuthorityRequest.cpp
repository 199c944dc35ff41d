/*
 * Converts an authority request to JSON and back, with both directions sharing the same key names.
 */
#include "OrvelCore/Authority/AuthorityRequest.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

// The calls are written orvel::encode because the plain name would find this member function first
// and hide the free one.
Json Codec<AuthorityRequest>::encode(const AuthorityRequest& value) {
    Json out{{"action", orvel::encode(value.action)},
             {"office", orvel::encode(value.office)},
             {"dataClasses", orvel::encode(value.dataClasses)},
             {"destination", orvel::encode(value.destination)}};
    // These two fields may be empty, so they go through putOptional here and decoder.optional when
    // read back.
    putOptional(out, "valueAtRiskMinorUnits", value.valueAtRiskMinorUnits);
    putOptional(out, "timeWindow", value.timeWindow);
    out["requestedBy"] = orvel::encode(value.requestedBy);
    out["confidence"] = orvel::encode(value.confidence);
    out["requestedAt"] = orvel::encode(value.requestedAt);
    return out;
}

// A key renamed here must be renamed in encode too, or requests already written no longer read
// back.
AuthorityRequest Codec<AuthorityRequest>::decode(const Decoder& decoder) {
    decoder.expectObject();
    return AuthorityRequest{
        .action = decoder.required<OrvelActionDescriptor>("action"),
        .office = decoder.required<Office>("office"),
        .dataClasses = decoder.required<std::set<DataClass>>("dataClasses"),
        .destination = decoder.required<ActionDestination>("destination"),
        .valueAtRiskMinorUnits = decoder.optional<std::int64_t>("valueAtRiskMinorUnits"),
        .timeWindow = decoder.optional<DateInterval>("timeWindow"),
        .requestedBy = decoder.required<OrvelActor>("requestedBy"),
        .confidence = decoder.required<Confidence>("confidence"),
        .requestedAt = decoder.required<Instant>("requestedAt"),
    };
}

}  // namespace orvel
