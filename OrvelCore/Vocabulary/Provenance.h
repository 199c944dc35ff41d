/*
 * Describes the origin of a fact as a closed choice of five sources, joined with a capture time, a
 * freshness and an optional reference to the original signal. Source keeps its choice in a private
 * variant, built through named factories and inspected through kind() and the payload accessors.
 * Two parallel lists, the enum and the variant, must agree for this to work. The codecs declared
 * at the end give both types their JSON form.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Freshness.h"
#include "OrvelCore/Vocabulary/OrvelActor.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Where a stored fact came from, when it was captured and how current it is.
struct Provenance {
    // Who or what produced the record.
    class Source {
    public:
        // The order must match the alternatives of Value, because kind() casts the variant's index
        // straight to this enum. Swapping two entries in one list alone would still compile but
        // report the wrong case.
        enum class Case { human, sample, connector, model, derived };

        // A source made without arguments counts as sample data, so a default Provenance answers
        // true to isSample(). Real records need their source set explicitly.
        Source() : value_(Sample{}) {}
        static Source human(OrvelActor actor) { return Source(Human{std::move(actor)}); }
        static Source sample() { return Source(Sample{}); }
        static Source connector(ConnectorID id) { return Source(Connector{std::move(id)}); }
        // The bundle may be left out, which records a model source without naming the context it
        // was given.
        static Source model(ModelProviderID id, std::optional<ContextBundleID> contextBundle = std::nullopt) {
            return Source(Model{std::move(id), std::move(contextBundle)});
        }
        static Source derived(std::vector<OrvelReference> from) { return Source(Derived{std::move(from)}); }

        Case kind() const { return static_cast<Case>(value_.index()); }
        // The payload of the matching case; null for every other case.
        const OrvelActor* humanActor() const;
        const ConnectorID* connectorID() const;
        const ModelProviderID* modelID() const;
        const std::optional<ContextBundleID>* modelContextBundle() const;
        const std::vector<OrvelReference>* derivedFrom() const;

        // Compares the alternative first and then its payload, so two sources of different cases
        // are unequal even when both carry an id.
        friend bool operator==(const Source&, const Source&) = default;

    private:
        struct Human {
            OrvelActor actor;
            friend bool operator==(const Human&, const Human&) = default;
        };
        // Carries no data, so two sample sources are equal to each other.
        struct Sample {
            friend bool operator==(const Sample&, const Sample&) = default;
        };
        struct Connector {
            ConnectorID id;
            friend bool operator==(const Connector&, const Connector&) = default;
        };
        struct Model {
            ModelProviderID id;
            std::optional<ContextBundleID> contextBundle;
            friend bool operator==(const Model&, const Model&) = default;
        };
        struct Derived {
            std::vector<OrvelReference> from;
            friend bool operator==(const Derived&, const Derived&) = default;
        };
        using Value = std::variant<Human, Sample, Connector, Model, Derived>;
        // Private, so code outside the class goes through the factories and cannot hand in a
        // variant directly.
        explicit Source(Value v) : value_(std::move(v)) {}
        Value value_;
    };

    Source source;
    Instant capturedAt;
    Freshness freshness;
    std::optional<std::string> originalSignalReference;

    // Lets the codec create a record first and fill in its fields one by one.
    Provenance() = default;
    Provenance(Source source, Instant capturedAt, Freshness freshness,
               std::optional<std::string> originalSignalReference = std::nullopt)
        : source(std::move(source)),
          capturedAt(capturedAt),
          freshness(std::move(freshness)),
          originalSignalReference(std::move(originalSignalReference)) {}

    // Built-in sample data captured at the given time.
    static Provenance sample(Instant capturedAt) {
        return Provenance(Source::sample(), capturedAt, Freshness::sample());
    }
    // The source alone decides; the freshness is not consulted.
    bool isSample() const { return source.kind() == Source::Case::sample; }

    // Covers all four fields: the same fact captured at two different times gives unequal records.
    friend bool operator==(const Provenance&, const Provenance&) = default;
};

template <>
struct Codec<Provenance::Source> {
    static Json encode(const Provenance::Source& value);
    static Provenance::Source decode(const Decoder& decoder);
};

template <>
struct Codec<Provenance> {
    static Json encode(const Provenance& value);
    static Provenance decode(const Decoder& decoder);
};

}  // namespace orvel
