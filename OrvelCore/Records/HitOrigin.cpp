/*
 * Answers questions about a search hit by branching on what its variant holds. Each method asks
 * provenance() first, and a null there means the Journal alternative is the one to read.
 */
#include "OrvelCore/Records/HitOrigin.h"

#include "OrvelCore/Vocabulary/ConnectorName.h"

namespace orvel {

Freshness HitOrigin::freshness() const {
    if (const auto* p = provenance()) return p->freshness;
    return Freshness::asOf(std::get<Journal>(value_).recordedAt);
}

bool HitOrigin::isSample() const {
    const auto* p = provenance();
    return p && p->isSample();
}

std::string HitOrigin::describedSource() const {
    const auto* p = provenance();
    if (!p) return std::get<Journal>(value_).actor.displayName();
    const auto& source = p->source;
    switch (source.kind()) {
        case Provenance::Source::Case::human: return source.humanActor()->displayName();
        case Provenance::Source::Case::connector: return "Connector \u00B7 " + connectorSourceName(*source.connectorID());
        case Provenance::Source::Case::model: return "Model \u00B7 " + source.modelID()->rawValue;
        case Provenance::Source::Case::derived: return "Derived by Orvel";
        case Provenance::Source::Case::sample: return "Sample data";
    }
    // Reached only when kind() matches none of the cases above; the source line is then empty.
    return {};
}

}  // namespace orvel
