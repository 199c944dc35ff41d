#pragma once

#include <string>
#include <variant>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Freshness.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/Provenance.h"

namespace orvel {

// Where a search hit's content came from: a record's own provenance, or the
// actor and time of a journal event.
class HitOrigin {
public:
    static HitOrigin record(Provenance provenance) { return HitOrigin(std::move(provenance)); }
    static HitOrigin journal(OrvelActor actor, Instant recordedAt) { return HitOrigin(Journal{std::move(actor), recordedAt}); }

    // Null for a journal origin.
    const Provenance* provenance() const { return std::get_if<Provenance>(&value_); }

    // The provenance's freshness; a journal origin is as of its time.
    Freshness freshness() const;
    // Only a record whose provenance source is sample data.
    bool isSample() const;
    // A short line naming the source ("You", "Connector · slack",
    // "Derived by Orvel", "Sample data").
    std::string describedSource() const;

    friend bool operator==(const HitOrigin&, const HitOrigin&) = default;

private:
    struct Journal {
        OrvelActor actor;
        Instant recordedAt;
        friend bool operator==(const Journal&, const Journal&) = default;
    };
    using Value = std::variant<Provenance, Journal>;
    explicit HitOrigin(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
