/*
 * Judges a source's health, turns a failed read into a recorded failure, and converts the report
 * to and from JSON. Health is computed from the failure and the freshness at each call, so nothing
 * needs refreshing when either changes. afterFailedRead works on a copy, so the caller must keep
 * the returned value for the failure to count.
 */
#include "OrvelCore/Vocabulary/SourceHealth.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

bool SourceHealth::isHealthy() const { return !activeFailure && freshness.isTrustworthyAsCurrent(); }

SourceHealth SourceHealth::afterFailedRead(const std::exception_ptr& error, Instant now) const {
    if (activeFailure) return *this;
    std::string reason = "No reason was given.";
    try {
        // An exception_ptr can only be looked into by rethrowing it. A null one must not be
        // rethrown, so it skips this and keeps the default reason.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        // Not an error of the library's kind: the reason above stands.
    }
    // Freshness and the last sync time are carried over as they were; the new failure alone makes
    // isHealthy false.
    SourceHealth out = *this;
    out.activeFailure = OrvelFailure{.id = FailureID(newUUIDString()),
                                     .kind = FailureKind::connector,
                                     .severity = FailureSeverity::degraded,
                                     .summary = "Orvel could not read " + sourceName + ".",
                                     .detail = std::move(reason),
                                     .recoveryAction = std::nullopt,
                                     .preservedInput = std::nullopt,
                                     .occurredAt = now,
                                     .actor = OrvelActor::system(),
                                     .subject = std::nullopt,
                                     .attemptCount = 1,
                                     .willRetry = false};
    return out;
}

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
