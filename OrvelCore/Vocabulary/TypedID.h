#pragma once

#include <compare>
#include <functional>
#include <string>
#include <utility>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Scope tags: types with no values whose only use is to tell identifiers of
// different kinds of record apart at compile time.
struct MemoryRecordScope {};
struct OrvelEventScope {};
struct BriefItemScope {};
struct DailyBriefScope {};
struct AgentJobScope {};
struct DelegationScope {};
struct AuthorityPolicyScope {};
struct ContextBundleScope {};
struct PersonScope {};
struct OrganizationScope {};
struct ProjectScope {};
struct TaskScope {};
struct GoalScope {};
struct CalendarEventScope {};
struct CommunicationScope {};
struct ConnectorScope {};
struct ModelProviderScope {};
struct SpeechProviderScope {};
struct VoiceSessionScope {};
struct FailureScope {};
struct ProposalScope {};

// Text of a fresh random identifier (36 upper-case characters).
std::string freshIdentifier();

// A string identifier tagged by scope. Identifiers of different scopes are
// different types; each costs no more than its string and is stored,
// compared and hashed as that string, exactly as given.
template <class Scope>
struct TypedID {
    std::string rawValue;

    // A fresh identifier: the upper-case text of a new random UUID.
    TypedID() : rawValue(freshIdentifier()) {}
    explicit TypedID(std::string raw) : rawValue(std::move(raw)) {}
    static TypedID fresh() { return TypedID(); }

    const std::string& description() const { return rawValue; }

    friend bool operator==(const TypedID&, const TypedID&) = default;
    friend std::strong_ordering operator<=>(const TypedID& a, const TypedID& b) {
        return a.rawValue.compare(b.rawValue) <=> 0;
    }
};

using MemoryRecordID = TypedID<MemoryRecordScope>;
using OrvelEventID = TypedID<OrvelEventScope>;
using BriefItemID = TypedID<BriefItemScope>;
using DailyBriefID = TypedID<DailyBriefScope>;
using AgentJobID = TypedID<AgentJobScope>;
using DelegationID = TypedID<DelegationScope>;
using AuthorityPolicyID = TypedID<AuthorityPolicyScope>;
using ContextBundleID = TypedID<ContextBundleScope>;
using PersonID = TypedID<PersonScope>;
using OrganizationID = TypedID<OrganizationScope>;
using ProjectID = TypedID<ProjectScope>;
using TaskID = TypedID<TaskScope>;
using GoalID = TypedID<GoalScope>;
using CalendarEventID = TypedID<CalendarEventScope>;
using CommunicationID = TypedID<CommunicationScope>;
using ConnectorID = TypedID<ConnectorScope>;
using ModelProviderID = TypedID<ModelProviderScope>;
using SpeechProviderID = TypedID<SpeechProviderScope>;
using VoiceSessionID = TypedID<VoiceSessionScope>;
using FailureID = TypedID<FailureScope>;
using ProposalID = TypedID<ProposalScope>;

// The bare string, both ways; any JSON string is an identifier. Defined
// (and instantiated for every scope) in TypedID.cpp.
template <class Scope>
struct Codec<TypedID<Scope>> {
    static Json encode(const TypedID<Scope>& id);
    static TypedID<Scope> decode(const Decoder& decoder);
};

}  // namespace orvel

template <class Scope>
struct std::hash<orvel::TypedID<Scope>> {
    std::size_t operator()(const orvel::TypedID<Scope>& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};
