/*
 * Supplies the text of new identifiers and the JSON form of the typed ones. The codec's templates
 * are defined here rather than in the header, so other translation units link against the explicit
 * instantiations at the end. The scope never reaches the JSON: text written from one kind of
 * identifier decodes just as well as another kind.
 */
#include "OrvelCore/Vocabulary/TypedID.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

std::string freshIdentifier() { return newUUIDString(); }

template <class Scope>
Json Codec<TypedID<Scope>>::encode(const TypedID<Scope>& id) {
    return id.rawValue;
}

template <class Scope>
TypedID<Scope> Codec<TypedID<Scope>>::decode(const Decoder& decoder) {
    return TypedID<Scope>(decoder.string());
}

// A new scope needs a line here besides its tag and alias, or code that uses its codec fails to
// link.
template struct Codec<TypedID<MemoryRecordScope>>;
template struct Codec<TypedID<OrvelEventScope>>;
template struct Codec<TypedID<BriefItemScope>>;
template struct Codec<TypedID<DailyBriefScope>>;
template struct Codec<TypedID<AgentJobScope>>;
template struct Codec<TypedID<DelegationScope>>;
template struct Codec<TypedID<AuthorityPolicyScope>>;
template struct Codec<TypedID<ContextBundleScope>>;
template struct Codec<TypedID<PersonScope>>;
template struct Codec<TypedID<OrganizationScope>>;
template struct Codec<TypedID<ProjectScope>>;
template struct Codec<TypedID<TaskScope>>;
template struct Codec<TypedID<GoalScope>>;
template struct Codec<TypedID<CalendarEventScope>>;
template struct Codec<TypedID<CommunicationScope>>;
template struct Codec<TypedID<ConnectorScope>>;
template struct Codec<TypedID<ModelProviderScope>>;
template struct Codec<TypedID<SpeechProviderScope>>;
template struct Codec<TypedID<VoiceSessionScope>>;
template struct Codec<TypedID<FailureScope>>;
template struct Codec<TypedID<ProposalScope>>;

}  // namespace orvel
